# The record view in a real terminal: Enter opens the record screen with the
# caller's details, F1 shows a completed form with its answers and the key
# wait, Esc abandons a city entry, S changes the level, Esc writes both files
# with the stamp, and the list shows the new level at once.
#   bash record_view.sh VARNEK MAKE_DEMO_BOARD
source "$(dirname "$0")/lib.sh"

varnek="$(realpath "$1")"
make_board="$(realpath "$2")"
board="$E2E_TMP/board"
"$make_board" "$board" >/dev/null || e2e_fail "cannot make the demo board"
users="$board/PCB/USERS"
[ "$(grep -c 'Via Varnek by Dravon' "$users")" = "0" ] || e2e_fail "the board is already stamped"

e2e_start "$board" "$varnek"
e2e_wait_text "Varnek by Dravon [QZR]" 20 || e2e_fail "the list screen did not come"
e2e_keys Enter
e2e_wait_text "F1-F3 = View Maravinds" 10 || e2e_fail "Enter did not open the record screen"
row() { e2e_screen | sed -n "${1}p"; }
row 2 | grep -qF "  Name: JOHN SMITH" || e2e_fail "no caller name on row 2"
row 3 | grep -qF "  City: BOSTON, MA" || e2e_fail "no city on row 3"
row 4 | grep -qE "^  Level: [0-9]+ " || e2e_fail "no level on row 4"

e2e_keys F1
e2e_wait_text "Press Any Key To Continue..." 10 || e2e_fail "F1 did not show the form"
e2e_screen | grep -qF "NEW CALLER QUESTIONNAIRE" || e2e_fail "the form's template is not shown"
e2e_screen | grep -qF "*" && e2e_fail "a mark of the template is shown"
e2e_keys Space
e2e_wait_text "F1-F3 = View Maravinds" 10 || e2e_fail "a key did not end the form"

# Form 2's template is ANSI art: its colours and cursor moves act, none of
# its sequences shows as text.
row 6 | grep -qF "Forms Completed: 1 2 " || e2e_fail "forms 1 and 2 are not listed as completed"
e2e_keys F2
e2e_wait_text "BOARD FEEDBACK" 10 || e2e_fail "F2 did not show the ANSI form"
e2e_wait_text "Press Any Key To Continue..." 10 || e2e_fail "no key wait under the ANSI form"
e2e_screen | grep -qF "[0m" && e2e_fail "an ANSI sequence shows as text"
e2e_screen | sed -n 19p | grep -qF "    Thanks for your feedback!" || e2e_fail "the cursor sequences did not place the text"
e2e_keys Space
e2e_wait_text "F1-F3 = View Maravinds" 10 || e2e_fail "a key did not end the ANSI form"

# Esc abandons an entry and the record screen stays; a cursor key enters
# nothing.
e2e_keys C
sleep 0.2
e2e_keys X
e2e_wait_text "  City: BOSTON, MAX " 10 || e2e_fail "the city entry did not show X"
e2e_keys Left
sleep 0.3
row 3 | grep -qF "  City: BOSTON, MAX " || e2e_fail "Left entered a character"
e2e_keys Escape
e2e_wait_text "  City: BOSTON, MA$(printf "%18s" "")Data Phone:" 10 || e2e_fail "Esc did not put the city back"

e2e_keys S
sleep 0.2
e2e_keys 2 0 Enter
e2e_wait_text "  Level: 20 " 10 || e2e_fail "the level edit did not show 20"
sleep 0.1
e2e_keys Escape
e2e_wait_text "Varnek by Dravon [QZR]" 20 || e2e_fail "Esc did not bring the list back"
e2e_wait_text "1. JOHN SMITH$(printf "%20s" "")20 " 10 || e2e_fail "the list does not show the new level"
# JOHN SMITH has two records in the user file: both are replaced.
[ "$(grep -c 'Via Varnek by Dravon \[QZR\]' "$users")" = "2" ] || e2e_fail "the user records are not stamped"
[ "$(od -An -tu1 -j25 -N1 "$board/RECORDS.DAT" | tr -d ' ')" = "20" ] || e2e_fail "RECORDS.DAT does not hold level 20"
grep -aqF 'BOSTON, MAX' "$users" && e2e_fail "the city abandoned with Esc was written"
[ -e "$board/\$\$TEMP\$\$.VK" ] && e2e_fail "the temporary file was left behind"

# Record 6's caller has no user record with the same name: the message
# shows for 800 ms, then the list is back, nothing written.
records_before="$(md5sum <"$board/RECORDS.DAT")"
e2e_keys Down Down Down Down Down
e2e_wait_text "$(printf '%3d. ' 6)KAREN O'NEIL" 10 || e2e_fail "record 6 is not KAREN O'NEIL"
sleep 0.3
e2e_keys Enter
e2e_wait_text "Corresponding record in Pcboard userfile not found!" 5 || e2e_fail "no message for a caller without a user record"
e2e_wait_text "Varnek by Dravon [QZR]" 5 || e2e_fail "the list did not come back after the message"
[ "$(md5sum <"$board/RECORDS.DAT")" = "$records_before" ] || e2e_fail "RECORDS.DAT changed"

sleep 0.1
e2e_keys Escape
e2e_wait_exit 20 || e2e_fail "varnek did not end after Esc"
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit code $E2E_STATUS, not 0"
echo "PASS: record_view"
