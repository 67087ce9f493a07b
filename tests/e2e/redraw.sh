# Ctrl-L in a real terminal, after another program wrote to it (a message to
# the terminal, as `wall` and `write` send): the screen is drawn anew and reads
# exactly as before the message, in the list, during a form's "Press Any Key"
# (which goes on waiting), in a line entry (nothing typed into it) and at the
# first-run questions. The size notice, at 80x24, shows nothing but itself,
# and back at 80x25 the screen is exactly as before.
#   bash redraw.sh VARNEK MAKE_DEMO_BOARD
source "$(dirname "$0")/lib.sh"

varnek="$(realpath "$1")"
make_board="$(realpath "$2")"
board="$E2E_TMP/board"
"$make_board" "$board" >/dev/null || e2e_fail "cannot make the demo board"

# The pane, the marker's animation frames made one.
shown() { e2e_screen | sed 's/[·◦○◯]/o/g'; }
# Where the cursor shows, or "hidden".
cursor() { e2e_tmux display-message -p -t "$E2E_TARGET" '#{?cursor_flag,#{cursor_x}:#{cursor_y},hidden}'; }

# Another program writes to the pane's terminal, as `wall` does.
foreign_write() {
  local tty
  tty="$(e2e_tmux display-message -p -t "$E2E_TARGET" '#{pane_tty}')"
  printf '\r\n\r\nBroadcast message from root@board (pts/3):\r\n\r\nThe board goes down in 5 minutes!\r\n' >"$tty"
  e2e_wait_text "The board goes down in 5 minutes!" 5 || e2e_fail "the message did not reach the terminal"
}

# Until the pane (through FILTER) reads as FILE; false after 5 s.
wait_for_screen() {
  local file="$1" filter="${2:-cat}" i
  for ((i = 0; i < 50; i++)); do
    shown | $filter | cmp -s - "$file" && return 0
    sleep 0.1
  done
  return 1
}

# A message, then Ctrl-L: the pane reads as FILE again, the cursor as it was.
redraw_after_message() {
  local file="$1" filter="${2:-cat}" where
  where="$(cursor)"
  foreign_write
  e2e_keys C-l
  wait_for_screen "$file" "$filter" ||
    e2e_fail "after Ctrl-L the screen is not as before the message: $(diff <(shown | $filter) "$file")"
  [ "$(cursor)" = "$where" ] || e2e_fail "after Ctrl-L the cursor is at $(cursor), not at $where"
}

e2e_start "$board" "$varnek"
e2e_wait_text "Varnek by Dravon [QZR]" 20 || e2e_fail "the list screen did not come"
sleep 0.3
shown >"$E2E_TMP/list"

# The list.
redraw_after_message "$E2E_TMP/list"

# The size notice, and the list back whole.
{
  echo "Varnek needs a terminal of at least 80 columns and 25 rows. This one has 80"
  echo "columns and 24 rows. Please make the window larger."
  for ((i = 0; i < 22; i++)); do echo; done
} >"$E2E_TMP/notice"
e2e_tmux resize-window -t "$E2E_TARGET" -x 80 -y 24
wait_for_screen "$E2E_TMP/notice" ||
  e2e_fail "at 80x24 the screen is not the notice alone: $(diff <(shown) "$E2E_TMP/notice")"
e2e_tmux resize-window -t "$E2E_TARGET" -x 80 -y 25
wait_for_screen "$E2E_TMP/list" ||
  e2e_fail "back at 80x25 the list is not as before the notice: $(diff <(shown) "$E2E_TMP/list")"

# A form's key wait, its moving dash left out: Ctrl-L does not end it.
no_dash() { sed '25s/─/ /g; 25s/ *$//'; }
e2e_keys Enter
e2e_wait_text "F1-F3 = View Maravinds" 10 || e2e_fail "Enter did not open the record screen"
e2e_keys F1
e2e_wait_text "Press Any Key To Continue..." 10 || e2e_fail "F1 did not show the form"
sleep 0.3
shown | no_dash >"$E2E_TMP/form"
redraw_after_message "$E2E_TMP/form" no_dash
sleep 0.5
shown | no_dash | cmp -s - "$E2E_TMP/form" || e2e_fail "Ctrl-L ended the key wait: $(diff <(shown | no_dash) "$E2E_TMP/form")"
e2e_keys Space
e2e_wait_text "F1-F3 = View Maravinds" 10 || e2e_fail "a key did not end the form"

# A line entry: Ctrl-L types nothing into it.
e2e_keys c
sleep 0.2
e2e_keys N E W
e2e_wait_text "City: BOSTON, MANEW" 10 || e2e_fail "the city entry does not show what was typed"
shown >"$E2E_TMP/entry"
redraw_after_message "$E2E_TMP/entry"
e2e_keys T O W N Enter
e2e_wait_text "City: BOSTON, MANEWTOWN " 10 || e2e_fail "the entry is not BOSTON, MANEWTOWN"
sleep 0.1
e2e_keys Escape
e2e_wait_text "Varnek by Dravon [QZR]" 20 || e2e_fail "Esc did not bring the list back"
grep -qF "BOSTON, MANEWTOWN" "$board/PCB/USERS" || e2e_fail "the user file does not hold the new city"
sleep 0.1
e2e_keys Escape
e2e_wait_exit 20 || e2e_fail "varnek did not end after Esc"
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit code $E2E_STATUS, not 0"
e2e_stop

# The first-run questions.
first="$E2E_TMP/first"
"$make_board" "$first" --no-cnf >/dev/null || e2e_fail "cannot make the demo board without VARNEK.CNF"
e2e_start "$first" "$varnek"
e2e_wait_text "to your Pcboard.Dat file:" 20 || e2e_fail "the first question did not come"
e2e_keys "PCB"
e2e_wait_text "> PCB" 10 || e2e_fail "the answer does not show what was typed"
shown >"$E2E_TMP/question"
redraw_after_message "$E2E_TMP/question"
e2e_keys '\PCBOARD.DAT' Enter
e2e_wait_text "> PCB\\PCBOARD.DAT" 10 || e2e_fail "the first answer is not PCB\\PCBOARD.DAT"
e2e_keys 'MARAVIND\MARAVIND.CFG' Enter
e2e_wait_text "Varnek by Dravon [QZR]" 20 || e2e_fail "the answers did not lead to the list"
sleep 0.1
e2e_keys Escape
e2e_wait_exit 20 || e2e_fail "varnek did not end after Esc"
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit code $E2E_STATUS, not 0"
echo "PASS: redraw"
