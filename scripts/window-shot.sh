#!/usr/bin/env bash
# The game in a real window on a virtual X display (Xvfb), driven and
# photographed from outside as a person would see it:
#   scripts/window-shot.sh [--keys-only] [BUILD [OUT]]
#                                   (defaults: build, BUILD/window-shot)
#
# 1. Keys: the game starts in its window; the title is photographed; then
#    xdotool types Return (START) past the title, then Down, Down and X on
#    the main menu, and the menu log must show a line other than the first
#    (the friendly) chosen.
# 2. Walk: content/pads/window-walk.pads walks the menus into a friendly; the
#    match is photographed once it has kicked off.
# 3. Each photograph (an X window dump, read through its colour masks) is
#    compared with the headless frame of the blank the window's title named
#    when it was taken: a run of the same build without a window, with the
#    same clock and pads, shooting that blank. The title counts the game's
#    own blanks, so a windowed game that fell behind real time (its drawn
#    frames slower than a blank) still names the frame a headless run shows
#    at that blank. More than WINDOW_SHOT_MAX (default 16 of 255: the window
#    shows a stretched copy) from its frame fails.
# --keys-only leaves out the walk (the test suite's run: its sanitized game
# is far slower than real time). OUT gets title.png, match.png, the headless frames and every log. Exit 0
# when all holds; 1 with the reason otherwise, Xvfb failing to start among
# them. scripts/deps.sh installs Xvfb, xdotool and xwd.
set -uo pipefail
cd "$(dirname "$0")/.."
keys_only=0
if [ "${1:-}" = "--keys-only" ]; then
  keys_only=1
  shift
fi
build="${1:-build}"
out="${2:-$build/window-shot}"
clock="2026-01-01T12:00:00"
max="${WINDOW_SHOT_MAX:-16}"
pads="content/pads/window-walk.pads"

fail() {
  echo "window-shot: $*" >&2
  exit 1
}

for tool in Xvfb xdotool xwd; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done
[ -x "$build/football" ] || fail "no game at $build/football"
[ -x "$build/tools/pngdiff/pngdiff" ] || fail "no picture comparer at $build/tools/pngdiff/pngdiff"
rm -rf "$out"
mkdir -p "$out"

game_pid=""
xvfb_pid=""
cleanup() {
  # A stopped game holds its SIGTERM until it runs again.
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null && kill -CONT "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT

# A display no other server holds.
display=""
for n in $(seq 90 139); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    display=":$n"
    break
  fi
done
[ -n "$display" ] || fail "no free X display between :90 and :139"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if ! kill -0 "$xvfb_pid" 2>/dev/null || [ ! -e "/tmp/.X11-unix/X${display#:}" ]; then
  fail "Xvfb cannot start on $display: $(tail -3 "$out/xvfb.log" | tr '\n' ' ')"
fi
export DISPLAY="$display" SDL_AUDIODRIVER=dummy

# Starts the game in its window: start_game LOG [options...].
start_game() {
  local log="$1"
  shift
  local card
  card=$(mktemp -d "$out/card.XXXXXX")
  "$build/football" --disc "$build/disc" --window --clock "$clock" --memcard "$card" --trace menus "$@" >"$log" 2>&1 &
  game_pid=$!
}

stop_game() {
  kill "$game_pid" 2>/dev/null
  wait "$game_pid" 2>/dev/null
  game_pid=""
}

# Waits up to SECONDS for a line of the log: wait_for LOG PATTERN SECONDS.
wait_for() {
  local i
  for i in $(seq $(($3 * 10))); do
    grep -q -- "$2" "$1" && return 0
    kill -0 "$game_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

window_id() { xdotool search --name '^football' 2>/dev/null | head -1; }
shown_blank() { xdotool getwindowname "$1" 2>/dev/null | sed -n 's/^football - blank \([0-9]*\)$/\1/p'; }

# Waits for the game to draw N more frames (the title changes with each frame
# the window shows), so that keys are spaced in the game's frames, not in
# seconds: a sanitized build or a loaded machine runs far slower than real
# time, and a menu ignores keys while its cursor moves.
wait_frames() {
  local id="$1" left="$2" last now
  last=$(shown_blank "$id")
  for _ in $(seq 3000); do
    [ "$left" -le 0 ] && return 0
    kill -0 "$game_pid" 2>/dev/null || return 1
    sleep 0.02
    now=$(shown_blank "$id")
    if [ "$now" != "$last" ]; then
      left=$((left - 1))
      last="$now"
    fi
  done
  return 1
}

# Photographs the window as NAME.xwd and prints the blank it showed. The
# game is stopped (SIGSTOP) while its title is read and the window dumped:
# a running game shows a new frame every blank or so, faster than xwd dumps
# the window, so a running game's picture and title would rarely agree. The
# title is read before and after the dump, and the dump taken again until
# both name the same blank (the window's thread may have been stopped
# between a picture and its title, which then reads the bare name).
photograph() {
  local name="$1" id before after
  id=$(window_id)
  [ -n "$id" ] || return 1
  for _ in $(seq 20); do
    kill -STOP "$game_pid" 2>/dev/null || return 1
    before=$(shown_blank "$id")
    if ! xwd -silent -id "$id" >"$out/$name.xwd"; then
      kill -CONT "$game_pid" 2>/dev/null
      return 1
    fi
    after=$(shown_blank "$id")
    kill -CONT "$game_pid" 2>/dev/null
    if [ -n "$before" ] && [ "$before" = "$after" ]; then
      echo "$before"
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# The headless frame of a blank: headless_frame NAME BLANK [options...].
headless_frame() {
  local name="$1" blank="$2"
  shift 2
  local card
  card=$(mktemp -d "$out/card.XXXXXX")
  "$build/football" --disc "$build/disc" --clock "$clock" --memcard "$card" --shots "$out/$name:$blank" \
    --frames "$((blank + 10))" "$@" >"$out/$name.log" 2>&1
  local frame
  frame=$(printf '%s/%s/frame_%06d.png' "$out" "$name" "$blank")
  [ -f "$frame" ] || fail "the headless run wrote no frame $blank (see $out/$name.log)"
  echo "$frame"
}

status=0
# compare NAME FRAME [report]: with "report" a difference is printed, not
# failed on.
compare() {
  local name="$1" frame="$2" how="${3:-}"
  if "$build/tools/pngdiff/pngdiff" "$out/$name.xwd" "$frame" --max "$max" --png "$out/$name.png"; then
    echo "window-shot: $name matches the headless frame"
  elif [ "$how" = report ]; then
    echo "window-shot: $name differs from the headless frame by more than $max (reported only)"
  else
    echo "window-shot: $name differs from the headless frame by more than $max" >&2
    status=1
  fi
}

# 1. Keys.
start_game "$out/keys.log"
wait_for "$out/keys.log" 'open stream 0 "TitleMenu"' 120 || fail "the title never opened (see $out/keys.log)"
sleep 3
title_blank=$(photograph title) || fail "cannot photograph the window"
echo "window-shot: the title photographed at blank $title_blank"
id=$(window_id)
# Real key events through the X server to the focused window (events sent
# to a window directly are marked synthetic, and the window library drops
# them).
xdotool windowfocus "$id"
xdotool key Return
wait_for "$out/keys.log" 'ogmenus: title passed' 60 || fail "Return did not pass the title (see $out/keys.log)"
wait_frames "$id" 60
# Down twice and X: whatever the main menu then opens but the friendly (its
# first line) shows the arrows moved the cursor and X chose. How far a held
# key repeats depends on the frame rate, so the line reached is not fixed.
xdotool key Down
wait_frames "$id" 20
xdotool key Down
wait_frames "$id" 20
xdotool key x
chosen=""
for _ in $(seq 600); do
  chosen=$(sed -n '/close stream 0 "TitleMenu"/,$p' "$out/keys.log" |
    grep -m1 -E 'open stream 0 |root stream 0 |ogmenus: not yet|ogmenus: next match' || true)
  [ -n "$chosen" ] && break
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$chosen" ] || fail "Down, Down and X on the main menu chose nothing (see $out/keys.log)"
case "$chosen" in
  *FriendlyTeamsMenu*) fail "the main menu's cursor never moved: X opened its first line (see $out/keys.log)" ;;
esac
echo "window-shot: xdotool's Return, Down and X walked the main menu: $chosen"
stop_game
# What presenting cost against the frame loop in that run (the game prints it
# as it stops).
grep -h '^Window: ' "$out/keys.log" | sed 's/^/window-shot: /' || true

# 2. Walk.
if [ "$keys_only" = 0 ]; then
  start_game "$out/walk.log" --pads "$pads"
  wait_for "$out/walk.log" 'Match: kick-off' 300 || fail "the walk never reached the match (see $out/walk.log)"
  sleep 8
  match_blank=$(photograph match) || fail "cannot photograph the window"
  echo "window-shot: the match photographed at blank $match_blank"
  stop_game
  grep -h '^Window: ' "$out/walk.log" | sed 's/^/window-shot: in the match, /' || true
fi
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=""

# 3. The same blanks headless.
compare title "$(headless_frame headless-title "$title_blank")"
if [ "$keys_only" = 0 ]; then
  compare match "$(headless_frame headless-match "$match_blank" --pads "$pads")"
fi
exit "$status"
