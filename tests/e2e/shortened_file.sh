# Another program cuts RECORDS.DAT down to 22 records under the list's
# marker on record 24: Alt-D (or Enter) on the record that is no longer there
# deletes (opens) nothing, makes the list anew with the note "File changed,
# list reloaded" and puts the marker on record 22; Enter then opens record
# 22's caller, and the note is gone.
#   bash shortened_file.sh VARNEK MAKE_DEMO_BOARD
source "$(dirname "$0")/lib.sh"

varnek="$(realpath "$1")"
make_board="$(realpath "$2")"
board="$E2E_TMP/board"
record=23066

wait_marked() {  # NUMBER NAME: until the marker is on that record
  local i
  for ((i = 0; i < 50; i++)); do
    [ "$(e2e_marked)" = "$1 $2" ] && return 0
    sleep 0.1
  done
  return 1
}

# The key pressed on the record cut off.
for key in M-d Enter; do
  "$make_board" "$board" --force >/dev/null || e2e_fail "cannot make the demo board"
  name_of() { dd if="$board/RECORDS.DAT" bs=1 skip=$((($1 - 1) * record)) count=25 status=none | sed 's/ *$//'; }
  marked="$(name_of 24)"
  last="$(name_of 22)"

  e2e_start "$board" "$varnek"
  e2e_wait_text "Varnek by Dravon [QZR]" 20 || e2e_fail "$key: the list screen did not come"
  e2e_keys NPage
  e2e_wait_text "  21. " 10 || e2e_fail "$key: PgDn did not show record 21"
  e2e_keys Down Down Down
  wait_marked 24 "$marked" || e2e_fail "$key: the marker is not on record 24"

  truncate -s $((22 * record)) "$board/RECORDS.DAT"
  head -c $((22 * record)) "$board/RECORDS.DAT" >"$E2E_TMP/expected"
  e2e_keys "$key"
  e2e_wait_text "File changed, list reloaded" 10 || e2e_fail "$key on a record cut off showed no note"
  [ "$(e2e_screen | sed -n 15p | cut -c51-77)" = "File changed, list reloaded" ] ||
    e2e_fail "$key: the note is not on row 15 from column 51"
  wait_marked 22 "$last" || e2e_fail "$key: the marker is not on record 22, $last"
  e2e_screen | grep -qF " 23. " && e2e_fail "$key: record 23 is still listed"
  cmp -s "$board/RECORDS.DAT" "$E2E_TMP/expected" || e2e_fail "$key: RECORDS.DAT no longer holds its 22 records"

  e2e_keys Enter
  e2e_wait_text "F1-F3 = View Maravinds" 10 || e2e_fail "$key: Enter did not open the record screen"
  e2e_screen | sed -n 2p | grep -qF "  Name: $last " || e2e_fail "$key: the record screen is not $last's"
  e2e_keys Escape
  e2e_wait_text "Varnek by Dravon [QZR]" 10 || e2e_fail "$key: Esc did not bring the list back"
  wait_marked 22 "$last" || e2e_fail "$key: the marker left record 22"
  e2e_screen | grep -qF "File changed" && e2e_fail "$key: the note is still shown after the next key"
  sleep 0.1
  e2e_keys Escape
  e2e_wait_exit 20 || e2e_fail "$key: varnek did not end after Esc"
  [ "$E2E_STATUS" = "0" ] || e2e_fail "$key: exit code $E2E_STATUS, not 0"
  cmp -s "$board/RECORDS.DAT" "$E2E_TMP/expected" || e2e_fail "$key: RECORDS.DAT changed"
  e2e_stop
done
echo "PASS: shortened_file"
