# varnek export as a SysOp runs it: the real binary on the demo board,
# detached from any terminal, its output read by the tools of a script.
#   bash export.sh VARNEK MAKE_DEMO_BOARD
set -u

varnek="$(realpath "$1")"
make_board="$(realpath "$2")"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/varnek-export.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v jq >/dev/null 2>&1 || fail "jq is not installed (tools/ensure-deps.sh installs it)"

board="$tmp/board"
"$make_board" "$board" >/dev/null || fail "cannot make the demo board"
# Names, sizes, modification times and contents of everything in the board.
state() { (cd "$board" && find . -printf '%p %s %T@\n' | sort && find . -type f -exec md5sum {} + | sort); }
before="$(state)"

# No terminal at all: a new session, standard input from /dev/null.
run() { (cd "$board" && setsid "$varnek" export "$@" </dev/null 2>"$tmp/err"); }

run >"$tmp/answers.csv" || fail "CSV export: exit $?: $(cat "$tmp/err")"
[ -s "$tmp/err" ] && fail "CSV export said: $(cat "$tmp/err")"
# One row per caller after the header; every row as many fields as the
# header (fields in quotes may hold commas).
awk -v RS='\r\n' '
  { n = 1; q = 0
    for (i = 1; i <= length($0); i++) { c = substr($0, i, 1); if (c == "\"") q = !q; else if (c == "," && !q) n++ }
    if (NR == 1) fields = n; else if (n != fields) { print "row " NR " has " n " fields, not " fields; bad = 1 }
    rows = NR }
  END { if (rows != 46) { print rows " lines, not 46"; bad = 1 } exit bad }' "$tmp/answers.csv" ||
  fail "the CSV is not one row per caller"
head -1 "$tmp/answers.csv" | grep -qF ',1. How did you hear about this board?,' || fail "no question names in the header"
grep -qF ',"Rate the file areas (1-10):",' "$tmp/answers.csv" && fail "a plain name was quoted"
head -1 "$tmp/answers.csv" | grep -qF ',Rate the file areas (1-10):,' || fail "form 2's ANSI template gave no names"
grep -q 'SECRET\|TIGER' "$tmp/answers.csv" && fail "a password was exported without --with-passwords"

run --format json >"$tmp/answers.jsonl" || fail "JSON export: exit $?: $(cat "$tmp/err")"
[ "$(jq -s length "$tmp/answers.jsonl")" = 45 ] || fail "jq does not read 45 objects"
[ "$(jq -r 'select(.name == "KAREN O'"'"'NEIL") | .user' "$tmp/answers.jsonl")" = null ] ||
  fail "the caller without a user record has one"
[ "$(jq -r 'select(.record == 3) | .name + "|" + .user.city' "$tmp/answers.jsonl")" = "RAMóN NUÑEZ|MáLAGA, ESPAÑA" ] ||
  fail "code page 437 did not become UTF-8"
[ "$(jq -r 'select(.record == 1) | .forms_completed | map(tostring) | join(" ")' "$tmp/answers.jsonl")" = "1 2 3" ] ||
  fail "forms completed of record 1"
run --format json --with-passwords | jq -se '.[0].user.password == "TIGER"' >/dev/null ||
  fail "no password with --with-passwords"

# A reader that stops early ends the export quietly.
run | head -1 >/dev/null

[ "$(state)" = "$before" ] || fail "the board changed"

# A torn last record: every whole record, a message, exit 1.
cp "$board/RECORDS.DAT" "$tmp/records"
head -c $((3 * 23066 + 1000)) "$tmp/records" >"$board/RECORDS.DAT"
run --format json >"$tmp/torn.jsonl"
status=$?
[ "$status" = 1 ] || fail "a torn file gave exit $status"
[ "$(jq -s length "$tmp/torn.jsonl")" = 3 ] || fail "not the 3 whole records"
grep -qF "RECORDS.DAT ends in a partial record (1000 of 23066 bytes) after record 3" "$tmp/err" ||
  fail "no word of the torn record: $(cat "$tmp/err")"

# Without VARNEK.CNF: one line, exit 1, and no VARNEK.CNF made.
rm "$board/VARNEK.CNF"
run >"$tmp/none.csv"
status=$?
[ "$status" = 1 ] || fail "no VARNEK.CNF gave exit $status"
[ -s "$tmp/none.csv" ] && fail "output without VARNEK.CNF"
[ "$(wc -l <"$tmp/err")" = 1 ] && grep -qF "start Varnek once in this directory" "$tmp/err" ||
  fail "the message without VARNEK.CNF: $(cat "$tmp/err")"
[ -e "$board/VARNEK.CNF" ] && fail "VARNEK.CNF was written"

# Wrong arguments: the usage, exit 2.
run --format xml >/dev/null
[ $? = 2 ] || fail "a wrong format is not exit 2"
grep -q '^usage: varnek export' "$tmp/err" || fail "no usage for a wrong format"
echo "PASS: export"
