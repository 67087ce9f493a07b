#!/usr/bin/env bash
# The layers of src/. Each folder is a room (a static library), with its
# subfolders unless they are rooms of their own; src/main.cpp is the room
# "main". The table says which rooms each room's files may include, and
# what it may include of the host:
#   none      no host, file, clock, terminal, window or picture-file header:
#             the program talks only to the platform;
#   portable  no operating-system header: the room builds as it is on any
#             host (C++ and C standard headers only; the time only through
#             the console's host);
#   posix     the host's own calls, POSIX's (and windows, Windows'): a port to
#             another system replaces the room or puts one of its own beside it.
# Every arrow runs one way: the table itself must have no cycle, so a back
# arrow cannot be let in by adding it to the table either. The headers of
# the PC's inside (its state) and of its seam for tests (the faults a test
# injects, its interrupt trace) are included only by the PC's own rooms;
# tests include what they need.
#   bash check_layering.sh [SRC_DIR]
set -u
src="${1:-$(dirname "$0")/../src}"

# room               host      may include
table='
main                 none      main_loop export trash options messages platform/runtime platform/dos platform/console platform/batch platform/window
main_loop            none      frame view run records messages screen platform/runtime
export               none      frame view run records messages fileshare platform/runtime platform/console
trash                none      export run records messages platform/runtime platform/console
options              none      platform/runtime
frame                none      run records messages fileshare platform/runtime
view                 none      run records screen fileshare platform/runtime
run                  none      records fileshare platform/runtime
records              none      messages screen platform/runtime
messages             none      platform/runtime
screen               none      platform/runtime
fileshare            none      platform/runtime
platform/runtime     portable  platform/dos platform/console
platform/dos         portable  platform/console
platform/posix       posix     platform/dos platform/console
platform/win32       windows   platform/dos platform/console
platform/console     portable
platform/scripted    portable  platform/console
platform/vga         portable  platform/console
platform/terminal    posix     platform/console platform/dos
platform/wincon      windows   platform/vga platform/win32 platform/dos platform/console
platform/batch       portable  platform/runtime platform/dos platform/console
platform/window      posix     platform/vga platform/dos platform/console
'
# The PC's names for its numbers: the colours, the key codes and DOS's error
# codes. Headers of values alone, which include no header of src/, so that
# every room above the seam may include them beside what its line gives it
# (none of DOS's other headers: the resolver and the PC's inside stay below).
names='platform/console/colors.h platform/console/key_codes.h platform/dos/dos_errors.h'
# The PC's inside, and the rooms that are the PC (DOS's host rooms among them).
internal='platform/runtime/state.h platform/dos/dos.h platform/console/console.h'
# The PC's seam for tests: the program never sees it.
test_seams='platform/runtime/testing.h platform/dos/faults.h'
pc_rooms='platform/runtime platform/dos platform/posix platform/win32 platform/console'

os_headers='unistd\.h|fcntl\.h|sys/[^>]*|dirent\.h|termios\.h|poll\.h|signal\.h|csignal|fnmatch\.h|langinfo\.h|pthread\.h|windows\.h|n?curses[^>]*|term\.h|time\.h|ctime|chrono|fstream|filesystem|SDL[^>]*|png\.h'
host_headers="$os_headers|cstdio|stdio\.h"

declare -A host allow
rooms=()
while read -r room kind targets; do
  [ -n "$room" ] || continue
  rooms+=("$room")
  host[$room]=$kind
  allow[$room]=" $targets "
done <<<"$table"

failed=0
fail() {
  echo "$*"
  failed=1
}

# The table: known rooms only, and no cycle. Rooms that include only rooms
# already taken are taken, and so are rooms that nothing left includes; what
# is left after both runs in a circle.
for room in "${rooms[@]}"; do
  case "${host[$room]}" in
    none | portable | posix | windows) ;;
    *) fail "table: $room is of no kind the check knows (${host[$room]})" ;;
  esac
  for t in ${allow[$room]}; do
    [ -n "${host[$t]:-}" ] || fail "table: $room may include $t, which is no room of the table"
  done
done
left=" ${rooms[*]} "
changed=1
while [ $changed = 1 ]; do
  changed=0
  for room in $left; do
    below=0 above=0
    for t in ${allow[$room]}; do [[ "$left" == *" $t "* ]] && below=1; done
    for r in $left; do [[ "${allow[$r]}" == *" $room "* ]] && above=1; done
    if [ $below = 0 ] || [ $above = 0 ]; then
      left="${left/ $room / }"
      changed=1
    fi
  done
done
left="$(echo $left)"
[ -z "$left" ] || fail "table: the arrows between $left run in a circle"

# The room of a folder under src/ (into $room): the longest room that is
# the folder or holds it; empty for none.
declare -A room_cache
room_of() {
  local dir="${1:-.}" r
  if [ -z "${room_cache[$dir]+set}" ]; then
    room=""
    if [ "$dir" = "." ]; then
      room=main
    else
      for r in "${rooms[@]}"; do
        [ "$r" = main ] && continue
        if [ "$dir" = "$r" ] || [[ "$dir" == "$r"/* ]]; then
          [ ${#r} -gt ${#room} ] && room=$r
        fi
      done
    fi
    room_cache[$dir]=$room
  fi
  room="${room_cache[$dir]}"
}

declare -A file_room
while IFS= read -r path; do
  rel="${path#"$src"/}"
  dir="${rel%/*}"
  [ "$dir" = "$rel" ] && dir=""
  room_of "$dir"
  if [ -z "$room" ]; then
    fail "$rel: its folder is in no room of the table (a new room needs its line)"
    continue
  fi
  file_room[$rel]=$room
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)

# Every include of a header of src/: its own room, or one its room may include.
while IFS= read -r hit; do
  rel="${hit#"$src"/}"
  file="${rel%%:*}"
  rest="${rel#*:}"
  line="${rest%%:*}"
  [[ "${rest#*:}" =~ \"([^\"]*)\" ]] || continue
  header="${BASH_REMATCH[1]}"
  own="${file_room[$file]:-}"
  [ -n "$own" ] || continue
  if [ ! -f "$src/$header" ]; then
    fail "$file:$line: includes \"$header\", which is not a header of src/"
    continue
  fi
  dir="${header%/*}"
  [ "$dir" = "$header" ] && dir=""
  room_of "$dir"
  target="$room"
  room="$own"
  if [ "$target" != "$room" ] && [[ "${allow[$room]}" != *" $target "* ]] &&
    ! { [ "${host[$room]}" = none ] && [[ " $names " == *" $header "* ]]; }; then
    fail "$file:$line: includes \"$header\": $room may not include $target"
  fi
  if [[ " $internal " == *" $header "* ]] && [[ " $pc_rooms " != *" $room "* ]]; then
    fail "$file:$line: includes \"$header\", the inside of the PC, which only the PC's own rooms include"
  fi
  if [[ " $test_seams " == *" $header "* ]] && [[ " $pc_rooms " != *" $room "* ]]; then
    fail "$file:$line: includes \"$header\", the PC's seam for tests, which only tests and the PC's own rooms include"
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$src" --include='*.cpp' --include='*.h')

# The names are values alone: an include of src/ in one would let every room
# above the seam reach further down through it.
for header in $names; do
  if [ ! -f "$src/$header" ]; then
    fail "names: $header is not a header of src/"
    continue
  fi
  while IFS=: read -r line _; do
    fail "$header:$line: includes a header of src/, and the PC's names are values alone"
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$src/$header")
done

# Host headers, as each room's kind allows.
while IFS= read -r hit; do
  rel="${hit#"$src"/}"
  file="${rel%%:*}"
  room="${file_room[$file]:-}"
  [ -n "$room" ] || continue
  case "${host[$room]}" in
    none) pattern="$host_headers" what="a host header above the platform" ;;
    portable) pattern="$os_headers" what="an operating-system header in a portable room" ;;
    *) continue ;;
  esac
  [[ "$hit" =~ \<([^\>]*)\> ]] || continue
  header="${BASH_REMATCH[1]}"
  if [[ "$header" =~ ^($pattern)$ ]]; then
    rest="${rel#*:}"
    fail "$file:${rest%%:*}: <$header>, $what ($room)"
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' "$src" --include='*.cpp' --include='*.h')

if [ $failed != 0 ]; then
  echo "layering: the arrows above run against the table in tests/check_layering.sh"
  exit 1
fi
echo "layering: clean (${#rooms[@]} rooms, one way)"
