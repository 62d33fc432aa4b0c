#!/usr/bin/env bash
# The calendar sync end to end on 5,000 generated events in 3 calendars:
#   S1  a first sync makes exactly the expected tasks
#   S2  a second sync writes no file and changes no task
#   S3  100 retitled, 50 deleted and 50 added events, then a sync
#   S5  S1 and S2 with one file cut short mid-write: no task is deleted
# usage: sync_scenarios.sh QM_SYNCCHECK S1|S2|S3|S5
set -euo pipefail
check="$1"
scenario="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
vdir="$work/calendars"
store="$work/store.sqlite"
manifest="$work/manifest.txt"

"$check" gen --out "$vdir" --events 5000 --calendars 3 --seed 7 --manifest "$manifest" --period 0 --frequency 1
sync() { "$check" sync --vdir "$vdir" --store "$store" --period 0 --frequency 1; }
verify() { "$check" verify --store "$store" --expect "$manifest"; }

sync
verify

case "$scenario" in
S1) ;;
S2)
  "$check" dump vdir --vdir "$vdir" > "$work/files-1"
  "$check" dump tasks --store "$store" > "$work/tasks-1"
  counters="$(sync)"
  echo "$counters"
  "$check" dump vdir --vdir "$vdir" > "$work/files-2"
  "$check" dump tasks --store "$store" > "$work/tasks-2"
  diff "$work/files-1" "$work/files-2"
  diff "$work/tasks-1" "$work/tasks-2"
  grep -q '"filesWritten":0' <<< "$counters"
  ;;
S3)
  "$check" mutate --vdir "$vdir" --retitle 100 --delete 50 --add 50 --seed 11 --manifest "$manifest"
  sync
  verify
  ;;
S5)
  "$check" mutate --vdir "$vdir" --truncate 1 --seed 13 --manifest "$manifest"
  sync
  verify
  "$check" dump vdir --vdir "$vdir" > "$work/files-1"
  "$check" dump tasks --store "$store" > "$work/tasks-1"
  sync
  verify
  "$check" dump vdir --vdir "$vdir" > "$work/files-2"
  "$check" dump tasks --store "$store" > "$work/tasks-2"
  diff "$work/files-1" "$work/files-2"
  diff "$work/tasks-1" "$work/tasks-2"
  ;;
*)
  echo "unknown scenario $scenario" >&2
  exit 2
  ;;
esac
