#!/usr/bin/env bash
# Builds and runs the benchmarks of what the user waits for at 100k tasks:
# a replayed first minute in a fresh app process, the launch to the painted
# dashboard, the first search keystroke, the first list and list screen
# after open beside the warm ones, the dashboard and the attach window.
# Each prints its figures beside their goals.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QM_BUILD_DIR:-$ROOT/build}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" --parallel "${QM_JOBS:-3}" --target quillmate bench_session bench_launch bench_search \
  bench_lists bench_task_table bench_home bench_task_panels
"$BUILD/bin/bench_session" 100000
"$BUILD/bin/bench_launch" 100000
"$BUILD/bin/bench_search" 100000
"$BUILD/bin/bench_lists" 100000
"$BUILD/bin/bench_task_table" 100000
"$BUILD/bin/bench_home" 100000
"$BUILD/bin/bench_task_panels" 100000
