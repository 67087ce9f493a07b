#!/usr/bin/env bash
# `varnek --where` and tools/where-error decode a run-time error's place to
# the same source file and line: for one source file of each folder of src/.
#   bash where_error.sh VARNEK SOURCE_DIR
set -u
varnek="$1"
src="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }
count=0
while read -r file module; do
  place="$module:00A5."
  ours="$("$varnek" --where "$place")" || fail "varnek --where $place failed"
  theirs="$(python3 "$src/tools/where-error" "$place")" || fail "tools/where-error $place failed"
  [ "$ours" = "$theirs" ] || fail "$place: varnek says '$ours', tools/where-error '$theirs'"
  grep -qxF "$file:165" <<<"$ours" || fail "$place: '$ours' does not name $file:165"
  count=$((count + 1))
done < <(cd "$src" && find src -name '*.cpp' -o -name '*.h' | sort | awk -F/ '!seen[$(NF-1)]++' | python3 -c '
import os, sys
for path in sys.stdin.read().split():  # each with the CRC-16/CCITT-FALSE of its name
    c = 0xFFFF
    for b in os.path.basename(path).encode():
        c ^= b << 8
        for _ in range(8):
            c = ((c << 1) ^ 0x1021 if c & 0x8000 else c << 1) & 0xFFFF
    print(path, "%04X" % c)')
"$varnek" --where 0001:0001 >/dev/null 2>&1 && fail "an unknown module number was found"
python3 "$src/tools/where-error" 0001:0001 >/dev/null 2>&1 && fail "tools/where-error found an unknown module number"
echo "PASS: where ($count files)"
