# Beside a live board, in a real terminal: while another program appends a
# record to RECORDS.DAT every few tenths of a second and a node holds the
# user file open and writes into it, the SysOp deletes records and changes a
# caller's level. Afterwards every record and every write of the other
# programs is on disk, and so are the SysOp's. A second run in the same
# directory meanwhile ends at once.
#   bash live_board.sh VARNEK MAKE_DEMO_BOARD
source "$(dirname "$0")/lib.sh"

varnek="$(realpath "$1")"
make_board="$(realpath "$2")"
board="$E2E_TMP/board"
"$make_board" "$board" >/dev/null || e2e_fail "cannot make the demo board"
command -v python3 >/dev/null || e2e_fail "python3 is not installed"

# The other programs: a questionnaire program appending records (each open,
# write, close) and a node holding PCB/USERS open for its whole session,
# writing the "last time on" field (offset 93) of callers not in RECORDS.DAT.
# When told to stop (its stop file appears) it checks the files; the names in
# the file "deleted" are the SysOp's deletions, gone on purpose.
cat >"$E2E_TMP/others.py" <<'EOF'
import os, sys, time
board, stop = sys.argv[1], sys.argv[2]
records, users = os.path.join(board, "RECORDS.DAT"), os.path.join(board, "PCB", "USERS")
def record(n):
    head = f"LIVE CALLER {n}".encode().ljust(25) + bytes([10])
    return head + bytes(23066 - len(head))
names = set()
with open(records, "rb") as f:
    while head := f.read(25):
        names.add(head)
        f.seek(23066 - 25, 1)
node = open(users, "r+b")
targets = [i for i in range(os.path.getsize(users) // 400)
           if (node.seek(i * 400), node.read(25))[1] not in names][:10]
appended, written, k = 0, {}, 0
while not os.path.exists(stop):
    appended += 1
    with open(records, "ab") as f:
        f.write(record(appended))
    i = targets[k % len(targets)]
    stamp = f"{k % 100000:05d}".encode()
    node.seek(i * 400 + 93)
    node.write(stamp)
    node.flush()
    written[i] = stamp
    k += 1
    time.sleep(0.15)
node.close()
data = open(records, "rb").read()
heads = [data[i:i + 25] for i in range(0, len(data), 23066)]
deleted = open(stop, "rb").read().decode().split("\n")
lost = [n for n in range(1, appended + 1)
        if heads.count(f"LIVE CALLER {n}".encode().ljust(25)) != (0 if f"LIVE CALLER {n}" in deleted else 1)]
with open(users, "rb") as f:
    for i, stamp in written.items():
        f.seek(i * 400 + 93)
        if f.read(5) != stamp:
            lost.append(f"user {i + 1}")
print(f"appended {appended}, wrote {k}, lost {lost}")
sys.exit(1 if lost or appended < 5 else 0)
EOF
python3 "$E2E_TMP/others.py" "$board" "$E2E_TMP/stop" >"$E2E_TMP/others.out" 2>&1 &
others=$!
sleep 0.5

e2e_start "$board" "$varnek"
e2e_wait_text "Varnek by Dravon [QZR]" 20 || e2e_fail "the list screen did not come"

# A second run in the same board directory says so and ends with 0 (no
# terminal of its own is needed for that: script gives it one).
second="$(cd "$board" && timeout 10 script -qec "$(printf '%q' "$varnek")" /dev/null </dev/null 2>&1)"
echo "$second" | grep -qF "Varnek is already running in this directory." || e2e_fail "a second run did not stop"

first_before="$(e2e_screen | sed -n 4p)"
e2e_keys M-d
sleep 1
e2e_keys M-d
sleep 1
# The level of the caller now first in the list, written to both files while
# the node has the user file open.
e2e_keys Enter
e2e_wait_text "F1-F3 = View Maravinds" 10 || e2e_fail "Enter did not open the record screen"
e2e_keys S
sleep 0.2
e2e_keys 7 7 Enter
e2e_wait_text "  Level: 77 " 10 || e2e_fail "the level edit did not show 77"
sleep 0.1
e2e_keys Escape
e2e_wait_text "Varnek by Dravon [QZR]" 20 || e2e_fail "Esc did not bring the list back"
sleep 1
# End, and delete the last record: one the other program appended.
e2e_keys End
sleep 0.5
last="$(e2e_screen | grep -oE '[0-9]+\. LIVE CALLER [0-9]+' | tail -1 | sed 's/^[0-9]*\. //')"
[ -n "$last" ] || e2e_fail "End does not show an appended record"
e2e_keys M-d
sleep 1
e2e_keys Escape
e2e_wait_exit 20 || e2e_fail "varnek did not end after Esc"
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit code $E2E_STATUS, not 0"

echo "$last" >"$E2E_TMP/stop"
wait "$others"
status=$?
cat "$E2E_TMP/others.out"
[ "$status" = "0" ] || e2e_fail "the other programs lost data: $(cat "$E2E_TMP/others.out")"
# The SysOp's change is in both files too: the caller of record 1.
python3 - "$board" <<'EOF' || e2e_fail "the level change is not in both files"
import sys
board = sys.argv[1]
users = open(f"{board}/PCB/USERS", "rb").read()
records = open(f"{board}/RECORDS.DAT", "rb").read()
name = records[:25]
user = [users[i:i + 400] for i in range(0, len(users), 400) if users[i:i + 25] == name]
form = [records[i:i + 26] for i in range(0, len(records), 23066) if records[i:i + 25] == name]
assert user and form, "caller missing"
assert all(b"Via Varnek by Dravon" in u for u in user), "no stamp"
assert all(f[25] == 77 for f in form), "level not 77 in RECORDS.DAT"
EOF
ls "$board" | grep -q 'VK$' && e2e_fail "a temporary file was left behind"
echo "PASS: live_board"
