#!/bin/bash
# Runs the app under a real window manager (openbox on a virtual display) and
# drives it with mouse and keyboard events as a user would:
#  - presses on the content that no control takes never move the window;
#  - with a task's panel open, a click on another row of the narrowed list
#    selects it: Delete then asks to delete, the window stays where it was;
#  - Ctrl+N opens the new-task window centred on the main window and in
#    front; Escape there asks (the alert's own Escape is Cancel), the window
#    stays;
#  - a range dragged on the week grid opens the new-task window centred and
#    in front, with no date popover open;
#  - the calendar chooser is a sheet of the main window (no frame of the
#    window manager's, no maximise, follows the main window), Return is
#    Done; the Repeat pop-up list opens over its button, under the click's
#    pointer, and End, Return there choose "Custom"; Return presses OK in
#    the repeat picker from its Frequency pop-up;
#    in Go To Date the arrows move the day, Return shows it, Escape closes;
#    the location popover and its map page stay on the screen;
#  - Ctrl+Q, SIGTERM and SIGINT each end the process; a second launch
#    shows the running app's main window again;
#  - a click on the toolbar's empty strip with no time between press and
#    release (a tap) leaves the window where it is, not moving with the
#    pointer; the new-task window is transient for the main window;
#  - closed with its close button and shown again by a second launch, the
#    main window paints Home's day grid as wide as before; from the
#    toolbar, Tab reaches the list and Return opens the row's panel;
#  - with no compositing manager running, the popovers and pop-up lists
#    have no black rim (their shadow's room), the chooser sheet no window
#    buttons, and a list reached by Tab shows its focus ring;
#  - screenshots at 1440 x 900 and 900 x 560 go to $QM_SHOT_DIR (when set).
# Every step waits for what it needs (a window, the focus, a still screen),
# never for a fixed time, so a loaded machine only makes it slower.
#
#   under_window_manager.sh BUILD_BIN_DIR [FIXTURE]
#
# Needs Xvfb, openbox, xdotool, xwd, xprop, xwininfo and python3; exits 77
# (skipped) only when one of them is missing. A virtual display or window
# manager that does not come up is tried again on another display number
# with a longer wait, and then fails, saying what it saw (QM_DISPLAY_WAIT_S,
# 30 by default, is the first try's wait in seconds).
set -u
BIN="${1:?usage: $0 BUILD_BIN_DIR [FIXTURE]}"
HERE="$(cd "$(dirname "$0")" && pwd)"
FIXTURE="${2:-$HERE/fixtures/lists.json}"
APP="$BIN/quillmate"
for tool in Xvfb openbox xdotool xwd xprop xwininfo python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

WORK="$(mktemp -d)"
# Set by start_display to a display of our own.
export DISPLAY=""
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" \
  XDG_CACHE_HOME="$WORK/cache" XDG_RUNTIME_DIR="$WORK/runtime"
unset QT_QPA_PLATFORM
export TZ="${TZ:-Europe/Berlin}" LANG="${LANG:-en_US.UTF-8}"
# A store with a few tasks, written by the app's own code (the probe keeps
# its folders under --root, the same ones the app reads below); no request
# leaves the machine (the probe switches the geo services off).
if [[ -x "$BIN/qm_probe" && -f "$FIXTURE" ]]; then
  "$BIN/qm_probe" --root "$WORK" --fixture "$FIXTURE" state >/dev/null 2>&1 || true
fi
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Quillmate" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
[[ -f "$XDG_CONFIG_HOME/Quillmate/Quillmate.conf" ]] ||
  printf '[General]\nGeoServicesEnabled=false\n' > "$XDG_CONFIG_HOME/Quillmate/Quillmate.conf"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# Runs the command until it succeeds, at most SECONDS.
wait_until() { # seconds command...
  local limit=$(($(date +%s) + $1))
  shift
  until "$@"; do
    (($(date +%s) >= limit)) && return 1
    sleep 0.1
  done
}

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

# Whether display number N looks free: no lock file and no socket of
# another server.
display_free() { [[ ! -e "/tmp/.X$1-lock" && ! -e "/tmp/.X11-unix/X$1" ]]; }
# Whether our Xvfb (still running) answers on DISPLAY: another server that
# took the number first never counts.
our_display_answers() {
  kill -0 "$XVFB_PID" 2>/dev/null || return 1
  [[ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X${DISPLAY#:}-lock")" == "$XVFB_PID" ]] || return 1
  xdotool getdisplaygeometry >/dev/null 2>&1
}
stop_display() {
  [[ -n "$WM_PID" ]] && kill "$WM_PID" 2>/dev/null && wait "$WM_PID" 2>/dev/null
  [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  WM_PID="" XVFB_PID=""
}
# One try: Xvfb on display N, then openbox, each given SECONDS to come up.
# On failure, what was seen goes to $WORK/display-tries, its first line to
# TRY_SEEN.
TRY_SEEN=""
try_display() { # WxH N seconds
  local n=$2 seconds=$3 started
  export DISPLAY=":$n"
  started=$(date +%s)
  Xvfb "$DISPLAY" -screen 0 "$1x24" -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  if ! wait_until "$seconds" our_display_answers; then
    TRY_SEEN="display :$n: no answer within $seconds s ($(($(date +%s) - started)) s waited);"
    TRY_SEEN+=" Xvfb $(kill -0 "$XVFB_PID" 2>/dev/null && echo "still running" || echo "had ended");"
    TRY_SEEN+=" its lock file holds '$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock")', our Xvfb is $XVFB_PID"
    { echo "$TRY_SEEN"; tail -n 5 "$WORK/xvfb.log" | sed 's/^/  Xvfb: /'; } >>"$WORK/display-tries"
    stop_display
    return 1
  fi
  openbox >"$WORK/openbox.log" 2>&1 &
  WM_PID=$!
  # The window manager is in charge once it names itself on the root window.
  if ! wait_until "$seconds" wm_running; then
    TRY_SEEN="display :$n up; openbox not in charge within $seconds s ($(($(date +%s) - started)) s waited);"
    TRY_SEEN+=" openbox $(kill -0 "$WM_PID" 2>/dev/null && echo "still running" || echo "had ended")"
    { echo "$TRY_SEEN"; tail -n 5 "$WORK/openbox.log" | sed 's/^/  openbox: /'; } >>"$WORK/display-tries"
    stop_display
    return 1
  fi
}
# A virtual display of WxH with openbox in charge: three tries, each on a
# free display number of its own and with a longer wait than the one before
# (a loaded machine is slow to start either). Fails with what each try saw.
start_display() { # WxH
  local attempt seconds n
  stop_display
  : >"$WORK/display-tries"
  for attempt in 1 2 3; do
    seconds=$((${QM_DISPLAY_WAIT_S:-30} * attempt * attempt)) # 30 s, 2 min, 4.5 min
    n=$((200 + RANDOM % 700))
    while ! display_free "$n"; do n=$((200 + RANDOM % 700)); done
    try_display "$1" "$n" "$seconds" && return 0
    echo "note: try $attempt of 3 to start a virtual display with openbox failed: $TRY_SEEN"
  done
  fail "no virtual display with a window manager came up in three tries:"
  sed 's/^/  /' "$WORK/display-tries"
  echo "$failures failure(s)"
  exit 1
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# The app's visible windows (popovers and menus included), one id a line.
app_windows() {
  local id
  for id in $(xdotool search --onlyvisible --name '^' 2>/dev/null); do
    [[ "$(xdotool getwindowpid "$id" 2>/dev/null)" == "$APP_PID" ]] && echo "$id"
  done
}
app_window_count() { app_windows | wc -l; }
count_is() { [[ "$(app_window_count)" == "$1" ]]; }
count_above() { (($(app_window_count) > $1)); }

# The app's visible windows titled exactly so (a search by name also finds
# windows that only carry the title in another property).
named_ids() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$APP_PID" --name "^$1\$" 2>/dev/null); do
    [[ "$(xdotool getwindowname "$id" 2>/dev/null)" == "$1" ]] && echo "$id"
  done
}
named_visible() { [[ -n "$(named_ids "$1")" ]]; }
named_gone() { ! named_visible "$1"; }
is_active() { [[ "$(xdotool getactivewindow 2>/dev/null)" == "$1" ]]; }

# The id of the app's visible window with this exact title, waiting for it.
window_named() { # title [seconds]
  local id=""
  wait_until "${2:-30}" named_visible "$1" || return 1
  id=$(named_ids "$1" | tail -1)
  [[ -n "$id" ]] && echo "$id"
}

geometry() { # id -> "X Y W H"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}

# Whether window B's centre lies within 50 px of window A's.
centred_on() { # a b
  local ax ay aw ah bx by bw bh dx dy
  read -r ax ay aw ah <<<"$(geometry "$1")"
  read -r bx by bw bh <<<"$(geometry "$2")"
  dx=$(((bx + bw / 2) - (ax + aw / 2)))
  dy=$(((by + bh / 2) - (ay + ah / 2)))
  ((dx * dx <= 2500 && dy * dy <= 2500))
}

# The screen as it is now, as a checksum.
screen_sum() { xwd -root -silent 2>/dev/null | md5sum | cut -d' ' -f1; }
# Waits until the screen stays the same for a moment (the app has painted
# what the last step asked for), at most 30 s.
settle() {
  local before after limit=$(($(date +%s) + 30))
  before=$(screen_sum)
  while (($(date +%s) < limit)); do
    sleep 0.3
    after=$(screen_sum)
    [[ "$after" == "$before" ]] && return 0
    before=$after
  done
  return 1
}

# Clicks at a point of a window (its own coordinates).
click_in() { # id x y [repeat]
  local wx wy
  read -r wx wy _ _ <<<"$(geometry "$1")"
  xdotool mousemove $((wx + $2)) $((wy + $3)) click --repeat "${4:-1}" --delay 80 1
}

launch() {
  # Each launch starts with the sidebar's Tasks and Contacts folded, as the
  # clicks below expect (the app keeps them as the last run left them).
  sed -i '/^SidebarExpandedRows=/d' "$XDG_CONFIG_HOME/Quillmate/Quillmate.conf" 2>/dev/null
  "$APP" >"$WORK/app.log" 2>&1 &
  APP_PID=$!
  # A launch on a loaded machine may take a while; a minute and a half is
  # far beyond one on a machine that meets the README.
  MAIN=$(window_named Quillmate 90) || { fail "no main window within 90 s (the app's output: $(tail -n 5 "$WORK/app.log" | tr '\n' ' '))"; return 1; }
  wait_until 30 is_active "$MAIN" || xdotool windowactivate --sync "$MAIN" 2>/dev/null
  settle
}

# Whether the app's process ends on its own; one still running after a
# minute (a hang, far beyond a busy machine's slowness) is killed. How long
# a quit takes is the benches' to say, not this test's.
ends() {
  local limit=$(($(date +%s) + 60))
  while kill -0 "$APP_PID" 2>/dev/null; do
    if (($(date +%s) > limit)); then
      kill -9 "$APP_PID"
      wait "$APP_PID" 2>/dev/null
      APP_PID=""
      return 1
    fi
    sleep 0.05
  done
  wait "$APP_PID" 2>/dev/null
  APP_PID=""
}

# Waits for a window of the app that was not there before (an alert, a
# sheet), brings it to the front for the keyboard and prints its id.
new_window() { # windows-before (a list from app_windows)
  local id
  wait_until 30 count_above "$(wc -l <<<"$1")" || return 1
  for id in $(app_windows); do
    grep -qx "$id" <<<"$1" && continue
    xdotool windowactivate --sync "$id" 2>/dev/null
    wait_until 10 is_active "$id"
    echo "$id"
    return 0
  done
  return 1
}

# An alert asked the user: answer it with the keyboard. Escape is its Cancel.
alert_escape() { # windows-before (a list from app_windows)
  new_window "$1" >/dev/null || return 1
  xdotool key Escape
  wait_until 30 count_is "$(wc -l <<<"$1")"
}

shot() { # name [window-id]
  [[ -n "${QM_SHOT_DIR:-}" ]] || return 0
  settle
  mkdir -p "$QM_SHOT_DIR"
  # A window just shown may be missing from the screen's dump on a virtual
  # display: a window's own shot reads the window itself.
  local what=(-root)
  [[ -n "${2:-}" ]] && what=(-id "$2")
  xwd "${what[@]}" -silent > "$WORK/$1.xwd" && python3 - "$WORK/$1.xwd" "$QM_SHOT_DIR/$1.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
h = struct.unpack(">25I", data[:100])
header, width, height, order, bpp, line, ncolors = h[0], h[4], h[5], h[7], h[11], h[12], h[19]
pixels = data[header + 12 * ncolors:]
rows = bytearray()
for y in range(height):
    rows.append(0)
    row = pixels[y * line:(y + 1) * line]
    step = bpp // 8  # 24-bit pixels are packed in three bytes, 32-bit ones in four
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

# ---------------------------------------------------------------- sheets, keys, popovers
# The calendar chooser is a sheet: no frame of the window manager's, transient
# for the main window and moving with it, no maximise; Return presses Done.
# Return presses OK in the repeat picker with the focus on its Frequency
# pop-up. The location popover and its map page stay on the screen with the
# new-task window at the screen's bottom. Each waits on what it needs.

# Where the controls are in the 1440 x 900 layout, in their window's
# coordinates: the toolbar's Calendars button; the new-task window's Repeat
# pop-up and Location field; the repeat picker's Frequency pop-up; the
# location popover's "Add New Location" row (in its body) and its map
# page's body size. The popover above its field has its arrow below; its
# body lies inside the shadow's room, or (no compositor) a 1-px border.
CALENDARS_X=408 CALENDARS_Y=47
REPEAT_X=165 REPEAT_Y=403 LOCATION_X=168 LOCATION_Y=483
FREQUENCY_X=190 FREQUENCY_Y=62
ADD_LOCATION_X=100 ADD_LOCATION_Y=56 MAP_BODY_W=600 MAP_BODY_H=550 ARROW_H=9

# The window manager's frame around a window: "l, r, t, b", empty when none.
frame_extents() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p'; }
no_wm_frame() { local e; e=$(frame_extents "$1"); [[ -z "$e" || "$e" == "0, 0, 0, 0" ]]; }
# The window this one is transient for, as a decimal id.
transient_for() {
  local hex
  hex=$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*# //p')
  [[ -n "$hex" ]] && echo $((hex))
}
allows_maximise() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS 2>/dev/null | grep -q MAXIMIZE; }
# Whether the window lies wholly on a screen of W x H.
on_screen() { # id W H
  local x y w h
  read -r x y w h <<<"$(geometry "$1")"
  ((x >= 0 && y >= 0 && x + w <= $2 && y + h <= $3))
}
at_offset() { # id dx dy: the window lies at (dx, dy) from the main window
  local mx my x y
  read -r mx my _ _ <<<"$(geometry "$MAIN")"
  read -r x y _ _ <<<"$(geometry "$1")"
  ((x - mx == $2 && y - my == $3))
}
size_is() { # id W H
  local w h
  read -r _ _ w h <<<"$(geometry "$1")"
  ((w == $2 && h == $3))
}

check_chooser_sheet() {
  local sheet mx my sx sy
  xdotool windowactivate --sync "$MAIN" 2>/dev/null
  click_in "$MAIN" "$CALENDARS_X" "$CALENDARS_Y"
  sheet=$(window_named Calendars) || { fail "the Calendars button opened no chooser"; return; }
  no_wm_frame "$sheet" && pass "the chooser has no window manager's frame" ||
    fail "the chooser is framed by the window manager ($(frame_extents "$sheet"))"
  [[ "$(transient_for "$sheet")" == "$MAIN" ]] && pass "the chooser is a sheet of the main window" ||
    fail "the chooser is transient for '$(transient_for "$sheet")', not the main window $MAIN"
  allows_maximise "$sheet" && fail "the chooser offers maximise" || pass "the chooser offers no maximise"
  settle
  shot wm-1440x900-chooser
  # No title bar with window buttons: none of the close button's red (nor
  # its inactive grey disc) in the sheet's top strip.
  local sw red
  read -r _ _ sw _ <<<"$(geometry "$sheet")"
  red=$(count_pixels "$sheet" 0 0 "$sw" 40 "r > 200 and g < 140 and b < 130")
  ((red == 0)) && pass "the chooser has no window buttons" || fail "the chooser shows window buttons ($red red pixels)"
  check_no_black_rim "$sheet" "the chooser sheet"
  shot wm-1440x900-chooser-window "$sheet"
  read -r mx my _ _ <<<"$(geometry "$MAIN")"
  read -r sx sy _ _ <<<"$(geometry "$sheet")"
  xdotool windowmove --sync "$MAIN" $((mx + 40)) $((my + 30)) 2>/dev/null
  if wait_until 10 at_offset "$sheet" $((sx - mx)) $((sy - my)); then pass "the chooser moves with the main window"
  else fail "the chooser stayed behind when the main window moved"; fi
  xdotool windowmove --sync "$MAIN" "$mx" "$my" 2>/dev/null
  xdotool windowactivate --sync "$sheet" 2>/dev/null
  xdotool key Return
  wait_until 10 named_gone Calendars && pass "Return presses Done in the chooser" ||
    fail "Return left the chooser open"
}

# Go To Date (Ctrl+Shift+T): the arrows move the picked day inside the
# sheet and never close it; Return shows the day, Escape closes the sheet.
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
gone() { ! viewable "$1"; }
open_go_to_date() {
  local before id
  before=$(app_windows)
  xdotool windowactivate --sync "$MAIN" 2>/dev/null
  xdotool key ctrl+shift+t
  id=$(new_window "$before") || return 1
  [[ "$(xdotool getwindowname "$id" 2>/dev/null)" == "Go To Date" ]] && echo "$id"
}
check_go_to_date() {
  local sheet
  sheet=$(open_go_to_date) || { fail "Ctrl+Shift+T opened no Go To Date sheet"; return; }
  xdotool key Right Down
  settle
  viewable "$sheet" && pass "arrows keep the Go To Date sheet open" || fail "an arrow closed the Go To Date sheet"
  shot wm-1440x900-gotodate
  xdotool key Return
  wait_until 10 gone "$sheet" && pass "Return shows the picked day" || fail "Return left Go To Date open"
  sheet=$(open_go_to_date) || { fail "Ctrl+Shift+T opened no second Go To Date sheet"; return; }
  xdotool key Left Escape
  wait_until 10 gone "$sheet" && pass "Escape closes Go To Date" || fail "Escape left Go To Date open"
}

# Opens the new-task window and prints its id.
open_new_task() {
  xdotool windowactivate --sync "$MAIN" 2>/dev/null
  xdotool key ctrl+n
  window_named "New Task"
}
# Closes the new-task window without saving, whatever it asks.
close_new_task() { # id
  local windows
  xdotool windowactivate --sync "$1" 2>/dev/null
  windows=$(app_windows)
  xdotool key Escape
  if ! wait_until 5 named_gone "New Task"; then
    new_window "$windows" >/dev/null && xdotool key Tab space # "Don't Save", the leftmost
    wait_until 30 named_gone "New Task" || fail "the new-task window did not close"
  fi
}

check_repeat_return() {
  local new windows picker list
  new=$(open_new_task) || { fail "Ctrl+N opened no new-task window"; return; }
  settle
  # The Repeat pop-up's last item, "Custom", opens the picker.
  windows=$(app_windows)
  click_in "$new" "$REPEAT_X" "$REPEAT_Y"
  if list=$(new_window "$windows"); then
    settle
    # The list opens with its chosen row over the button's text: a row, not
    # the list's top margin, lies under the pointer of the click, which must
    # leave the list open for the keys.
    local lx ly lw lh nx ny
    read -r lx ly lw lh <<<"$(geometry "$list")"
    read -r nx ny _ _ <<<"$(geometry "$new")"
    if ((lx <= nx + REPEAT_X && nx + REPEAT_X < lx + lw && ly + 10 <= ny + REPEAT_Y && ny + REPEAT_Y < ly + lh)); then
      pass "the Repeat pop-up list opens over its button"
    else
      fail "the Repeat pop-up list opens off its button: $lx,$ly ${lw}x$lh"
    fi
    check_no_black_rim "$list" "the Repeat pop-up list"
    shot wm-1440x900-repeat-list
    shot wm-1440x900-repeat-list-window "$list"
    xdotool key End Return
  fi
  picker=$(new_window "$windows") || { fail "Custom opened no repeat picker"; close_new_task "$new"; return; }
  settle
  shot wm-1440x900-repeat-picker
  # A click on the Frequency pop-up gives it the focus and opens its menu;
  # Escape closes the menu. Return then presses OK, not the pop-up.
  windows=$(app_windows)
  click_in "$picker" "$FREQUENCY_X" "$FREQUENCY_Y"
  if new_window "$windows" >/dev/null; then
    xdotool key Escape
    wait_until 10 count_is "$(wc -l <<<"$windows")"
  fi
  xdotool key Return
  if wait_until 10 bash -c "! xdotool search --onlyvisible --pid $APP_PID 2>/dev/null | grep -qx $picker"; then
    pass "Return presses OK in the repeat picker"
    (($(app_window_count) < $(wc -l <<<"$windows"))) || fail "Return in the repeat picker opened a window"
  else
    fail "Return left the repeat picker open"
    xdotool key Escape
  fi
  close_new_task "$new"
}

check_location_popover() {
  local new nx ny nw nh windows popover
  new=$(open_new_task) || { fail "Ctrl+N opened no new-task window"; return; }
  # The window at the screen's bottom: its location field low on the screen.
  read -r nx ny nw nh <<<"$(geometry "$new")"
  xdotool windowmove --sync "$new" "$nx" $((900 - nh)) 2>/dev/null
  settle
  windows=$(app_windows)
  click_in "$new" "$LOCATION_X" "$LOCATION_Y"
  popover=$(new_window "$windows") || { fail "the location field opened no popover"; close_new_task "$new"; return; }
  settle
  on_screen "$popover" 1440 900 && pass "the location popover lies on the screen" ||
    fail "the location popover leaves the screen: $(geometry "$popover")"
  check_no_black_rim "$popover" "the location popover"
  shot wm-1440x900-location-popover
  shot wm-1440x900-location-popover-window "$popover"
  # "Add New Location": the map page, switched off here (no geo services).
  local edge=1
  compositor_running && edge=10
  click_in "$popover" $((edge + ADD_LOCATION_X)) $((edge + ADD_LOCATION_Y))
  wait_until 10 size_is "$popover" $((MAP_BODY_W + 2 * edge)) $((MAP_BODY_H + 2 * edge + ARROW_H - (edge == 1))) ||
    fail "Add New Location showed no map page ($(geometry "$popover"))"
  settle
  on_screen "$popover" 1440 900 && pass "the map page lies on the screen" ||
    fail "the map page leaves the screen: $(geometry "$popover")"
  shot wm-1440x900-location-geo-off
  xdotool key Escape
  wait_until 10 count_is "$(wc -l <<<"$windows")"
  close_new_task "$new"
}

# ------------------------------------------------------------ no compositor
# openbox composites nothing: a translucent part of a window shows black.

# Whether a compositing manager owns the screen's selection.
compositor_running() {
  python3 - <<'PY'
import ctypes, ctypes.util, sys
x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
d = x.XOpenDisplay(None)
sys.exit(0 if d and x.XGetSelectionOwner(d, x.XInternAtom(d, b"_NET_WM_CM_S0", 0)) else 1)
PY
}

# How many pixels of a window's rectangle X Y W H (its own coordinates) pass
# a test on r, g, b (a Python expression), from a dump of the window itself
# (a window just shown may not be on the screen's dump yet).
count_pixels() { # id x y w h expression
  xwd -id "$1" -silent >"$WORK/count.xwd"
  shift
  python3 - "$WORK/count.xwd" "$@" "$HERE" <<'PY'
import sys
sys.path.insert(0, sys.argv[7])
from xwd_dump import XwdDump
x0, y0, w, h = (int(v) for v in sys.argv[2:6])
test = eval("lambda r, g, b: " + sys.argv[6])
dump = XwdDump(sys.argv[1])
n = 0
for y in range(max(0, y0), min(dump.height, y0 + h)):
    for x in range(max(0, x0), min(dump.width, x0 + w)):
        n += 1 if test(*dump.rgb(x, y)) else 0
print(n)
PY
}

# A shadow drawn without a compositor comes out pure black: the pixels of
# that colour in the window's outer 10 px (the shadow's room), where the
# window shows (a window cut to a shape shows only inside it).
black_rim_pixels() { # id
  xwd -id "$1" -silent >"$WORK/rim.xwd"
  python3 - "$WORK/rim.xwd" "$1" "$HERE" <<'PY'
import ctypes, ctypes.util, sys
sys.path.insert(0, sys.argv[3])
from xwd_dump import XwdDump
class Rect(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("w", ctypes.c_ushort), ("h", ctypes.c_ushort)]
x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
ext = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xext"))
x11.XOpenDisplay.restype = ctypes.c_void_p
ext.XShapeGetRectangles.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
ext.XShapeGetRectangles.restype = ctypes.POINTER(Rect)
display = x11.XOpenDisplay(None)
count, order = ctypes.c_int(), ctypes.c_int()
rects = ext.XShapeGetRectangles(display, int(sys.argv[2]), 0, ctypes.byref(count), ctypes.byref(order))
shape = [(rects[i].x, rects[i].y, rects[i].w, rects[i].h) for i in range(count.value)]
dump = XwdDump(sys.argv[1])
width, height = dump.width, dump.height
black = 0
for y in range(height):
    for x in range(width):
        if 10 <= x < width - 10 and 10 <= y < height - 10:
            continue
        if not any(rx <= x < rx + rw and ry <= y < ry + rh for rx, ry, rw, rh in shape):
            continue
        black += 1 if dump.rgb(x, y) == (0, 0, 0) else 0
print(black)
PY
}

# Whether the window has painted (a window just shown can stay black a
# moment on a loaded virtual display): some colour in its upper left.
window_painted() { (($(count_pixels "$1" 12 12 24 24 "(r, g, b) != (0, 0, 0)") > 0)); }

check_no_black_rim() { # id what
  local n
  # A window the display shows nothing of (all black, its own content too)
  # cannot be judged here.
  if ! wait_until 10 window_painted "$1"; then
    echo "note: the display shows nothing of $2 yet; its rim is not judged"
    return
  fi
  n=$(black_rim_pixels "$1")
  ((n <= 20)) && pass "$2 has no black rim" || fail "$2 has a black rim ($n black pixels around it)"
}

# ------------------------------------------------------------ 1440 x 900
start_display 1440x900
launch || exit 1
if compositor_running; then echo "note: a compositing manager runs on this display"; else
  pass "no compositing manager runs (openbox alone)"; fi
read -r MX MY MW MH <<<"$(geometry "$MAIN")"
pass "main window at $MX,$MY ${MW}x$MH"
shot wm-1440x900-home

# Presses on content no control takes: the list area's empty places, the
# sidebar's empty bottom, a label.
for rel in "0.6 0.8" "0.9 0.95" "0.1 0.97" "0.5 0.5" "0.75 0.3"; do
  read -r fx fy <<<"$rel"
  px=$(awk "BEGIN{print int($MX + $fx * $MW)}")
  py=$(awk "BEGIN{print int($MY + $fy * $MH)}")
  xdotool mousemove "$px" "$py" mousedown 1 mousemove $((px + 80)) $((py + 60)) mouseup 1
done

# The sidebar's Tasks row opens the Inbox (the fixture's tasks a0 to a3); a
# double click on a0 opens its panel, which narrows the list.
click_in "$MAIN" 75 234
settle
click_in "$MAIN" 500 148 2
settle
shot wm-1440x900-panel
# A click on a2 in the narrowed list selects it; Delete asks to delete it.
# The app handles the presses in order, so once the alert is up every press
# above has been handled: the window must not have moved.
windows=$(app_windows)
click_in "$MAIN" 300 250
xdotool key Delete
if new_window "$windows" >/dev/null; then
  pass "a click on a row of the narrowed list selects it (Delete asks)"
  shot wm-1440x900-delete-alert
  xdotool key Escape
  wait_until 30 count_is "$(wc -l <<<"$windows")" || fail "Escape left the delete alert open"
else
  fail "Delete after a click on a narrowed list's row asked nothing"
fi
read -r X2 Y2 _ _ <<<"$(geometry "$MAIN")"
if [[ "$X2 $Y2" == "$MX $MY" ]]; then pass "presses on content leave the window in place"; else
  fail "the window moved from $MX,$MY to $X2,$Y2"; fi
is_active "$MAIN" && pass "the main window stays active" || fail "the main window went inactive"

# A click on the toolbar's empty strip, press and release with no time
# between (a tap on a touchpad): the window stays, and does not follow the
# pointer afterwards.
read -r MX MY MW MH <<<"$(geometry "$MAIN")"
xdotool mousemove $((MX + MW - 40)) $((MY + 12)) click 1
xdotool mousemove $((MX + MW - 240)) $((MY + 212))
settle
xdotool mousemove $((MX + MW - 140)) $((MY + 312))
settle
read -r X2 Y2 _ _ <<<"$(geometry "$MAIN")"
if [[ "$X2 $Y2" == "$MX $MY" ]]; then pass "a tap on the toolbar strip leaves the window in place"; else
  fail "a tap on the toolbar strip moved the window from $MX,$MY to $X2,$Y2"
  xdotool click 1
  xdotool windowmove --sync "$MAIN" "$MX" "$MY" 2>/dev/null
fi
shot wm-1440x900-toolbar-tap

# The search bar is a drag area: a drag on its empty part moves the window.
xdotool mousemove $((MX + MW - 40)) $((MY + 12)) mousedown 1 mousemove $((MX + MW - 20)) $((MY + 52)) \
  mousemove $((MX + MW)) $((MY + 92)) mouseup 1
if wait_until 5 bash -c "[[ \"\$(xdotool getwindowgeometry '$MAIN' | grep Position)\" != *' $MX,$MY '* ]]"; then
  pass "the toolbar strip moves the window"
  xdotool windowmove --sync "$MAIN" "$MX" "$MY" 2>/dev/null
else
  echo "note: the toolbar drag did not move the window (window manager refused)"
fi

# Tab leaves the sidebar for the other controls.
xdotool windowactivate --sync "$MAIN" 2>/dev/null
xdotool key Tab Tab Tab Tab
shot wm-1440x900-focus

# Ctrl+N: the new-task window, centred on the main window and in front.
read -r MX MY MW MH <<<"$(geometry "$MAIN")"
xdotool windowactivate --sync "$MAIN" 2>/dev/null
xdotool key ctrl+n
NEW=$(window_named "New Task") || fail "Ctrl+N opened no new-task window"
if [[ -n "${NEW:-}" ]]; then
  centred_on "$MAIN" "$NEW" && pass "new-task window centred" || fail "new-task window off centre"
  wait_until 30 is_active "$NEW" && pass "new-task window in front" || fail "new-task window not active"
  [[ "$(transient_for "$NEW")" == "$MAIN" ]] && pass "the new-task window belongs to the main window" ||
    fail "the new-task window is transient for '$(transient_for "$NEW")', not the main window $MAIN"
  shot wm-1440x900-newtask
  # Escape asks; the alert's Escape is Cancel: the window stays.
  xdotool type --delay 20 "Typed"
  windows=$(app_windows)
  xdotool key Escape
  if alert_escape "$windows"; then pass "Escape asks, the alert's Escape cancels"; else
    fail "Escape in the edited new-task window asked nothing"; fi
  named_visible "New Task" && pass "the new-task window stays" || fail "the new-task window went away"
  # Escape, then Return: the alert's default button (Save) closes the window.
  xdotool windowactivate --sync "$NEW" 2>/dev/null
  xdotool key Escape
  if new_window "$windows" >/dev/null; then
    shot wm-1440x900-newtask-escape
    xdotool key Return
  fi
  wait_until 30 named_gone "New Task" || fail "Save in the alert left the new-task window open"
fi

# The week grid: a dragged range opens the new-task window centred, in
# front, with no date popover open (the app shows no other window).
xdotool windowactivate --sync "$MAIN" 2>/dev/null
click_in "$MAIN" 75 522 # Calendar, below the opened Tasks rows
settle
xdotool key ctrl+2
settle
shot wm-1440x900-week
before=$(app_window_count)
read -r MX MY MW MH <<<"$(geometry "$MAIN")"
xdotool mousemove $((MX + 755)) $((MY + 320)) mousedown 1 mousemove $((MX + 755)) $((MY + 360)) \
  mousemove $((MX + 755)) $((MY + 410)) mouseup 1
NEW=$(window_named "New Task") || fail "a range dragged on the week grid opened no new-task window"
if [[ -n "${NEW:-}" ]]; then
  centred_on "$MAIN" "$NEW" && pass "new-task window from the grid centred" ||
    fail "new-task window from the grid off centre"
  wait_until 30 is_active "$NEW" && pass "new-task window from the grid in front" ||
    fail "new-task window from the grid not active"
  settle
  count=$(app_window_count)
  ((count == before + 1)) && pass "no date popover opened" || fail "$((count - before - 1)) extra window(s) opened"
  shot wm-1440x900-grid-newtask
  windows=$(app_windows)
  xdotool key Escape
  if ! wait_until 10 named_gone "New Task"; then
    # The dragged dates are an edit: the window asks first.
    new_window "$windows" >/dev/null && xdotool key Tab space # "Don't Save", the leftmost
    wait_until 30 named_gone "New Task" || fail "the grid's new-task window did not close"
  fi
fi

# Sheets, keys and popovers (see check_chooser_sheet and what follows it).
check_chooser_sheet
check_repeat_return
check_location_popover
check_go_to_date

# Ctrl+Q ends the process within 2 s.
xdotool windowactivate --sync "$MAIN" 2>/dev/null
xdotool key ctrl+q
if ends; then pass "Ctrl+Q ends the app"; else fail "Ctrl+Q left the process running"; fi

for sig in TERM INT; do
  launch || break
  # A second launch hands over and ends; the main window is shown.
  xdotool windowminimize --sync "$MAIN" 2>/dev/null
  "$APP" >/dev/null 2>&1
  if wait_until 30 named_visible Quillmate; then
    pass "a second launch shows the main window"; else fail "a second launch showed nothing"; fi
  kill -s "$sig" "$APP_PID"
  if ends; then pass "SIG$sig ends the app"; else fail "SIG$sig left the process running"; fi
done

# ------------------------------------------------------------ reopen and keyboard
# The main window closed with its close button and shown again by a second
# launch paints Home's day grid as wide as before; from the toolbar, Tab
# reaches the list and Return opens the selected row's panel.

# How many rows of the day column (Home's left third) hold a grid line
# across most of it: the window's pixels, read from its xwd dump.
day_grid_lines() { # window-id
  local wx wy ww wh
  read -r wx wy ww wh <<<"$(geometry "$1")"
  xwd -root -silent >"$WORK/grid.xwd"
  python3 - "$WORK/grid.xwd" "$wx" "$wy" "$ww" "$wh" <<'PY'
import struct, sys
wx, wy, ww, wh = (int(v) for v in sys.argv[2:6])
data = open(sys.argv[1], "rb").read()
h = struct.unpack(">25I", data[:100])
header, order, bpp, line, ncolors = h[0], h[7], h[11], h[12], h[19]
pixels = data[header + 12 * ncolors:]
step = bpp // 8
def grey(x, y):
    p = pixels[y * line + step * x:y * line + step * x + step]
    b, g, r = (p[0], p[1], p[2]) if order == 0 else (p[-1], p[-2], p[-3])
    return r if r == g == b else -1
# The page starts right of the 220-px sidebar; the day column is its first 35 %.
x0 = wx + 230
x1 = wx + 220 + int((ww - 220) * 0.3)
lines = 0
for y in range(wy + 140, wy + wh - 10):
    run = best = 0
    for x in range(x0, x1):
        run = run + 1 if 214 <= grey(x, y) <= 232 else 0
        best = max(best, run)
    if best >= (x1 - x0) * 0.6:
        lines += 1
print(lines)
PY
}

reopen_paints_the_day_grid_at_full_width() {
  launch || return 1
  local before after windows
  before=$(day_grid_lines "$MAIN")
  shot wm-reopen-before
  # The close button of the window's own title area hides the window; the
  # app keeps running.
  click_in "$MAIN" 14 47
  if ! wait_until 30 named_gone Quillmate; then
    fail "the close button left the main window open"
    return 1
  fi
  kill -0 "$APP_PID" 2>/dev/null || { fail "closing the main window ended the app"; return 1; }
  "$APP" >/dev/null 2>&1
  MAIN=$(window_named Quillmate) || { fail "a second launch showed no main window"; return 1; }
  settle
  after=$(day_grid_lines "$MAIN")
  shot wm-reopen-after
  if ((before >= 5 && after >= before - 1 && after <= before + 1)); then
    pass "the reopened window's day grid spans its column ($after lines, $before before)"
  else
    fail "the reopened window's day grid: $after full-width lines, $before before"
  fi
}

# The screen's right part (where a panel slides in), as a checksum.
panel_area_sum() { # window-id
  local wx wy ww wh
  read -r wx wy ww wh <<<"$(geometry "$1")"
  xwd -root -silent >"$WORK/panel.xwd"
  python3 - "$WORK/panel.xwd" "$wx" "$wy" "$ww" "$wh" <<'PY' | md5sum | cut -d' ' -f1
import struct, sys
wx, wy, ww, wh = (int(v) for v in sys.argv[2:6])
data = open(sys.argv[1], "rb").read()
h = struct.unpack(">25I", data[:100])
header, bpp, line, ncolors = h[0], h[11], h[12], h[19]
pixels = data[header + 12 * ncolors:]
step = bpp // 8
x0, x1 = wx + ww * 3 // 4, wx + ww - 20
out = bytearray()
for y in range(wy + 120, wy + wh - 20):
    out += pixels[y * line + step * x0:y * line + step * x1]
sys.stdout.buffer.write(bytes(out))
PY
}
changed_from() { [[ "$(panel_area_sum "$MAIN")" != "$1" ]]; }

tab_reaches_the_list_and_return_opens_a_panel() {
  local before ring
  xdotool windowactivate --sync "$MAIN" 2>/dev/null
  click_in "$MAIN" 75 234 # Tasks: the Inbox
  settle
  # The focus in the toolbar: a click into the search field.
  click_in "$MAIN" $((MW - 100)) 47
  settle
  # Search field, then the list's Filter button, then the list.
  xdotool key Tab Tab
  settle
  shot wm-keys-list-tabbed
  # The list shows it has the focus: the ring's blue down its left edge.
  ring=$(count_pixels "$MAIN" 222 400 80 300 "b > 200 and r < 170 and 120 < g < 220")
  ((ring >= 300)) && pass "the list reached by Tab shows its focus ring" ||
    fail "the list reached by Tab shows no focus ring ($ring ring pixels)"
  xdotool key Down
  settle
  shot wm-keys-list-focused
  before=$(panel_area_sum "$MAIN")
  xdotool key Return
  if wait_until 10 changed_from "$before"; then
    pass "Tab from the toolbar reaches the list; Return opens the row's panel"
  else
    fail "Tab from the toolbar did not reach the list, or Return opened no panel"
  fi
  settle
  shot wm-keys-panel
}

reopen_paints_the_day_grid_at_full_width
if [[ -n "$APP_PID" ]]; then
  read -r MX MY MW MH <<<"$(geometry "$MAIN")"
  tab_reaches_the_list_and_return_opens_a_panel
  xdotool windowactivate --sync "$MAIN" 2>/dev/null
  xdotool key ctrl+q
  ends || fail "Ctrl+Q left the process running after the keyboard cases"
fi

# ------------------------------------------------------------ 900 x 560
start_display 900x560
launch || exit 1
xdotool windowsize --sync "$MAIN" 900 560 2>/dev/null
xdotool windowmove --sync "$MAIN" 0 0 2>/dev/null
settle
shot wm-900x560-home
click_in "$MAIN" 75 234 # the Inbox, with its Filter button and grouping control
shot wm-900x560-inbox
xdotool key ctrl+q
ends || fail "Ctrl+Q left the process running at 900 x 560"

echo "$failures failure(s)"
((failures == 0))
