#!/usr/bin/env bash
# Builds and runs the store benchmark and the SIGKILL crash test.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QM_BUILD_DIR:-$ROOT/build}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target bench_store bench_lists crash_store
"$BUILD/bin/bench_store" "$@"
"$BUILD/bin/bench_lists"
"$BUILD/bin/crash_store" 20
