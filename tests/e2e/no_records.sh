# In a directory without RECORDS.DAT the program says so and ends with exit
# code 0, and its message is still on the terminal afterwards.
#   bash no_records.sh VARNEK MAKE_DEMO_BOARD
source "$(dirname "$0")/lib.sh"

varnek="$(realpath "$1")"
board="$E2E_TMP/board"
mkdir -p "$board"

e2e_start "$board" "$varnek"
e2e_wait_exit 20 || e2e_fail "varnek did not end"
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit code $E2E_STATUS, not 0"
e2e_screen | grep -qxF "No records found!" || e2e_fail "\"No records found!\" is not on the screen"
[ -z "$(ls -A "$board")" ] || e2e_fail "files were left behind: $(ls -A "$board")"
echo "PASS: no_records"
