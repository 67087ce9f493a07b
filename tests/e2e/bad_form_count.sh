# A Maravind configuration whose form count is not a number ends the
# start-up with run-time error 106.
#   bash bad_form_count.sh VARNEK MAKE_DEMO_BOARD
source "$(dirname "$0")/lib.sh"

varnek="$(realpath "$1")"
board="$E2E_TMP/board"
"$2" "$board" >/dev/null || e2e_fail "make-demo-board failed"
cfg="$board/MARAVIND/MARAVIND.CFG"
sed -i '2s/.*/three\r/' "$cfg"

e2e_start "$board" "$varnek"
e2e_wait_exit 20 || e2e_fail "varnek did not end"
[ "$E2E_STATUS" = "106" ] || e2e_fail "exit code $E2E_STATUS, not 106"
e2e_screen | grep -qE '^Runtime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\.$' || e2e_fail "no run-time error report"
[ -e "$board/VARNEK.CNF" ] || e2e_fail "VARNEK.CNF was erased"
echo "PASS: bad_form_count"
