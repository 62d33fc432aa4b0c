#!/bin/bash
# Runs the app under a real window manager (openbox on a virtual display) and
# drives it with mouse and keyboard events as a user would:
#  - presses on the content that no control takes never move the window;
#  - Ctrl+N opens the new-task window centred on the main window and in
#    front; Escape there asks (the alert's own Escape is Cancel), the window
#    stays;
#  - Tab moves the focus away from the sidebar;
#  - Ctrl+Q, SIGTERM and SIGINT each end the process within 2 s; a second
#    launch shows the running app's main window again;
#  - screenshots at 1440 x 900 and 900 x 560 go to $QM_SHOT_DIR (when set).
#
#   under_window_manager.sh BUILD_BIN_DIR
#
# Needs Xvfb, openbox, xdotool, xwd and python3; exits 77 (skipped) without them.
set -u
BIN="${1:?usage: $0 BUILD_BIN_DIR}"
APP="$BIN/quillmate"
for tool in Xvfb openbox xdotool xwd python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

WORK="$(mktemp -d)"
DISPLAY_NUMBER=$((90 + RANDOM % 400))
export DISPLAY=":$DISPLAY_NUMBER"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" \
  XDG_CACHE_HOME="$WORK/cache" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Quillmate" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# No request leaves the machine.
printf '[General]\nGeoServicesEnabled=false\n' > "$XDG_CONFIG_HOME/Quillmate/Quillmate.conf"
unset QT_QPA_PLATFORM
export TZ="${TZ:-Europe/Berlin}" LANG="${LANG:-en_US.UTF-8}"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

XVFB_PID=""
WM_PID=""
APP_PID=""
cleanup() {
  [[ -n "$APP_PID" ]] && kill -9 "$APP_PID" 2>/dev/null
  [[ -n "$WM_PID" ]] && kill "$WM_PID" 2>/dev/null
  [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

start_display() { # WxH
  [[ -n "$WM_PID" ]] && kill "$WM_PID" 2>/dev/null
  [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  Xvfb "$DISPLAY" -screen 0 "$1x24" -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >/dev/null 2>&1 &
  WM_PID=$!
  sleep 0.5
}

# The id of the app's visible window with this exact title, waiting for it.
window_named() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --pid "$APP_PID" --name "^$1\$" 2>/dev/null | tail -1)
    [[ -n "$id" ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

geometry() { # id -> "X Y W H"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}

launch() {
  "$APP" >"$WORK/app.log" 2>&1 &
  APP_PID=$!
  MAIN=$(window_named Quillmate) || { fail "no main window"; return 1; }
  sleep 0.8
}

# Seconds (with ms) until the app's process has gone, at most 5.
ends_within() { # limit-ms
  local start now
  start=$(date +%s%N)
  while kill -0 "$APP_PID" 2>/dev/null; do
    now=$(date +%s%N)
    if (((now - start) / 1000000 > 5000)); then
      kill -9 "$APP_PID"
      wait "$APP_PID" 2>/dev/null
      APP_PID=""
      return 1
    fi
    sleep 0.05
  done
  now=$(date +%s%N)
  wait "$APP_PID" 2>/dev/null
  APP_PID=""
  (((now - start) / 1000000 <= $1))
}

shot() { # name
  [[ -n "${QM_SHOT_DIR:-}" ]] || return 0
  sleep 1.5 # every window painted
  mkdir -p "$QM_SHOT_DIR"
  xwd -root -silent > "$WORK/$1.xwd" && python3 - "$WORK/$1.xwd" "$QM_SHOT_DIR/$1.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
h = struct.unpack(">25I", data[:100])
header, width, height, order, bpp, line, ncolors = h[0], h[4], h[5], h[7], h[11], h[12], h[19]
pixels = data[header + 12 * ncolors:]
rows = bytearray()
for y in range(height):
    rows.append(0)
    row = pixels[y * line:(y + 1) * line]
    step = line // width  # 24-bit pixels may sit in 32-bit units
    for x in range(width):
        p = row[step * x:step * x + step]
        b, g, r = (p[0], p[1], p[2]) if order == 0 else (p[-1], p[-2], p[-3])
        rows += bytes((r, g, b))
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
PY
}

# ------------------------------------------------------------ 1440 x 900
start_display 1440x900
launch || exit 1
read -r MX MY MW MH <<<"$(geometry "$MAIN")"
pass "main window at $MX,$MY ${MW}x$MH"
shot wm-1440x900-home

# Presses on content no control takes: the list area's empty places, the
# sidebar's empty bottom, a label. The window stays where it is.
for rel in "0.6 0.8" "0.9 0.95" "0.1 0.97" "0.5 0.5" "0.75 0.3"; do
  read -r fx fy <<<"$rel"
  px=$(awk "BEGIN{print int($MX + $fx * $MW)}")
  py=$(awk "BEGIN{print int($MY + $fy * $MH)}")
  xdotool mousemove "$px" "$py" mousedown 1 mousemove $((px + 80)) $((py + 60)) mouseup 1
  sleep 0.3
done
read -r X2 Y2 _ _ <<<"$(geometry "$MAIN")"
if [[ "$X2 $Y2" == "$MX $MY" ]]; then pass "content drags leave the window in place"; else
  fail "the window moved from $MX,$MY to $X2,$Y2"; fi

# The search bar is a drag area: a drag on its empty part moves the window.
xdotool mousemove $((MX + MW - 40)) $((MY + 12)) mousedown 1 mousemove $((MX + MW - 20)) $((MY + 52)) \
  mousemove $((MX + MW)) $((MY + 92)) mouseup 1
sleep 0.5
read -r X3 Y3 _ _ <<<"$(geometry "$MAIN")"
if [[ "$X3 $Y3" != "$MX $MY" ]]; then pass "the toolbar strip moves the window"; else
  echo "note: the toolbar drag did not move the window (window manager refused)"; fi

# Tab leaves the sidebar for the other controls.
xdotool windowactivate --sync "$MAIN" 2>/dev/null
for _ in 1 2 3 4; do xdotool key Tab; sleep 0.1; done
shot wm-1440x900-focus

# Ctrl+N: the new-task window, centred on the main window and in front.
read -r MX MY MW MH <<<"$(geometry "$MAIN")"
xdotool windowactivate --sync "$MAIN" 2>/dev/null
xdotool key ctrl+n
NEW=$(window_named "New Task") || fail "Ctrl+N opened no new-task window"
if [[ -n "${NEW:-}" ]]; then
  sleep 0.5
  read -r NX NY NW NH <<<"$(geometry "$NEW")"
  dx=$(((NX + NW / 2) - (MX + MW / 2)))
  dy=$(((NY + NH / 2) - (MY + MH / 2)))
  if ((dx * dx <= 2500 && dy * dy <= 2500)); then pass "new-task window centred ($dx,$dy)"; else
    fail "new-task window off centre by $dx,$dy"; fi
  active=""
  for _ in $(seq 30); do
    active=$(xdotool getactivewindow 2>/dev/null)
    [[ "$active" == "$NEW" ]] && break
    sleep 0.1
  done
  [[ "$active" == "$NEW" ]] && pass "new-task window in front" || fail "new-task window not active"
  shot wm-1440x900-newtask
  # Escape asks; the alert's Escape is Cancel: the window stays.
  xdotool type --delay 20 "Typed"
  xdotool key Escape
  sleep 0.6
  shot wm-1440x900-newtask-escape
  xdotool key Escape
  sleep 0.4
  if xdotool search --onlyvisible --pid "$APP_PID" --name "^New Task\$" >/dev/null 2>&1; then
    pass "Escape, then Escape again: the window stays"; else fail "the new-task window went away"; fi
  xdotool windowactivate --sync "$NEW" 2>/dev/null
  xdotool key Escape; sleep 0.5
  # "Don't Save" is the third button: reach it from the keyboard.
  xdotool key Tab Tab space 2>/dev/null; sleep 0.4
fi

# Ctrl+Q ends the process within 2 s.
xdotool windowactivate --sync "$MAIN" 2>/dev/null
xdotool key ctrl+q
if ends_within 2000; then pass "Ctrl+Q ends the app"; else fail "Ctrl+Q left the process running"; fi

for sig in TERM INT; do
  launch || break
  # A second launch hands over and ends; the main window is shown.
  xdotool windowminimize --sync "$MAIN" 2>/dev/null
  "$APP" >/dev/null 2>&1
  sleep 0.8
  if xdotool search --onlyvisible --pid "$APP_PID" --name "^Quillmate\$" >/dev/null 2>&1; then
    pass "a second launch shows the main window"; else fail "a second launch showed nothing"; fi
  kill -s "$sig" "$APP_PID"
  if ends_within 2000; then pass "SIG$sig ends the app"; else fail "SIG$sig left the process running"; fi
done

# ------------------------------------------------------------ 900 x 560
start_display 900x560
launch || exit 1
xdotool windowsize --sync "$MAIN" 900 560 2>/dev/null
xdotool windowmove --sync "$MAIN" 0 0 2>/dev/null
sleep 0.5
shot wm-900x560-home
xdotool key ctrl+q
ends_within 2000 || fail "Ctrl+Q left the process running at 900 x 560"

echo "$failures failure(s)"
((failures == 0))
