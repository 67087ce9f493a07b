# The list in a real terminal: the list screen, PgDn, PgUp, Home, End, Alt-D
# deletes exactly the current record from RECORDS.DAT, Esc ends with exit
# code 0 and a cleared screen.
#   bash list_browser.sh VARNEK MAKE_DEMO_BOARD
source "$(dirname "$0")/lib.sh"

varnek="$(realpath "$1")"
make_board="$(realpath "$2")"
board="$E2E_TMP/board"
"$make_board" "$board" >/dev/null || e2e_fail "cannot make the demo board"
record=23066
size="$(stat -c %s "$board/RECORDS.DAT")"
count=$((size / record))
head -c $((size - record)) "$board/RECORDS.DAT" >"$E2E_TMP/expected"

e2e_start "$board" "$varnek"
e2e_wait_text "Varnek by Dravon [QZR]" 20 || e2e_fail "the list screen did not come"
e2e_screen | sed -n 2p | grep -qF "#  Username                Security Level" || e2e_fail "no heading"
e2e_screen | sed -n 4p | grep -qF "   1. " || e2e_fail "record 1 is not on row 4"
e2e_screen | sed -n 4p | grep -qF -- "────── Help ──────" || e2e_fail "no help title"

# Paging: PgDn shows 21-40, PgUp 1-20 again, Home stays there.
e2e_keys NPage
e2e_wait_text "  21. " 10 || e2e_fail "PgDn did not show record 21"
e2e_screen | sed -n 4p | grep -qF "  21. " || e2e_fail "record 21 is not on row 4"
e2e_keys PPage
e2e_wait_text "   1. " 10 || e2e_fail "PgUp did not show record 1"
e2e_keys Home
sleep 0.3
e2e_screen | sed -n 4p | grep -qF "   1. " || e2e_fail "Home did not stay on page 1"

e2e_keys End
e2e_wait_text "$(printf '%3d. ' "$count")" 10 || e2e_fail "End did not show record $count"
e2e_keys M-d
for ((i = 0; i < 100; i++)); do
  [ "$(stat -c %s "$board/RECORDS.DAT" 2>/dev/null)" = $((size - record)) ] && break
  sleep 0.1
done
cmp -s "$board/RECORDS.DAT" "$E2E_TMP/expected" || e2e_fail "RECORDS.DAT did not lose exactly its last record"
[ -e "$board/\$\$TMP\$\$.VK" ] && e2e_fail "the temporary file was left behind"
e2e_wait_text "$(printf '%3d. ' $((count - 1)))" 10 || e2e_fail "record $((count - 1)) is not shown"
e2e_screen | grep -qF "$(printf '%3d. ' "$count")" && e2e_fail "the deleted record is still listed"

sleep 0.1
e2e_keys Escape
e2e_wait_exit 20 || e2e_fail "varnek did not end after Esc"
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit code $E2E_STATUS, not 0"
# The screen is cleared at the end; below it, what the run says of the trash.
[ "$(e2e_screen | sed 's/ *$//' | grep -v '^$')" = 'varnek: 1 deleted record is kept in VARNEK.DEL: "varnek trash" lists it' ] ||
  e2e_fail "the screen is not cleared at the end, or the trash is not said"
echo "PASS: list_browser"
