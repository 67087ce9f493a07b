# Start-up refusals in a real terminal: the screen shows the message it
# always showed, and standard error, once the terminal is back, says why.
# A board whose RECORDS.DAT this user may not write says "No records found!"
# though it holds records; a Maravind configuration on a drive that
# VARNEK_DRIVE_C does not map leaves VARNEK.CNF as it was.
#   bash stop_lines.sh VARNEK MAKE_DEMO_BOARD
source "$(dirname "$0")/lib.sh"

varnek="$(realpath "$1")"
make_board="$(realpath "$2")"
board="$E2E_TMP/board"

# Runs varnek in the board without VARNEK_DRIVE_C; checks its exit code 0,
# the screen's first row and what standard error said.
refused() {
  local shown="$1" said="$2"
  e2e_stop
  e2e_start "$board" env -u VARNEK_DRIVE_C bash -c 'exec "$0" 2>"$1"' "$varnek" "$E2E_TMP/err"
  e2e_wait_exit 20 || e2e_fail "varnek did not end"
  [ "$E2E_STATUS" = "0" ] || e2e_fail "exit code $E2E_STATUS, not 0"
  [ "$(e2e_screen | sed -n 1p)" = "$shown" ] || e2e_fail "the screen does not say \"$shown\""
  [ "$(cat "$E2E_TMP/err")" = "$said" ] || e2e_fail "standard error said: $(cat "$E2E_TMP/err")"
}

"$make_board" "$board" >/dev/null || e2e_fail "cannot make the demo board"
chmod 0444 "$board/RECORDS.DAT"
refused "No records found!" "varnek: Varnek needs to write the board's files, and RECORDS.DAT ($board/RECORDS.DAT) cannot be opened for writing (Permission denied): its records were not read
varnek: give this user write access to it (through the board's group, say), or start Varnek as the board's user"
chmod 0644 "$board/RECORDS.DAT"

python3 - "$board/VARNEK.CNF" <<'PY' || e2e_fail "cannot write VARNEK.CNF"
import sys
def field(text):
    return bytes([len(text)]) + text.encode() + bytes(255 - len(text))
open(sys.argv[1], "wb").write(field("PCB\\PCBOARD.DAT") + field("PCB\\USERS") + field("C:\\MARAVIND\\MARAVIND.CFG"))
PY
cnf_before="$(od -An -tx1 "$board/VARNEK.CNF")"
refused "Config file for Maravind not found!" "varnek: the Maravind configuration C:\\MARAVIND\\MARAVIND.CFG lies on drive C:, which VARNEK_DRIVE_C does not map
varnek: set VARNEK_DRIVE_C to the directory that stands for drive C:, then start Varnek again; VARNEK.CNF was kept"
[ "$(od -An -tx1 "$board/VARNEK.CNF")" = "$cnf_before" ] || e2e_fail "VARNEK.CNF changed"

# With the drive mapped, the same VARNEK.CNF reaches the list.
e2e_stop
e2e_start "$board" env VARNEK_DRIVE_C="$board" "$varnek"
e2e_wait_text "Varnek by Dravon [QZR]" 20 || e2e_fail "the list did not come with VARNEK_DRIVE_C set"
e2e_keys Escape
e2e_wait_exit 10 || e2e_fail "varnek did not end after Esc"
echo "PASS: stop_lines"
