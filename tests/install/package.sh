#!/usr/bin/env bash
# CPack makes a Debian package of the program and its manual page, with the
# dependencies computed from the binary; the packaged program runs.
#   bash package.sh BUILD_DIR
set -u
build="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/out" >"$tmp/log" 2>&1 ||
  { cat "$tmp/log" >&2; fail "cpack failed"; }
deb="$(ls "$tmp"/out/*.deb 2>/dev/null)"
[ "$(echo "$deb" | wc -w)" = 1 ] || fail "cpack made: $(ls "$tmp/out")"

files="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort)"
want="$(printf '%s\n' ./usr/bin/varnek ./usr/share/man/man1/varnek.1.gz)"
[ "$files" = "$want" ] || fail "the package holds:"$'\n'"$files"

version="$("$build/varnek" --version | cut -d' ' -f2)"
[ "$(dpkg-deb -f "$deb" Package)" = "varnek" ] || fail "package name $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), program $version"
[ "$(basename "$deb")" = "varnek_${version}_$(dpkg --print-architecture).deb" ] || fail "file name $(basename "$deb")"
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libc6 libncursesw6 libstdc++6; do
  [[ ", $depends," == *", $lib "* || ", $depends," == *", $lib,"* ]] || fail "Depends lacks $lib: $depends"
done
[ -n "$(dpkg-deb -f "$deb" Description | sed -n 2p)" ] || fail "no long description"

dpkg-deb -x "$deb" "$tmp/root"
[ "$("$tmp/root/usr/bin/varnek" --version)" = "varnek $version" ] || fail "the packaged varnek does not run"
echo "PASS: package $(basename "$deb") (Depends: $depends)"
