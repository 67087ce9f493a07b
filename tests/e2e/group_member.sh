# Beside a live board as a real one runs: the board's programs run as the
# board's user, whose files they are (0664, in setgid directories of its
# group), and the SysOp runs Varnek as another user of that group. While
# three questionnaire programs append records (whole, in two parts 30 ms
# apart, and by a seek to the end and a write, as DOS programs do) and a node
# holds the user file open and writes the "last time on" field of several
# callers, the edited one among them, the SysOp deletes records 1 and 1,
# changes a caller's level and city, and deletes a record in the middle.
# Afterwards every appended record is in RECORDS.DAT once, in order, every
# node write and every change of the SysOp is on disk, the files still
# belong to the board's user, and no temporary file or journal is left.
#   bash group_member.sh VARNEK MAKE_DEMO_BOARD
source "$(dirname "$0")/lib.sh"

varnek="$(realpath "$1")"
make_board="$(realpath "$2")"
e2e_board_users group_member
# The board's user reaches no Python installed for root alone (pyenv).
python=/usr/bin/python3
[ -x "$python" ] || e2e_fail "$python is not installed (tools/ensure-deps.sh test)"
board="$E2E_TMP/board"
"$make_board" "$board" >/dev/null || e2e_fail "cannot make the demo board"
cp "$board/RECORDS.DAT" "$E2E_TMP/records.before"
cp "$board/PCB/USERS" "$E2E_TMP/users.before"
e2e_give_board "$board"
others="$E2E_TMP/others"
mkdir "$others" && chown "$E2E_BOARD:$E2E_BOARD" "$others"
owners() { stat -c '%n %U:%G %a inode %i' "$board/RECORDS.DAT" "$board/PCB/USERS"; }
owners_before="$(owners)"

# The board's programs. The questionnaire programs take turns through a
# lock of their own (on a multi-node board SHARE keeps them apart), so that
# no record lands inside another's two parts; each writes the names it
# appended, in the order of the file, to one log. The node writes the field
# of the edited caller once the file "edit" names it, and says so in
# "edit.done"; at the end it writes what it last wrote into each record.
cat >"$others/board.py" <<'EOF'
import fcntl, json, os, sys, time
role, board, others = sys.argv[1], sys.argv[2], sys.argv[3]
records, users = os.path.join(board, "RECORDS.DAT"), os.path.join(board, "PCB", "USERS")
stop = os.path.join(others, "stop")

def record(name):
    tag = f"<{name}>".encode()
    return name.encode().ljust(25) + bytes([10]) + (tag * (23040 // len(tag) + 1))[:23040]

def append_whole(data):
    with open(records, "ab") as f:
        f.write(data)

def append_in_parts(data):
    fd = os.open(records, os.O_WRONLY | os.O_APPEND)
    os.write(fd, data[:10000])
    time.sleep(0.03)
    os.write(fd, data[10000:])
    os.close(fd)

def seek_and_write(data):
    with open(records, "r+b") as f:
        f.seek(0, os.SEEK_END)
        f.write(data)

def questionnaire(write, label):
    n = 0
    with open(os.path.join(others, "turns"), "a") as turns:
        while not os.path.exists(stop):
            n += 1
            name = f"{label} {n}"
            fcntl.flock(turns, fcntl.LOCK_EX)
            write(record(name))
            with open(os.path.join(others, "appended"), "a") as log:
                log.write(name + "\n")
            fcntl.flock(turns, fcntl.LOCK_UN)
            time.sleep(0.1)

def node():
    fd = os.open(users, os.O_RDWR)
    count = os.fstat(fd).st_size // 400
    targets = list(range(1, count, 5))
    written, k, edited = {}, 0, False
    def write(i):
        nonlocal k
        stamp = f"{k % 100000:05d}"
        os.pwrite(fd, stamp.encode(), i * 400 + 93)
        written[i] = stamp
        k += 1
    while not os.path.exists(stop):
        if not edited and os.path.exists(os.path.join(others, "edit")):
            name = open(os.path.join(others, "edit"), "rb").read().rstrip(b"\n").ljust(25)
            mine = [i for i in range(count) if os.pread(fd, 25, i * 400) == name]
            for i in mine:
                write(i)
            targets = [i for i in targets if i not in mine]
            with open(os.path.join(others, "edit.done"), "w") as done:
                json.dump(mine, done)
            edited = True
        write(targets[k % len(targets)])
        time.sleep(0.05)
    os.close(fd)
    with open(os.path.join(others, "written"), "w") as f:
        json.dump(written, f)

roles = {"whole": lambda: questionnaire(append_whole, "WHOLE"),
         "parts": lambda: questionnaire(append_in_parts, "PARTS"),
         "seek": lambda: questionnaire(seek_and_write, "SEEK"),
         "node": node}
roles[role]()
EOF
pids=()
for role in node whole parts seek; do
  "${E2E_AS_BOARD[@]}" "$python" "$others/board.py" "$role" "$board" "$others" 2>"$others/$role.err" &
  e2e_reap $!
  pids+=($!)
done
sleep 0.3

# The name of record N of the board as it was made. The program's own font
# takes some codes beyond ASCII for its glyphs: each such character is "?"
# here and on the screen alike.
name_before() {
  python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); n = int(sys.argv[2])
print("".join(chr(c) if c < 128 else "?" for c in d[(n - 1) * 23066:(n - 1) * 23066 + 25]).rstrip())' \
    "$E2E_TMP/records.before" "$1"
}
wait_marked() {  # NUMBER NAME: until the marker is on that record
  local i
  for ((i = 0; i < 100; i++)); do
    [ "$(e2e_marked | LC_ALL=C.UTF-8 sed 's/[^ -~]/?/g')" = "$1 $2" ] && return 0
    sleep 0.1
  done
  return 1
}

e2e_start "$board" "${E2E_AS_SYSOP[@]}" "$varnek"
e2e_wait_text "Varnek by Dravon [QZR]" 20 || e2e_fail "the list screen did not come"
wait_marked 1 "$(name_before 1)" || e2e_fail "the list does not begin with $(name_before 1)"
e2e_keys M-d
wait_marked 1 "$(name_before 2)" || e2e_fail "Alt-D did not delete record 1"
e2e_keys M-d
wait_marked 1 "$(name_before 3)" || e2e_fail "the second Alt-D did not delete record 1"

# The caller now second, as the record screen has it; the node writes its
# field while the screen is open, after the screen read the record.
edited="$(name_before 4)"
e2e_keys Down
wait_marked 2 "$edited" || e2e_fail "Down did not mark $edited"
e2e_keys Enter
e2e_wait_text "F1-F3 = View Maravinds" 10 || e2e_fail "Enter did not open the record screen"
e2e_screen | sed -n 2p | grep -qF "  Name: $edited " || e2e_fail "the record screen is not $edited's"
e2e_keys S
sleep 0.2
e2e_keys 7 7 Enter
e2e_wait_text "  Level: 77 " 10 || e2e_fail "the level edit did not show 77"
city="NEW CITY, NB"
e2e_keys C
sleep 0.2
for ((i = 0; i < 24; i++)); do e2e_keys BSpace; done
e2e_keys "$city" Enter
e2e_wait_text "  City: $city " 10 || e2e_fail "the city edit did not show $city"
echo "$edited" >"$others/edit.tmp" && mv "$others/edit.tmp" "$others/edit"
for ((i = 0; i < 50; i++)); do [ -s "$others/edit.done" ] && break; sleep 0.1; done
[ -s "$others/edit.done" ] || e2e_fail "the node did not write $edited's record"
[ "$(cat "$others/edit.done")" != "[]" ] || e2e_fail "the node found no user record of $edited"
sleep 0.1
e2e_keys Escape
e2e_wait_text "Varnek by Dravon [QZR]" 20 || e2e_fail "Esc did not bring the list back"
wait_marked 2 "$edited" || e2e_fail "the list did not come back on $edited"
e2e_screen | LC_ALL=C.UTF-8 grep -qE "^  [^ ] +2\. $edited +77 " || e2e_fail "the list does not show level 77 for $edited"

# A record in the middle: record 10 of the list, 12 of the board as made.
e2e_keys Down Down Down Down Down Down Down Down
wait_marked 10 "$(name_before 12)" || e2e_fail "Down did not mark record 10, $(name_before 12)"
e2e_keys M-d
wait_marked 10 "$(name_before 13)" || e2e_fail "Alt-D did not delete record 10"
e2e_screen | grep -qF "File changed" && e2e_fail "the list was reloaded, though only records were appended"
sleep 0.1
e2e_keys Escape
e2e_wait_exit 20 || e2e_fail "varnek did not end after Esc"
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit code $E2E_STATUS, not 0"

touch "$others/stop"
for pid in "${pids[@]}"; do
  wait "$pid" || e2e_fail "a program of the board failed: $(cat "$others"/*.err)"
done

# Every byte of both files as it must be: the board's records less the three
# deleted, the edited caller's level 77, then every appended record in the
# order of the log; the user file with the node's last writes and the
# SysOp's city, level and stamp in each of the edited caller's records.
python3 - "$board" "$others" "$E2E_TMP" "$edited" "$city" <<'EOF' || e2e_fail "the files are not as they must be"
import json, sys
board, others, tmp, edited, city = sys.argv[1:]
R, U = 23066, 400
def records(data):
    return [data[i:i + R] for i in range(0, len(data), R)]
def name(rec):
    return rec[:25].rstrip().decode("cp437")
before = records(open(f"{tmp}/records.before", "rb").read())
expected = [bytearray(r) for k, r in enumerate(before) if k not in (0, 1, 11)]
for r in expected:
    if name(r) == edited:
        r[25] = 77
appended = open(f"{others}/appended").read().splitlines()
def record(n):
    tag = f"<{n}>".encode()
    return n.encode().ljust(25) + bytes([10]) + (tag * (23040 // len(tag) + 1))[:23040]
expected += [record(n) for n in appended]
now = records(open(f"{board}/RECORDS.DAT", "rb").read())
faults = []
for kind in ("WHOLE", "PARTS", "SEEK"):
    n = sum(a.startswith(kind) for a in appended)
    if n < 3:
        faults.append(f"{kind} appended only {n} records")
if [bytes(r) for r in expected] != now:
    names_now, names_expected = [name(r) for r in now], [name(r) for r in expected]
    faults.append(f"RECORDS.DAT: {len(now)} records, {len(expected)} expected")
    for n in sorted(set(names_now) | set(names_expected)):
        if names_now.count(n) != names_expected.count(n):
            faults.append(f"  {n}: {names_now.count(n)} times, {names_expected.count(n)} expected")
    if sorted(names_now) == sorted(names_expected):
        faults.append("  the records are not in order or not byte for byte")
users = bytearray(open(f"{tmp}/users.before", "rb").read())
for i, stamp in json.load(open(f"{others}/written")).items():
    users[int(i) * U + 93:int(i) * U + 98] = stamp.encode()
mine = json.load(open(f"{others}/edit.done"))
for i in mine:
    at = i * U
    users[at + 25:at + 49] = city.encode().ljust(24)
    users[at + 107] = 77
    users[at + 153:at + 183] = b"Via Varnek by Dravon [QZR]    "
now_users = open(f"{board}/PCB/USERS", "rb").read()
for i in range(max(len(users), len(now_users)) // U):
    a, b = bytes(users[i * U:(i + 1) * U]), now_users[i * U:(i + 1) * U]
    if a != b:
        at = [k for k in range(min(len(a), len(b))) if a[k] != b[k]]
        faults.append(f"user record {i + 1} ({name(a)}): bytes {at[:8]} differ")
print(f"appended {len(appended)} records; the node wrote {len(json.load(open(f'{others}/written')))} "
      f"user records, {len(mine)} of {edited}'s")
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
EOF
[ "$(owners)" = "$owners_before" ] || e2e_fail "the files' owners changed: $(owners), before: $owners_before"
left="$(find "$board" \( -iname '$$TMP$$.VK' -o -iname '$$TEMP$$.VK' -o -iname VARNEK.JNL -o -name '.varnek-stage-*' \))"
[ -z "$left" ] || e2e_fail "left behind: $left"
echo "PASS: group_member"
