#!/usr/bin/env bash
# The test program of the Windows build under wine: every test of the tree
# but the POSIX hosts' own, and the Windows host's. Its output goes through a
# pipe (no console is needed); the count closes it.
#   bash run_tests.sh WINDOWS_BUILD WINE_PREFIX
set -u
build="$1"
source "$(dirname "$0")/wine_env.sh" "$2"
wine_ready
log="$build/tests/wine-tests.log"
status=0
wine "$build/tests/varnek_tests.exe" --gtest_brief=1 2>&1 | tr -d '\r' | tee "$log" | grep -v '^wine: ' || true
status=${PIPESTATUS[0]}
passed="$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p' "$log" | tail -1)"
failed="$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\?, listed below:$/\1/p' "$log" | tail -1)"
skipped="$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?[.,].*$/\1/p' "$log" | tail -1)"
[ -n "$passed" ] || passed=0
[ -n "$failed" ] || failed=0
if [ "$status" = 0 ] && [ "$passed" = 0 ]; then status=1; fi  # no test ran: a failure too
echo "windows: ${passed} passed, ${failed} failed, ${skipped:-0} skipped"
exit "$status"
