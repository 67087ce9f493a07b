# A board directory the SysOp may write to and search but not read, as
# another user of the machine: Varnek claims it through VARNEK.LCK, a second
# run there stops, and a deletion is made in the file itself and stands.
#   bash unreadable_board.sh VARNEK MAKE_DEMO_BOARD
source "$(dirname "$0")/lib.sh"

[ "$(id -u)" = 0 ] || { echo "SKIP: running as another user needs root"; exit 77; }
command -v setpriv >/dev/null || { echo "SKIP: no setpriv"; exit 77; }
varnek="$(realpath "$1")"
make_board="$(realpath "$2")"
board="$E2E_TMP/board"
"$make_board" "$board" >/dev/null || e2e_fail "cannot make the demo board"
# Names are matched whatever their case only where a directory can be
# read: the board's files are named as they are.
python3 - "$board" <<'PY' || e2e_fail "cannot name the board's files exactly"
import sys
board = sys.argv[1]
def field(text):
    return bytes([len(text)]) + text.encode() + bytes(255 - len(text))
open(f"{board}/VARNEK.CNF", "wb").write(field("PCB\\PCBOARD.DAT") + field("PCB\\USERS") + field("MARAVIND\\MARAVIND.CFG"))
cfg = f"{board}/MARAVIND/MARAVIND.CFG"
open(cfg, "wb").write(open(cfg, "rb").read().replace(b"maravind\\Form2.Ans", b"MARAVIND\\FORM2.ANS"))
PY
chmod 0711 "$E2E_TMP"
find "$board" -type d -exec chmod 0777 {} + && find "$board" -type f -exec chmod 0666 {} +
chmod 0333 "$board"
size_before="$(stat -c %s "$board/RECORDS.DAT")"
as_sysop=(setpriv --reuid 4321 --regid 4321 --clear-groups)

# The pane's terminal is given to the SysOp's user, as a login would.
e2e_start "$board" bash -c 'chown 4321 "$(tty)" && exec "$@" 2>"$0"' "$E2E_TMP/err" "${as_sysop[@]}" "$varnek"
e2e_wait_text "Varnek by Dravon [QZR]" 20 || e2e_fail "the list screen did not come"
[ -f "$board/VARNEK.LCK" ] || e2e_fail "no VARNEK.LCK in the directory"

second="$(cd "$board" && timeout 10 "${as_sysop[@]}" script -qec "$(printf '%q' "$varnek")" /dev/null </dev/null 2>&1)"
echo "$second" | grep -qF "Varnek is already running in this directory." || e2e_fail "a second run did not stop: $second"

e2e_keys M-d
sleep 1
e2e_keys Escape
e2e_wait_exit 20 || e2e_fail "varnek did not end after Esc"
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit code $E2E_STATUS, not 0"
[ "$(stat -c %s "$board/RECORDS.DAT")" = "$((size_before - 23066))" ] || e2e_fail "the deletion is not in RECORDS.DAT"
[ -e "$board/VARNEK.JNL" ] && e2e_fail "the journal was left behind"
# The SysOp does not own RECORDS.DAT: the deletion moved the records down in
# the file itself, through its journal, and nothing of it is left at risk of
# a power loss once it is done: nothing to warn of, only the trash to say.
[ "$(cat "$E2E_TMP/err")" = 'varnek: 1 deleted record is kept in VARNEK.DEL: "varnek trash" lists it' ] ||
  e2e_fail "standard error says more than the trash: $(cat "$E2E_TMP/err")"
echo "PASS: unreadable_board"
