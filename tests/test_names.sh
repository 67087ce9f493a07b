#!/usr/bin/env bash
# Test names stay short enough to read: CTest pads every result line to the
# longest name, so one name of more than 100 characters would push every
# line of a run past 160 columns. Parameterised tests are named by their
# rows (tests/support/case_names.h), never by an index or a row's bytes.
#   bash test_names.sh BUILD_DIR
set -u
build="$1"
limit=100
names="$(ctest -N --test-dir "$build" | sed -n 's/^ *Test *#[0-9]*: //p')"
[ -n "$names" ] || { echo "FAIL: ctest lists no test in $build"; exit 1; }
long="$(awk -v limit=$limit 'length > limit { print length ": " $0 }' <<<"$names")"
if [ -n "$long" ]; then
  echo "FAIL: test names longer than $limit characters (shorten the test's or the row's name):"
  echo "$long"
  exit 1
fi
echo "PASS: every test name fits in $limit characters"
