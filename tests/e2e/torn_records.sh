# A RECORDS.DAT that ends in part of a record: the loading stops with
# run-time error 100 and the report stays readable on the terminal.
#   bash torn_records.sh VARNEK MAKE_DEMO_BOARD
source "$(dirname "$0")/lib.sh"

varnek="$(realpath "$1")"
make_board="$(realpath "$2")"
board="$E2E_TMP/board"
"$make_board" "$board" >/dev/null || e2e_fail "cannot make the demo board"
record=23066
head -c $((3 * record + 1000)) "$board/RECORDS.DAT" >"$E2E_TMP/torn"
cp "$E2E_TMP/torn" "$board/RECORDS.DAT"

e2e_start "$board" "$varnek"
e2e_wait_exit 20 || e2e_fail "varnek did not stop"
[ "$E2E_STATUS" = "100" ] || e2e_fail "exit code $E2E_STATUS, not 100"
e2e_screen | grep -qE "Loading 133Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\." || e2e_fail "no run-time error report"
cmp -s "$board/RECORDS.DAT" "$E2E_TMP/torn" || e2e_fail "RECORDS.DAT was changed"
echo "PASS: torn_records"
