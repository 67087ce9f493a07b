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
#   e2e_stop                   ends the pane and its command, so that e2e_start
#                              may start another
#   e2e_marked                 prints the number and name of the record the
#                              list's marker is on
#   e2e_reap PID...            ends these processes when the script ends
#
# A board as a real one runs (root only; others skip, exit 0):
#   e2e_board_users NAME       the board's user and a SysOp of its group
#                              ($E2E_BOARD, $E2E_SYSOP), made when missing and
#                              removed at the end
#   e2e_give_board DIR         DIR to the board's user: group-writable, setgid dirs
#   "${E2E_AS_BOARD[@]}" CMD... / "${E2E_AS_SYSOP[@]}" CMD...   CMD as that user
#                              (setpriv, which execs CMD: $! of CMD & is CMD's)
#
# Send Escape on its own and pause briefly (more than 25 ms) before the next
# key: ESC followed at once by a key is that key with Alt, as from a terminal.

set -u

E2E_SOCKET="varnek-e2e-$$-$RANDOM"
E2E_TARGET="e2e:run"
E2E_STATUS=""
E2E_TMP="$(mktemp -d "${TMPDIR:-/tmp}/varnek-e2e.XXXXXX")"
E2E_REAP=()
E2E_MADE_USERS=()   # users, groups and memberships to undo, in order
E2E_BOARD=varnek-board
E2E_SYSOP=varnek-sysop

e2e_tmux() { tmux -u -L "$E2E_SOCKET" -f /dev/null "$@"; }

e2e_cleanup() {
  e2e_tmux kill-server >/dev/null 2>&1 || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$E2E_SOCKET"
  local pid
  for pid in "${E2E_REAP[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${E2E_REAP[@]}"; do wait "$pid" 2>/dev/null; done
  e2e_remove_users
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

e2e_stop() {
  e2e_tmux kill-server >/dev/null 2>&1 || true
  rm -f "$E2E_TMP/status"
  E2E_STATUS=""
}

e2e_marked() {
  # The marker's glyph stands in column 3 of the marked record's row, the
  # name in the 25 columns after the record's number.
  e2e_screen | sed -n 4,23p | LC_ALL=C.UTF-8 sed -nE 's/^  [^ ] +([0-9]+)\. (.{25}).*$/\1 \2/p' | sed 's/ *$//' | head -1
}

e2e_reap() { E2E_REAP+=("$@"); }

# ---- The board's user and the SysOp's ---------------------------------------
# Other runs of these scripts (another checkout's) may use the same two users:
# a lock on the machine keeps each run's users its own while it runs.
E2E_USERS_LOCK=/run/lock/varnek-e2e-users
[ -d /run/lock ] || E2E_USERS_LOCK=/tmp/varnek-e2e-users.lock

e2e_board_users() {
  local name="$1"
  if [ "$(id -u)" != 0 ]; then
    echo "SKIP: $name: running as the board's user and the SysOp's needs root"
    exit 0
  fi
  local tool
  for tool in useradd userdel gpasswd setpriv flock; do
    command -v "$tool" >/dev/null || e2e_fail "$tool is not installed"
  done
  exec {E2E_USERS_FD}>>"$E2E_USERS_LOCK"
  flock -w 100 "$E2E_USERS_FD" || e2e_fail "another run held the board's users for 100 s"
  if ! id "$E2E_BOARD" >/dev/null 2>&1; then
    useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$E2E_BOARD" ||
      e2e_fail "cannot make the user $E2E_BOARD"
    E2E_MADE_USERS+=("user $E2E_BOARD")
  fi
  if ! id "$E2E_SYSOP" >/dev/null 2>&1; then
    useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
      --groups "$E2E_BOARD" "$E2E_SYSOP" || e2e_fail "cannot make the user $E2E_SYSOP"
    E2E_MADE_USERS=("user $E2E_SYSOP" "${E2E_MADE_USERS[@]}")
  elif ! id -nG "$E2E_SYSOP" | tr ' ' '\n' | grep -qxF "$E2E_BOARD"; then
    gpasswd -a "$E2E_SYSOP" "$E2E_BOARD" >/dev/null || e2e_fail "cannot add $E2E_SYSOP to $E2E_BOARD's group"
    E2E_MADE_USERS=("member $E2E_SYSOP" "${E2E_MADE_USERS[@]}")
  fi
  # The board lies under the script's own directory: the two users must reach it.
  chmod 0755 "$E2E_TMP"
}

e2e_remove_users() {
  local made i
  [ "${#E2E_MADE_USERS[@]}" = 0 ] && return
  # A user with a process left is not removed: the pane's command ends on
  # the hang-up of its terminal, the script's own processes are reaped.
  for ((i = 0; i < 50; i++)); do
    pgrep -u "$E2E_BOARD,$E2E_SYSOP" >/dev/null 2>&1 || break
    sleep 0.1
  done
  for made in "${E2E_MADE_USERS[@]}"; do
    case "$made" in
      "user "*) userdel "${made#user }" 2>/dev/null || echo "e2e: cannot remove the user ${made#user }" >&2 ;;
      "member "*) gpasswd -d "${made#member }" "$E2E_BOARD" >/dev/null 2>&1 ;;
    esac
  done
  # userdel leaves a user's group behind while another user is in it.
  for made in "${E2E_MADE_USERS[@]}"; do
    case "$made" in
      "user "*) getent group "${made#user }" >/dev/null && groupdel "${made#user }" 2>/dev/null ;;
    esac
  done
  E2E_MADE_USERS=()
}

e2e_give_board() {
  chown -R "$E2E_BOARD:$E2E_BOARD" "$1" &&
    chmod -R g+w "$1" &&
    find "$1" -type d -exec chmod g+s {} + ||
    e2e_fail "cannot give $1 to $E2E_BOARD"
}

E2E_AS_BOARD=(setpriv --reuid="$E2E_BOARD" --regid="$E2E_BOARD" --init-groups)
E2E_AS_SYSOP=(setpriv --reuid="$E2E_SYSOP" --regid="$E2E_SYSOP" --init-groups)
