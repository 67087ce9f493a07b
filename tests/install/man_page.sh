#!/usr/bin/env bash
# The manual page renders without a warning, has every section a SysOp looks
# for, names every option that `varnek --help` names, and is of the program's
# version.
#   bash man_page.sh VARNEK SOURCE_DIR
set -u
varnek="$1"
page="$2/docs/varnek.1"
fail() { echo "FAIL: $*" >&2; exit 1; }

warnings="$(groff -ww -man -Tutf8 -z "$page" 2>&1)"
[ -z "$warnings" ] || fail "groff warns:"$'\n'"$warnings"
text="$(MANWIDTH=80 man --warnings -l "$page" 2>"${TMPDIR:-/tmp}/varnek-man.$$")"
warnings="$(cat "${TMPDIR:-/tmp}/varnek-man.$$")"; rm -f "${TMPDIR:-/tmp}/varnek-man.$$"
[ -z "$warnings" ] || fail "man warns:"$'\n'"$warnings"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES ENVIRONMENT "EXIT STATUS" DIAGNOSTICS BUGS; do
  grep -qx "$section" <<<"$text" || fail "no section $section"
done
for name in RECORDS.DAT VARNEK.CNF '$$TMP$$.VK' '$$TEMP$$.VK' RETRY_COUNT VARNEK_DRIVE_X TERM ESCDELAY Alt-D Ctrl-Z Ctrl-L; do
  grep -qF -- "$name" <<<"$text" || fail "the page does not mention $name"
done
for option in $("$varnek" --help | grep -oE -- '(^| )--?[a-zA-Z][a-z-]*' | sort -u); do
  grep -qF -- "$option" <<<"$text" || fail "the page does not name $option"
done
version="$("$varnek" --version)"
grep -q "^\.TH VARNEK 1 \"[^\"]*\" \"Varnek ${version#varnek }\"" "$page" || fail "the page is not of $version"
echo "PASS: man page"
