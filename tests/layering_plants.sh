#!/usr/bin/env bash
# The layering check catches what runs against its table: each case plants
# one line in a copy of src/ and the check must fail on it, naming the file
# and line; the copy without a plant must pass.
#   bash layering_plants.sh SOURCE_DIR
set -u
root="$1"
check="$root/tests/check_layering.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/varnek-layering.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cp -r "$root/src" "$work/clean"
bash "$check" "$work/clean" >/dev/null || fail "the tree as it is does not pass"

# file (under src/) | the planted line | what the report must say
cases='
platform/console/console.cpp|#include "platform/runtime/pc.h"|platform/console may not include platform/runtime
platform/dos/dos.cpp|#include "platform/runtime/types.h"|platform/dos may not include platform/runtime
platform/dos/dos.cpp|#include "platform/posix/host_errors.h"|platform/dos may not include platform/posix
platform/dos/dos.cpp|#include "platform/win32/win32_text.h"|platform/dos may not include platform/win32
platform/wincon/console_host.cpp|#include "platform/terminal/render.h"|platform/wincon may not include platform/terminal
platform/terminal/render.cpp|#include "platform/window/sdl_keys.h"|platform/terminal may not include platform/window
platform/vga/vga.cpp|#include "platform/scripted/scripted_host.h"|platform/vga may not include platform/scripted
view/record_view.cpp|#  include "main_loop/main_loop.h"|view may not include main_loop
frame/startup.cpp|#include "view/write_changes.h"|frame may not include view
records/browser.cpp|#include "run/program.h"|records may not include run
run/program.h|#include "frame/startup.h"|run may not include frame
screen/fonts.cpp|#include "records/form_record.h"|screen may not include records
messages/refusals.cpp|#include "frame/startup.h"|messages may not include frame
view/record_view.cpp|#include "platform/runtime/state.h"|the inside of the PC
records/in_place.cpp|#include "platform/dos/names.h"|records may not include platform/dos
platform/console/console.cpp|#include "platform/dos/dos_errors.h"|platform/console may not include platform/dos
platform/console/colors.h|#include "platform/console/host.h"|names are values alone
platform/scripted/scripted_host.cpp|#include "platform/console/console.h"|the inside of the PC
main.cpp|#include "platform/runtime/testing.h"|seam for tests, which only tests
platform/batch/batch_host.cpp|#include "platform/dos/faults.h"|seam for tests, which only tests
view/record_view.cpp|#include "platform/nowhere.h"|not a header of src/
screen/fonts.cpp|#include <cstdio>|a host header above the platform
platform/runtime/pc.cpp|#include <unistd.h>|an operating-system header in a portable room
platform/console/bios.cpp|#include <chrono>|an operating-system header in a portable room
platform/nowhere/console_host.cpp|#include "platform/console/host.h"|in no room of the table
'
count=0
while IFS='|' read -r file plant says; do
  [ -n "$file" ] || continue
  rm -rf "$work/planted"
  cp -r "$work/clean" "$work/planted"
  mkdir -p "$(dirname "$work/planted/$file")"
  target="$work/planted/$file"
  # After the first line, so that the plant is not the file's own header.
  if [ -f "$target" ]; then
    { head -n 1 "$target"; echo "$plant"; tail -n +2 "$target"; } >"$target.new" && mv "$target.new" "$target"
  else
    echo "$plant" >"$target"
  fi
  if report="$(bash "$check" "$work/planted" 2>&1)"; then
    fail "$file with '$plant' passed the check"
  fi
  grep -qF "$file" <<<"$report" || fail "$file with '$plant': the report does not name the file: $report"
  grep -qF "$says" <<<"$report" || fail "$file with '$plant': the report does not say '$says': $report"
  count=$((count + 1))
done <<<"$cases"
# Nor can a back arrow be let in through the table: a copy of the check with
# one line of its table changed must fail on the tree as it is.
# the table's line | the line planted in its place | what the report must say
table_cases='
platform/console     portable|platform/console     portable  platform/runtime|arrows between platform/runtime platform/dos platform/console run in a circle
records              none      messages screen platform/runtime|records              none      messages screen platform/runtime view|arrows between view run records run in a circle
platform/vga         portable  platform/console|platform/vga         portable  platform/console platform/nowhere|platform/nowhere, which is no room of the table
'
while IFS='|' read -r line plant says; do
  [ -n "$line" ] || continue
  grep -qxF "$line" "$check" || fail "the table has no line '$line'"
  awk -v line="$line" -v plant="$plant" '$0 == line { print plant; next } { print }' "$check" >"$work/check.sh"
  if report="$(bash "$work/check.sh" "$work/clean" 2>&1)"; then
    fail "the table with '$plant' passed the check"
  fi
  grep -qF "$says" <<<"$report" || fail "the table with '$plant': the report does not say '$says': $report"
  count=$((count + 1))
done <<<"$table_cases"
echo "PASS: layering plants ($count caught)"
