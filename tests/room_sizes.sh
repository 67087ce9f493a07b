#!/usr/bin/env bash
# tools/room-sizes, which DESIGN.md sends the reader to for the rooms' sizes:
# one row for each room of the layering table, and the rows add up to every
# line of src/, each file counted once.
#   bash room_sizes.sh SOURCE_DIR
set -u
root="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }
table="$(python3 "$root/tools/room-sizes" "$root")" || fail "tools/room-sizes failed"
rooms="$(sed -n "/^table='$/,/^'$/p" "$root/tests/check_layering.sh" | awk 'NF > 1 { print $1 }')"
[ -n "$rooms" ] || fail "no rooms in the layering table"
for room in $rooms; do
  [ "$room" = main ] && name=main.cpp || name=$room
  n="$(grep -c "^| \`$name\` | " <<<"$table")"
  [ "$n" = 1 ] || fail "room $room has $n rows: $table"
done
rows="$(grep -c '^| `' <<<"$table")"
[ "$rows" = "$(wc -w <<<"$rooms")" ] || fail "rows for rooms that the layering table does not have: $table"
sum="$(awk -F'|' '$2 ~ /`/ && $2 !~ /all of/ { s += $3 } END { print s }' <<<"$table")"
total="$(sed -n 's/^| all of `src\/` | \([0-9]*\) |.*/\1/p' <<<"$table")"
lines="$(cd "$root/src" && find . -name '*.cpp' -o -name '*.h' | sort | xargs cat | wc -l)"
[ "$sum" = "$lines" ] || fail "the rooms add up to $sum lines, src/ has $lines"
[ "$total" = "$lines" ] || fail "the table says $total lines in all, src/ has $lines"
echo "PASS: room sizes ($(wc -w <<<"$rooms") rooms, $lines lines)"
