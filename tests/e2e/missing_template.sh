# A form template named by the Maravind configuration that does not exist
# stops the start-up with its message and exit code 0; VARNEK.CNF stays.
#   bash missing_template.sh VARNEK MAKE_DEMO_BOARD
source "$(dirname "$0")/lib.sh"

varnek="$(realpath "$1")"
board="$E2E_TMP/board"
"$2" "$board" >/dev/null || e2e_fail "make-demo-board failed"
rm "$board/MARAVIND/FORM3.TXT"
cnf_before="$(od -An -tx1 "$board/VARNEK.CNF")"

e2e_start "$board" "$varnek"
e2e_wait_exit 20 || e2e_fail "varnek did not end"
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit code $E2E_STATUS, not 0"
e2e_screen | grep -qxF "Maravind number 3 not found!" || e2e_fail "the message is not on the screen"
[ "$(od -An -tx1 "$board/VARNEK.CNF")" = "$cnf_before" ] || e2e_fail "VARNEK.CNF changed"
echo "PASS: missing_template"
