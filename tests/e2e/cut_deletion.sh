# A deletion in RECORDS.DAT itself, cut off by kill -9 at several moments of
# the move, is finished by the next start: the file then holds every record
# but the deleted one, each once, in order, byte for byte, and the journal
# is gone. Varnek runs as a SysOp of the board's group, so that it moves the
# records inside the board user's file; each moment starts from a fresh copy.
#   bash cut_deletion.sh VARNEK MAKE_DEMO_BOARD
source "$(dirname "$0")/lib.sh"

varnek="$(realpath "$1")"
make_board="$(realpath "$2")"
e2e_board_users cut_deletion
board="$E2E_TMP/board"
"$make_board" "$board" >/dev/null || e2e_fail "cannot make the demo board"
record=23066
count=3000
command -v python3 >/dev/null || e2e_fail "python3 is not installed"

# Record i: "CALLER i" with level i % 250 + 1 and its number all through the
# rest, so that a record moved by a byte, lost or copied twice shows.
python3 - "$E2E_TMP/records" "$count" <<'EOF' || e2e_fail "cannot write the records"
import sys
path, count = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as f:
    for i in range(1, count + 1):
        tag = f"<{i:05d}>".encode()
        head = f"CALLER {i:05d}".encode().ljust(25) + bytes([i % 250 + 1])
        f.write(head + (tag * (23040 // len(tag) + 1))[:23040])
EOF
tail -c +$((record + 1)) "$E2E_TMP/records" >"$E2E_TMP/expected"

# Waits for the moment, kills the process with SIGKILL, and says whether
# the journal was there just after.
cat >"$E2E_TMP/kill_at.py" <<'EOF'
import os, signal, sys, time
board, pid, moment, delay = sys.argv[1], int(sys.argv[2]), sys.argv[3], float(sys.argv[4])
journal, records = os.path.join(board, "VARNEK.JNL"), os.path.join(board, "RECORDS.DAT")
size = os.path.getsize(records)
def size_of(path):
    try:
        return os.path.getsize(path)
    except FileNotFoundError:
        return -1
# The journal is a header of 512 bytes and two slots, each of 64 bytes and
# a piece of 45 records; the first piece goes to the second slot. "header":
# the move is about to begin (or, some time after, under way); "piece": the
# first piece is whole in the journal, RECORDS.DAT about to be written;
# "shortened": every record is moved and the file is cut.
slot = 64 + 45 * 23066
reached = {"header": lambda: size_of(journal) >= 512,
           "piece": lambda: size_of(journal) >= 512 + 2 * slot,
           "shortened": lambda: size_of(records) < size}[moment]
end = time.monotonic() + 20
while not reached():
    if time.monotonic() > end:
        sys.exit("the deletion did not begin")
time.sleep(delay)
os.kill(pid, signal.SIGKILL)
print("journal" if os.path.exists(journal) else "no journal")
EOF

# Where FILE first parts from the expected records, and what it holds there.
differences() {
  python3 - "$1" "$E2E_TMP/expected" <<'EOF'
import sys
now, expected = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
R = 23066
def what(data, k):
    return repr(data[k * R:k * R + 12].decode(errors="replace")) if k * R < len(data) else "nothing"
k = next(k for k in range(max(len(now), len(expected)) // R + 1)
         if now[k * R:(k + 1) * R] != expected[k * R:(k + 1) * R])
print(f"{len(now) // R} records and {len(now) % R} bytes; record {k + 1} is {what(now, k)}, not {what(expected, k)}")
EOF
}

hits=0
# Each moment: what it is, and how long after it the kill comes.
for moment in "header 0" "piece 0" "header 0.03" "header 0.08" "header 0.15" "shortened 0"; do
  read -r what delay <<<"$moment"
  cp "$E2E_TMP/records" "$board/RECORDS.DAT"
  rm -f "$board/VARNEK.JNL"
  e2e_give_board "$board"

  e2e_start "$board" "${E2E_AS_SYSOP[@]}" "$varnek"
  e2e_wait_text "Varnek by Dravon [QZR]" 20 || e2e_fail "$moment: the list screen did not come"
  # The pane runs a shell, which runs setpriv, which became varnek.
  pid="$(ps -o pid= --ppid "$(e2e_tmux display-message -p -t "$E2E_TARGET" '#{pane_pid}')" | tr -d ' ')"
  [ "$(ps -o comm= -p "$pid")" = varnek ] || e2e_fail "$moment: no varnek process in the pane"
  python3 "$E2E_TMP/kill_at.py" "$board" "$pid" "$what" "$delay" >"$E2E_TMP/killed" 2>&1 &
  killer=$!
  sleep 0.2
  e2e_keys M-d
  wait "$killer" || e2e_fail "$moment: $(cat "$E2E_TMP/killed")"
  e2e_wait_exit 10 || e2e_fail "$moment: varnek did not end after kill -9"
  [ "$E2E_STATUS" = 137 ] || e2e_fail "$moment: exit code $E2E_STATUS, not 137 (SIGKILL)"
  echo "$moment: $(cat "$E2E_TMP/killed")"
  [ "$(cat "$E2E_TMP/killed")" = journal ] && hits=$((hits + 1))
  e2e_stop

  e2e_start "$board" "${E2E_AS_SYSOP[@]}" "$varnek"
  e2e_wait_text "Varnek by Dravon [QZR]" 20 || e2e_fail "$moment: the list did not come after the restart"
  cmp -s "$board/RECORDS.DAT" "$E2E_TMP/expected" ||
    e2e_fail "$moment: RECORDS.DAT is not the records but record 1: $(differences "$board/RECORDS.DAT")"
  [ -e "$board/VARNEK.JNL" ] && e2e_fail "$moment: the journal is left after the restart"
  [ "$(e2e_marked)" = "1 CALLER 00002" ] || e2e_fail "$moment: the list does not begin with CALLER 00002"
  sleep 0.1
  e2e_keys Escape
  e2e_wait_exit 20 || e2e_fail "$moment: varnek did not end after Esc"
  [ "$E2E_STATUS" = 0 ] || e2e_fail "$moment: exit code $E2E_STATUS, not 0"
  e2e_stop
done
[ "$hits" -ge 1 ] || e2e_fail "no kill came while the records were moving (the journal was never left)"
echo "PASS: cut_deletion ($hits of the kills cut the move)"
