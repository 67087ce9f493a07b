# Ctrl-Z in an interactive shell stops varnek: the shell has the terminal
# modes it had before varnek started, and `fg` brings the screen back as it
# was, with the keys working.
#   bash job_control.sh VARNEK MAKE_DEMO_BOARD
source "$(dirname "$0")/lib.sh"

varnek="$(realpath "$1")"
board="$E2E_TMP/board"
"$2" "$board" >/dev/null || e2e_fail "cannot make the demo board"

e2e_start "$board" bash --norc --noprofile -i
e2e_keys "PS1='$ '" Enter
e2e_keys "stty -g >$(printf '%q' "$E2E_TMP/before")" Enter
e2e_keys "$(printf '%q' "$varnek")" Enter
e2e_wait_text "Varnek by Dravon [QZR]" 20 || e2e_fail "the list did not come"
e2e_keys Down
sleep 0.3
# The screen, the marker's animation frames made one.
marked_screen() { e2e_screen | sed 's/[·◦○◯]/o/g'; }
marked_screen >"$E2E_TMP/screen"

e2e_keys C-z
e2e_wait_text "Stopped" 10 || e2e_fail "Ctrl-Z did not stop varnek"
e2e_keys "stty -g >$(printf '%q' "$E2E_TMP/during")" Enter
for ((i = 0; i < 50; i++)); do [ -s "$E2E_TMP/during" ] && break; sleep 0.1; done
cmp -s "$E2E_TMP/before" "$E2E_TMP/during" ||
  e2e_fail "the shell's modes after Ctrl-Z: $(cat "$E2E_TMP/during"), before: $(cat "$E2E_TMP/before")"

e2e_keys fg Enter
e2e_wait_text "Varnek by Dravon [QZR]" 10 || e2e_fail "fg did not bring the list back"
sleep 0.3
diff <(marked_screen) "$E2E_TMP/screen" >/dev/null || e2e_fail "the screen after fg differs from before Ctrl-Z"
e2e_keys End
e2e_wait_text "  45. " 10 || e2e_fail "keys do not work after fg"
e2e_keys Escape
sleep 0.5
e2e_keys "echo \"varnek ended: \$?\"" Enter
e2e_wait_text "varnek ended: 0" 10 || e2e_fail "varnek did not end with exit code 0 after fg"
e2e_keys "exit" Enter
e2e_wait_exit 10 || e2e_fail "the shell did not end"
echo "PASS: job_control"
