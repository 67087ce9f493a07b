#!/usr/bin/env bash
# `cmake --install` with a prefix and DESTDIR (as `make install` runs it)
# puts the program and its manual page there, and nothing else; the
# installed program runs.
#   bash install.sh BUILD_DIR
set -u
build="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$tmp/dest" cmake --install "$build" --prefix /opt/varnek --strip >"$tmp/log" 2>&1 ||
  { cat "$tmp/log" >&2; fail "cmake --install failed"; }
root="$tmp/dest/opt/varnek"
files="$(cd "$tmp/dest" && find . -type f | sort)"
want="$(printf '%s\n' ./opt/varnek/bin/varnek ./opt/varnek/share/man/man1/varnek.1.gz)"
[ "$files" = "$want" ] || fail "installed files:"$'\n'"$files"$'\n'"wanted:"$'\n'"$want"
[ -x "$root/bin/varnek" ] || fail "bin/varnek is not executable"
version="$("$root/bin/varnek" --version)" || fail "the installed varnek --version failed"
[[ "$version" =~ ^varnek\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed '$version'"
gzip -t "$root/share/man/man1/varnek.1.gz" || fail "the manual page is not gzip"
MANWIDTH=80 man -l "$root/share/man/man1/varnek.1.gz" 2>&1 | grep -q "^EXIT STATUS" ||
  fail "man does not show the installed page"
echo "PASS: install ($version)"
