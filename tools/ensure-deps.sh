#!/usr/bin/env bash
# Checks what building and testing Varnek needs; installs the missing Debian
# packages when run as root, or names them exactly.
#   tools/ensure-deps.sh [fuzz] [xterm]
# fuzz: clang 16 with its sanitizer and libFuzzer run-times (make fuzz-smoke);
# xterm: an X server without a screen, xterm and xdotool (make test-xterm).
set -u
need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
for group in "$@"; do
  case "$group" in
    fuzz)
      have_cmd clang++-16 || need+=(clang-16)
      ls /usr/lib/llvm-16/lib/clang/16/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
        need+=(libclang-rt-16-dev)
      ;;
    xterm)
      have_cmd Xvfb || need+=(xvfb)
      have_cmd xterm || need+=(xterm)
      have_cmd xdotool || need+=(xdotool)
      ;;
    *) echo "ensure-deps: no such group: $group" >&2; exit 2 ;;
  esac
done
have_cmd cmake || need+=(cmake)
have_cmd g++ || need+=(g++)
have_cmd make || need+=(make)
have_cmd gzip || need+=(gzip)
[ -e /usr/include/ncursesw/curses.h ] || [ -e /usr/include/ncurses.h ] || need+=(libncurses-dev)
[ -e /usr/lib/x86_64-linux-gnu/cmake/GTest/GTestConfig.cmake ] || [ -e /usr/lib/cmake/GTest/GTestConfig.cmake ] ||
  ls /usr/lib/*/cmake/GTest/GTestConfig.cmake >/dev/null 2>&1 || need+=(libgtest-dev)
ls /usr/lib/*/cmake/benchmark/benchmarkConfig.cmake >/dev/null 2>&1 || [ -e /usr/lib/cmake/benchmark/benchmarkConfig.cmake ] ||
  need+=(libbenchmark-dev)
[ -e /usr/share/consolefonts/default8x16.psf.gz ] || need+=(console-data)
have_cmd tmux || need+=(tmux)
# The extra terminal types that users' terminals name (Debian keeps tmux-256color
# itself in ncurses-base, so the package is asked about, not that file).
dpkg-query -W -f='${Status}' ncurses-term 2>/dev/null | grep -q "ok installed" ||
  [ -e /usr/share/terminfo/t/tmux-256color ] || need+=(ncurses-term)
if [ ${#need[@]} -eq 0 ]; then exit 0; fi
if [ "$(id -u)" -eq 0 ] && have_cmd apt-get; then
  echo "Installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq "${need[@]}" >/dev/null || {
    echo "Could not install: ${need[*]}" >&2
    exit 1
  }
  exit 0
fi
echo "Varnek needs these Debian packages: ${need[*]}" >&2
echo "Install them with: sudo apt-get install ${need[*]}" >&2
exit 1
