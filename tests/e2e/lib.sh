# End-to-end harness: runs a command in a real terminal, a pane of exactly
# 80x25 on a private tmux server, and reads back what the pane shows.
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_start DIR COMMAND...   run COMMAND in DIR in the pane
#   e2e_keys KEY...            tmux send-keys (Escape, Enter, Down, "text", ...)
#   e2e_wait_text TEXT [SECS]  until TEXT is on the pane
#   e2e_wait_exit [SECS]       until the command ended; E2E_STATUS is its exit code
#                              (128 + the signal when a signal ended it)
#   e2e_screen                 prints the pane's 25 rows
#   e2e_fail MESSAGE           prints the message and the pane, and exits 1
#
# Send Escape on its own and pause briefly (more than 25 ms) before the next
# key: ESC followed at once by a key is that key with Alt, as from a terminal.

set -u

E2E_SOCKET="varnek-e2e-$$-$RANDOM"
E2E_TARGET="e2e:run"
E2E_STATUS=""
E2E_TMP="$(mktemp -d "${TMPDIR:-/tmp}/varnek-e2e.XXXXXX")"

e2e_tmux() { tmux -u -L "$E2E_SOCKET" -f /dev/null "$@"; }

e2e_cleanup() {
  e2e_tmux kill-server >/dev/null 2>&1 || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$E2E_SOCKET"
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT
trap 'exit 130' INT TERM HUP

command -v tmux >/dev/null 2>&1 || { echo "e2e: tmux is not installed" >&2; exit 1; }

e2e_term() {
  local t
  for t in tmux-256color screen-256color screen; do
    if infocmp "$t" >/dev/null 2>&1; then echo "$t"; return; fi
  done
  echo screen
}

# Starts COMMAND (with its arguments) in DIR, in a fresh 80x25 pane that
# stays on screen after the command ends.
e2e_start() {
  local dir="$1"; shift
  local script="$E2E_TMP/run.sh" q="" a
  for a in "$@"; do q+=" $(printf '%q' "$a")"; done
  # The exit code goes to a file: tmux does not always keep a dead pane's.
  printf 'cd %q || { echo 97 >%q; exit; }\n%s\necho $? >%q\n' "$dir" "$E2E_TMP/status" "${q# }" "$E2E_TMP/status" >"$script"
  # A holder session first, so that the options are in force before the
  # command's pane exists; an empty remain-on-exit message keeps the pane's
  # last screen exactly as the command left it.
  # The holder also ends the server after ten minutes, should this script
  # be killed before its cleanup runs.
  local holder="sleep 600; tmux -L $(printf '%q' "$E2E_SOCKET") kill-server"
  e2e_tmux new-session -d -s e2e -n hold -x 80 -y 25 "$holder" \; \
    set-option -g status off \; \
    set-option -g default-terminal "$(e2e_term)" \; \
    set-option -g remain-on-exit on \; \
    set-option -g remain-on-exit-format "" \; \
    set-option -g history-limit 0 ||
    { echo "e2e: cannot start tmux" >&2; exit 1; }
  e2e_tmux new-window -d -t e2e -n run -e LANG=C.UTF-8 -e LC_ALL= "bash $(printf '%q' "$script")" ||
    { echo "e2e: cannot start the command" >&2; exit 1; }
  local size
  size="$(e2e_tmux display-message -p -t "$E2E_TARGET" '#{pane_width}x#{pane_height}')"
  [ "$size" = "80x25" ] || e2e_fail "the pane is $size, not 80x25"
}

e2e_keys() { e2e_tmux send-keys -t "$E2E_TARGET" "$@"; }

e2e_screen() { e2e_tmux capture-pane -p -t "$E2E_TARGET" -S 0 -E 24; }


e2e_wait_text() {
  local text="$1" secs="${2:-10}" i
  for ((i = 0; i < secs * 10; i++)); do
    e2e_screen | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  return 1
}

e2e_wait_exit() {
  local secs="${1:-10}" i state
  for ((i = 0; i < secs * 10; i++)); do
    # Ended, and the pane dead: tmux has read all the command wrote.
    if [ -s "$E2E_TMP/status" ] &&
      [ "$(e2e_tmux display-message -p -t "$E2E_TARGET" '#{pane_dead}')" = "1" ]; then
      E2E_STATUS="$(cat "$E2E_TMP/status")"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

e2e_fail() {
  echo "FAIL: $*" >&2
  echo "---- pane ----" >&2
  e2e_screen >&2 || true
  echo "--------------" >&2
  exit 1
}
