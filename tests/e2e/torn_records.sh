# A RECORDS.DAT that ends in part of a record: the loading stops with
# run-time error 100, the report stays readable on the terminal, and once
# the terminal is back standard error says which file, after which record,
# and what can be done.
#   bash torn_records.sh VARNEK MAKE_DEMO_BOARD
source "$(dirname "$0")/lib.sh"

varnek="$(realpath "$1")"
make_board="$(realpath "$2")"
board="$E2E_TMP/board"
"$make_board" "$board" >/dev/null || e2e_fail "cannot make the demo board"
record=23066
head -c $((3 * record + 1000)) "$board/RECORDS.DAT" >"$E2E_TMP/torn"
cp "$E2E_TMP/torn" "$board/RECORDS.DAT"

e2e_start "$board" bash -c 'exec "$0" 2>"$1"' "$varnek" "$E2E_TMP/err"
e2e_wait_exit 20 || e2e_fail "varnek did not stop"
[ "$E2E_STATUS" = "100" ] || e2e_fail "exit code $E2E_STATUS, not 100"
report="$(e2e_screen | grep -oE "Loading 133Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\.")" ||
  e2e_fail "no run-time error report"
place="${report#*at }"
place="${place%.}"
expected="varnek: run-time error 100 at $place: RECORDS.DAT ($board/RECORDS.DAT) ends in a partial record (1000 of 23066 bytes) after record 3: another program may still be writing it
varnek: start Varnek again once the record is whole (\`varnek export\` reads the whole records before it)"
[ "$(cat "$E2E_TMP/err")" = "$expected" ] || e2e_fail "standard error said: $(cat "$E2E_TMP/err")"
"$varnek" --where "$place" | grep -qE '^src/records/form_record\.cpp:[0-9]+$' || e2e_fail "--where $place does not name the loading"
cmp -s "$board/RECORDS.DAT" "$E2E_TMP/torn" || e2e_fail "RECORDS.DAT was changed"
echo "PASS: torn_records"
