#!/usr/bin/env bash
# The calendar sync end to end on 5,000 generated events in 3 calendars:
#   S1  a first sync makes exactly the expected tasks
#   S2  a second sync writes no file and changes no task
#   S3  100 retitled, 50 deleted and 50 added events, then a sync
#   S4  edits made in the app (edits.txt) reach the files: one UID per file,
#       the files' occurrences and, after a sync, the tasks as expected
#   S5  S1 and S2 with one file cut short mid-write: no task is deleted
#   S6  two series without practical end (every second, yearly a billion
#       times): bounded tasks, every other task as expected
#   S7  5 tasks moved while the folder's disk is full: the edits survive an
#       inbound sync and are written once there is room (edits-diskfull.txt)
# usage: sync_scenarios.sh QM_SYNCCHECK S1|S2|S3|S4|S5|S6|S7
set -euo pipefail
check="$1"
scenario="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
vdir="$work/calendars"
store="$work/store.sqlite"
manifest="$work/manifest.txt"

"$check" gen --out "$vdir" --events 5000 --calendars 3 --seed 7 --manifest "$manifest" --period 0 --frequency 1
# khal's distinct (UID, start) pairs in the window (8 February to 12 June for
# the fixed now and period 0) against the model's, where khal is present.
khal_check() {
  if ! command -v khal >/dev/null || ! command -v python3 >/dev/null; then
    echo "khal not present: its reading is not compared"
    return 0
  fi
  "$check" verify-vdir --vdir "$vdir" --pairs "$work/pairs.txt" >/dev/null
  {
    echo "[calendars]"
    for folder in "$vdir"/*/; do
      name="$(basename "$folder")"
      printf '[[%s]]\npath = %s\n' "$name" "$folder"
    done
    printf '[sqlite]\npath = %s\n' "$work/khal.db"
    printf '[locale]\ntimeformat = %%H:%%M\ndateformat = %%Y-%%m-%%d\nlongdateformat = %%Y-%%m-%%d\n'
    printf 'datetimeformat = %%Y-%%m-%%d %%H:%%M\nlongdatetimeformat = %%Y-%%m-%%d %%H:%%M\n'
  } > "$work/khal.conf"
  khal -c "$work/khal.conf" list --format "{uid}	{start}" --day-format "" 2026-02-08 2026-06-12 \
    2>/dev/null | sort -u > "$work/khal.txt"
  python3 - "$work/pairs.txt" "$work/khal.txt" <<'PY'
import datetime, sys
ours = set()
for line in open(sys.argv[1]):
    uid, start = line.strip().split("\t")
    moment = datetime.datetime.strptime(start, "%Y%m%dT%H%M%SZ").replace(tzinfo=datetime.timezone.utc)
    ours.add((uid, moment.astimezone().strftime("%Y-%m-%d %H:%M")))
theirs = set()
for line in open(sys.argv[2]):
    uid, start = line.rstrip("\n").split("\t")
    theirs.add((uid, start if len(start) > 10 else start + " 00:00"))
for label, pairs in (("only ours", ours - theirs), ("only khal's", theirs - ours)):
    for p in sorted(pairs)[:20]:
        print(label, *p, file=sys.stderr)
print({"ours": len(ours), "khal": len(theirs)})
sys.exit(0 if ours == theirs else 1)
PY
}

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
S4)
  "$check" verify-vdir --vdir "$vdir"
  "$check" edit --vdir "$vdir" --store "$store" --manifest "$manifest" \
    --script "$(dirname "${BASH_SOURCE[0]}")/edits.txt"
  "$check" verify-vdir --vdir "$vdir"
  khal_check
  verify
  sync
  verify
  "$check" verify-vdir --vdir "$vdir"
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
S6)
  # The first calendar folder gets the two series.
  folder="$(find "$vdir" -mindepth 1 -maxdepth 1 -type d ! -name '.*' | sort | head -1)"
  printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\nBEGIN:VEVENT\r\nUID:runaway-secondly\r\nSUMMARY:Every second\r\nDTSTART:20260301T100000Z\r\nDTEND:20260301T100001Z\r\nRRULE:FREQ=SECONDLY;COUNT=1000000000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' > "$folder/runaway-secondly.ics"
  printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\nBEGIN:VEVENT\r\nUID:runaway-yearly\r\nSUMMARY:Every year\r\nDTSTART:19000305T090000Z\r\nDTEND:19000305T100000Z\r\nRRULE:FREQ=YEARLY;COUNT=1000000000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' > "$folder/runaway-yearly.ics"
  counters="$(sync)"
  echo "$counters"
  expected=$(( $(wc -l < "$manifest") + 500 + 1 ))
  grep -q "\"tasks\":$expected[,}]" <<< "$counters"
  # A second pass finds every task again.
  counters="$(sync)"
  echo "$counters"
  grep -q "\"tasks\":$expected[,}]" <<< "$counters"
  rm "$folder/runaway-secondly.ics" "$folder/runaway-yearly.ics"
  sync
  verify
  ;;
S7)
  "$check" verify-vdir --vdir "$vdir"
  result="$("$check" edit --vdir "$vdir" --store "$store" --manifest "$manifest" \
    --script "$(dirname "${BASH_SOURCE[0]}")/edits-diskfull.txt")"
  echo "$result"
  grep -q '"edits":5' <<< "$result"
  grep -q '"pending":0' <<< "$result"
  grep -q '"told":1' <<< "$result"
  "$check" verify-vdir --vdir "$vdir"
  verify
  sync
  verify
  ;;
*)
  echo "unknown scenario $scenario" >&2
  exit 2
  ;;
esac
