# A PCBOARD.DAT typed with a directory that does not exist: the DOS layer's
# diagnostic line names it, the program pauses three seconds and ends with
# the run-time error report and exit code 255; VARNEK.CNF is not written.
#   bash pcboard_missing_dir.sh VARNEK MAKE_DEMO_BOARD
source "$(dirname "$0")/lib.sh"

varnek="$(realpath "$1")"
board="$E2E_TMP/board"
"$2" "$board" --no-cnf >/dev/null || e2e_fail "make-demo-board failed"

# Typed a few keys at a time, as a person types: the PC's keyboard buffer
# holds 15 keys.
type_slowly() {
  local text="$1" i
  for ((i = 0; i < ${#text}; i += 5)); do
    e2e_keys -l "${text:i:5}"
    sleep 0.1
  done
}

e2e_start "$board" "$varnek"
e2e_wait_text "Pcboard.Dat file:" 10 || e2e_fail "no first question"
type_slowly 'NOPE\PCBOARD.DAT'
e2e_keys Enter
e2e_wait_text "Maravind config file" 10 || e2e_fail "no second question"
type_slowly 'MARAVIND\MARAVIND.CFG'
e2e_keys Enter
line=' DOS error [DIR NOT FOUND] on file [NOPE\PCBOARD.DAT] during [OPEN]'
e2e_wait_text "$line" 10 || e2e_fail "no diagnostic line"
shown=$(date +%s%N)
e2e_wait_exit 20 || e2e_fail "varnek did not end"
ended=$(date +%s%N)
[ "$E2E_STATUS" = "255" ] || e2e_fail "exit code $E2E_STATUS, not 255"
e2e_screen | grep -qE '^Runtime error 255 at [0-9A-F]{4}:[0-9A-F]{4}\.$' || e2e_fail "no run-time error report"
pause_ms=$(( (ended - shown) / 1000000 ))
[ "$pause_ms" -ge 2500 ] || e2e_fail "the pause lasted only $pause_ms ms"
[ ! -e "$board/VARNEK.CNF" ] || e2e_fail "VARNEK.CNF was written"
echo "PASS: pcboard_missing_dir (pause ${pause_ms} ms)"
