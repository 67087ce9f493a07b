# The command line in a real terminal: `varnek DIR` works in DIR from
# elsewhere; a bad option and a missing directory are refused on standard
# error with exit code 2, and a terminal that cannot place the cursor with
# exit code 1, each with the screen untouched.
#   bash command_line.sh VARNEK MAKE_DEMO_BOARD
source "$(dirname "$0")/lib.sh"

varnek="$(realpath "$1")"
board="$E2E_TMP/board"
"$2" "$board" >/dev/null || e2e_fail "cannot make the demo board"
mkdir -p "$E2E_TMP/elsewhere"

e2e_start "$E2E_TMP/elsewhere" "$varnek" "$board"
e2e_wait_text "Varnek by Dravon [QZR]" 20 || e2e_fail "varnek DIR did not show the list of DIR"
e2e_keys Escape
e2e_wait_exit 10 || e2e_fail "varnek did not end"
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit code $E2E_STATUS, not 0"
[ -z "$(ls -A "$E2E_TMP/elsewhere")" ] || e2e_fail "files were left where it was started"
e2e_cleanup_pane() { e2e_tmux kill-server >/dev/null 2>&1 || true; }

# Each refused command line: its arguments, environment, exit code and message.
refuse() {
  local code="$1" message="$2"; shift 2
  e2e_cleanup_pane
  e2e_start "$E2E_TMP/elsewhere" "$@"
  e2e_wait_exit 10 || e2e_fail "$* did not end"
  [ "$E2E_STATUS" = "$code" ] || e2e_fail "$*: exit code $E2E_STATUS, not $code"
  e2e_screen | sed -n 1p | grep -qF -- "$message" || e2e_fail "$*: no message \"$message\""
  local lines
  lines="$(e2e_screen | grep -c .)"
  [ "$lines" -le 2 ] || e2e_fail "$*: $lines lines on the screen"
}
refuse 2 "varnek: unrecognized option '--bogus'" "$varnek" --bogus
refuse 2 "varnek: cannot work in '$E2E_TMP/none': No such file or directory" "$varnek" "$E2E_TMP/none"
refuse 1 "varnek: the terminal type \"dumb\" cannot place the cursor" env TERM=dumb "$varnek" "$board"
echo "PASS: command_line"
