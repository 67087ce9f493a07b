#!/usr/bin/env bash
# varnek --window under a real X server (Xvfb), keys typed with xdotool: the
# list's marker pulses through glyphs 167 to 170 dot for dot, Alt-D deletes
# the marked record, Enter and F1 show its first form, Esc ends with exit 0.
#   bash window.sh VARNEK MAKE_DEMO_BOARD
set -u
varnek="$(realpath "$1")"
make_board="$(realpath "$2")"
cells="$(dirname "$(realpath "$0")")/window_cells.py"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/varnek-window.XXXXXX")"
xvfb=""
run=""
cleanup() {
  [ -n "$run" ] && kill "$run" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$tmp/out" ] && cat "$tmp/out" >&2; exit 1; }
for tool in Xvfb xdotool xwd python3; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (tools/ensure-deps.sh test)"
done

# A display of its own: Xvfb picks a free number and writes it to a pipe.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -t 10 number <&3 || fail "Xvfb did not start"
export DISPLAY=":$number"

board="$tmp/board"
"$make_board" "$board" >/dev/null || fail "cannot make the demo board"
size="$(stat -c %s "$board/RECORDS.DAT")"
(cd "$board" && exec "$varnek" --window) >"$tmp/out" 2>&1 &
run=$!
window=""
for _ in $(seq 100); do
  window="$(xdotool search --name '^Varnek$' 2>/dev/null | head -1)"
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window came"
width="$(xwininfo -id "$window" | awk '/Width:/ {print $2}')"
[ $((width % 720)) = 0 ] && [ "$width" -ge 1440 ] || fail "the window is $width pixels wide, not 720 scaled to fit 1600"

# Every frame of the marker, at both ends of record 1's line, dot for dot.
wait_for_marker() {  # COLUMN ROW: all four glyphs seen within a few seconds
  local seen
  seen="$(python3 "$cells" "$window" glyphs "$1" "$2" 4 | sort -u | tr '\n' ' ')"
  [ "$seen" = "167 168 169 170 " ] || fail "the marker at column $1, row $2 showed: $seen"
}
wait_for_marker 3 4
wait_for_marker 47 4

# Alt-D deletes record 1.
xdotool key --window "$window" alt+d
for _ in $(seq 50); do
  [ "$(stat -c %s "$board/RECORDS.DAT")" = $((size - 23066)) ] && break
  sleep 0.1
done
[ "$(stat -c %s "$board/RECORDS.DAT")" = $((size - 23066)) ] || fail "Alt-D did not delete a record"
wait_for_marker 3 4

# Enter opens the record, F1 its first form ("Press Any Key To Continue..."
# in white on row 25, columns 27-54).
xdotool key --window "$window" Return
sleep 0.5
[ "$(python3 "$cells" "$window" white 27 25 28)" = 0 ] || fail "row 25 has white text before F1"
xdotool key --window "$window" F1
white=0
for _ in $(seq 30); do
  white="$(python3 "$cells" "$window" white 27 25 28)"
  [ "$white" -gt 0 ] && break
  sleep 0.1
done
[ "$white" -gt 0 ] || fail "F1 showed no form"

# Esc until the program ends: the form, the record, the list.
for _ in 1 2 3 4; do
  kill -0 "$run" 2>/dev/null || break
  xdotool key --window "$window" Escape
  sleep 1
done
wait "$run"
status=$?
run=""
[ "$status" = 0 ] || fail "exit status $status"
echo "PASS: window"
