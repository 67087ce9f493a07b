# Alt-D in xterm as it comes (Alt sends one eight-bit character): Varnek asks
# xterm to send ESC and the key while it runs, so Alt-D deletes the marked
# record; once Varnek has ended, xterm sends Alt as before.
#   bash xterm_alt_d.sh VARNEK MAKE_DEMO_BOARD
# Runs on an X server of its own without a screen (Xvfb), keys typed with
# xdotool; xterm's log of what it was sent tells when the list is up.
set -u
varnek="$(realpath "$1")"
make_board="$(realpath "$2")"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/varnek-xterm.XXXXXX")"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Waits up to $1 tenths of a second for the command after it to succeed.
until_true() {
  local tenths="$1" i
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

for tool in Xvfb xterm xdotool; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (tools/ensure-deps.sh xterm)"
done
"$make_board" "$tmp/board" >/dev/null || fail "cannot make the demo board"
record=23066
size="$(stat -c %s "$tmp/board/RECORDS.DAT")"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
until_true 100 test -s "$tmp/display" || fail "the X server did not start: $(cat "$tmp/xvfb.log")"
export DISPLAY=":$(cat "$tmp/display")"

cat >"$tmp/inside.sh" <<INSIDE
cd "$tmp/board" || exit
"$varnek"
echo \$? >"$tmp/status"
stty raw -echo
touch "$tmp/ready"
head -c 2 | od -An -tx1 | tr -d ' \n' >"$tmp/bytes"
INSIDE
# No resources of the user's: HOME is the scratch directory.
HOME="$tmp" LANG=C.UTF-8 LC_ALL=C.UTF-8 xterm -l -lf "$tmp/xterm.log" -geometry 80x25+0+0 -e sh "$tmp/inside.sh" &
pids+=($!)
until_true 200 grep -qF "Varnek by Dravon" "$tmp/xterm.log" 2>/dev/null || fail "the list did not come up"
window="$(xdotool search --sync --onlyvisible --class xterm | head -1)"
xdotool mousemove --window "$window" 20 20  # no window manager: the focus follows the pointer
sleep 0.3

deleted_one() { [ "$(stat -c %s "$tmp/board/RECORDS.DAT")" = $((size - record)) ]; }
xdotool key alt+d
until_true 100 deleted_one ||
  fail "Alt-D did not delete a record (RECORDS.DAT is $(stat -c %s "$tmp/board/RECORDS.DAT") bytes)"
sleep 0.3
xdotool key Escape
until_true 100 test -s "$tmp/status" || fail "Varnek did not end after Esc"
[ "$(cat "$tmp/status")" = 0 ] || fail "exit code $(cat "$tmp/status")"

until_true 100 test -e "$tmp/ready" || fail "the shell after Varnek did not start"
sleep 0.2
xdotool key alt+d
until_true 100 test -s "$tmp/bytes" || fail "no key reached the shell after Varnek"
[ "$(cat "$tmp/bytes")" = "c3a4" ] || fail "after Varnek, Alt-d sends $(cat "$tmp/bytes"), not xterm's own c3a4"
echo "PASS: xterm_alt_d"
