#!/usr/bin/env bash
# varnek.exe under wine, in a real terminal (tmux, 80x25) on the demo board
# of 45 records: the same list as the Linux program shows, PgDn, Enter, F1,
# a changed security level written to both files, Alt-D deleting the marked
# record, and Esc ending with exit code 0; at 80x24 the size notice. (Wine's
# console in tmux does not decode Home and End: those keys are tested as
# console events instead.)
# Before it, varnek.exe export gives the same bytes as the Linux program's.
#   bash varnek_exe.sh VARNEK_EXE LINUX_VARNEK MAKE_DEMO_BOARD WINE_PREFIX
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/wine_env.sh" "$4"
wine_ready

exe="$(realpath "$1")"
linux="$(realpath "$2")"
make_board="$(realpath "$3")"
board="$E2E_TMP/board"
"$make_board" "$board" >/dev/null || e2e_fail "cannot make the demo board"
cp -r "$board" "$E2E_TMP/linux-board"

# The list as the Linux program shows it, with the glyphs of code page 437
# that the Windows console draws too (the Linux console's set). The marker's
# frames pulse: they are left out of the comparison.
without_marker() { LC_ALL=C.UTF-8 sed -E '4s/[·∙•○]/*/g'; }
e2e_start "$E2E_TMP/linux-board" env TERM=linux "$linux"
e2e_wait_text "Varnek by Dravon [QZR]" 20 || e2e_fail "the Linux program's list did not come"
linux_list="$(e2e_screen | without_marker)"
e2e_keys Escape
e2e_wait_exit 20 || e2e_fail "the Linux program did not end"
e2e_tmux kill-server >/dev/null 2>&1
rm -f "$E2E_TMP/status"

# The export, on the batch host: the same bytes as the Linux program's.
"$linux" export --format json "$board" >"$E2E_TMP/linux.json" 2>/dev/null || e2e_fail "the Linux export failed"
(cd "$board" && wine "$exe" export --format json . >"$E2E_TMP/windows.json" 2>"$E2E_TMP/windows.err") ||
  e2e_fail "varnek.exe export failed: $(cat "$E2E_TMP/windows.err")"
cmp -s "$E2E_TMP/linux.json" "$E2E_TMP/windows.json" || e2e_fail "varnek.exe export differs from the Linux program's"

records="$board/RECORDS.DAT"
users="$board/PCB/USERS"
size() { stat -c %s "$1"; }
[ "$(size "$records")" = "$((45 * 23066))" ] || e2e_fail "the board has not 45 records"

e2e_start "$board" env WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="$WINEDLLOVERRIDES" wine "$exe"
e2e_wait_text "Varnek by Dravon [QZR]" 60 || e2e_fail "varnek.exe's list did not come"
sleep 0.5
windows_list="$(e2e_screen | without_marker)"
[ "$windows_list" = "$linux_list" ] ||
  e2e_fail "the list differs from the Linux program's: $(diff <(echo "$linux_list") <(echo "$windows_list"))"

e2e_keys PageDown
e2e_wait_text " 21. THOMAS RODRIGUEZ" 10 || e2e_fail "PgDn did not show the second page"
e2e_wait_text " 40. " 10 || e2e_fail "the second page does not end with record 40"
e2e_keys Enter
e2e_wait_text "F1-F3 = View Maravinds" 10 || e2e_fail "Enter did not open the record"
e2e_screen | sed -n 2p | grep -qF "  Name: THOMAS RODRIGUEZ" || e2e_fail "the record is not the marked one"
e2e_keys F1
e2e_wait_text "Press Any Key To Continue..." 10 || e2e_fail "F1 did not show the completed form"
e2e_screen | grep -qF "NEW CALLER QUESTIONNAIRE" || e2e_fail "the form's template is not shown"
e2e_keys Space
e2e_wait_text "F1-F3 = View Maravinds" 10 || e2e_fail "a key did not end the form"

e2e_keys S
sleep 0.3
e2e_keys 2 0 Enter
e2e_wait_text "  Level: 20 " 10 || e2e_fail "the level edit did not show 20"
sleep 0.2
e2e_keys Escape
e2e_wait_text "Varnek by Dravon [QZR]" 20 || e2e_fail "Esc did not bring the list back"
e2e_wait_text " 21. THOMAS RODRIGUEZ$(printf "%14s" "")20 " 10 || e2e_fail "the list does not show the new level"
[ "$(od -An -tu1 -j $((20 * 23066 + 25)) -N1 "$records" | tr -d ' ')" = "20" ] ||
  e2e_fail "RECORDS.DAT does not hold level 20"
grep -qF 'Via Varnek by Dravon [QZR]' "$users" || e2e_fail "the user record was not written"
[ -e "$board/\$\$TEMP\$\$.VK" ] && e2e_fail "the temporary file was left behind"

e2e_keys M-d
e2e_wait_text " 21. LISA LEWIS" 30 || e2e_fail "Alt-D did not delete the marked record"
[ "$(size "$records")" = "$((44 * 23066))" ] || e2e_fail "RECORDS.DAT does not hold 44 records"
grep -qF "THOMAS RODRIGUEZ" "$records" && e2e_fail "the deleted record is still in RECORDS.DAT"
[ -e "$board/\$\$TMP\$\$.VK" ] && e2e_fail "the deletion's copy was left behind"

sleep 0.2
e2e_keys Escape
e2e_wait_exit 30 || e2e_fail "varnek.exe did not end after Esc"
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit code $E2E_STATUS, not 0"
ls "$board" | grep -qi "varnek-old\|varnek-stage" && e2e_fail "a replaced file was left beside the board's"

# In a terminal of 24 rows the console cannot be made 80x25 (wine's console
# takes the terminal's size): the size notice, no key acts behind it, and
# Ctrl-C still ends the run, with nothing written.
e2e_tmux kill-server >/dev/null 2>&1
before="$(md5sum "$records" "$users")"
e2e_tmux new-session -d -s small -x 80 -y 24 -e LANG=C.UTF-8 \
  "cd $(printf '%q' "$board") && WINEPREFIX=$(printf '%q' "$WINEPREFIX") WINEDEBUG=-all wine $(printf '%q' "$exe"); echo \$? >$(printf '%q' "$E2E_TMP/small-status"); sleep 60" ||
  e2e_fail "cannot start tmux at 80x24"
small_screen() { e2e_tmux capture-pane -p -t small; }
for ((i = 0; i < 600; i++)); do small_screen | grep -qF "needs a console window of at least 80 columns and 25 rows" && break; sleep 0.1; done
small_screen | grep -qF "This one has" || e2e_fail "no size notice at 80x24: $(small_screen)"
e2e_tmux send-keys -t small M-d Enter Escape
sleep 1
[ -s "$E2E_TMP/small-status" ] && e2e_fail "a key behind the size notice ended the run"
e2e_tmux send-keys -t small C-c
for ((i = 0; i < 300; i++)); do [ -s "$E2E_TMP/small-status" ] && break; sleep 0.1; done
[ "$(cat "$E2E_TMP/small-status" 2>/dev/null)" = "255" ] || e2e_fail "Ctrl-C behind the notice did not end the run with 255"
[ "$(md5sum "$records" "$users")" = "$before" ] || e2e_fail "the files changed behind the size notice"
echo "PASS: varnek.exe under wine"
