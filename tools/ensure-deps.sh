#!/usr/bin/env bash
# Checks what a kind of build needs; installs the missing Debian packages when
# run as root, or names them exactly.
#   tools/ensure-deps.sh demo      the program and the demo-board generator
#   tools/ensure-deps.sh test      that, and the tests, benchmarks and their tools
#   tools/ensure-deps.sh package   that of demo, and the Debian package tools
#   tools/ensure-deps.sh fuzz      that of demo, and clang 16 with its sanitizer and libFuzzer run-times
#   tools/ensure-deps.sh xterm     that of demo, and an X server without a screen, xterm and xdotool
#   tools/ensure-deps.sh window    that of demo, and SDL2 for varnek --window
#   tools/ensure-deps.sh screenshots  that of demo, and libpng for the screenshots
#   tools/ensure-deps.sh windows   the Windows build: mingw-w64's compiler, GoogleTest's
#                                  sources, wine to run it, and what the package's text needs
set -u
kind="${1:-test}"
need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_cmake_package() {  # NAME: its CMake config file is installed
  local f
  for f in /usr/lib/*/cmake/"$1"/"$1"Config.cmake /usr/lib/cmake/"$1"/"$1"Config.cmake; do
    [ -e "$f" ] && return 0
  done
  return 1
}

# The program: a compiler, CMake, ncurses, and the VGA font it is built with.
have_cmd cmake || need+=(cmake)
have_cmd g++ || need+=(g++)
have_cmd make || need+=(make)
have_cmd gzip || need+=(gzip)
[ -e /usr/include/ncursesw/curses.h ] || [ -e /usr/include/ncurses.h ] || need+=(libncurses-dev)
[ -e /usr/share/consolefonts/default8x16.psf.gz ] || need+=(console-data)

have_sdl2() { [ -e /usr/include/SDL2/SDL.h ]; }
have_libpng() { [ -e /usr/include/png.h ]; }

case "$kind" in
  demo) ;;
  window)
    have_sdl2 || need+=(libsdl2-dev)
    ;;
  screenshots)
    have_libpng || need+=(libpng-dev)
    ;;
  test)
    have_sdl2 || need+=(libsdl2-dev)              # the window and its tests
    have_libpng || need+=(libpng-dev)             # screenshots, the renderer's reference picture
    have_cmd Xvfb || need+=(xvfb)                 # the window under a real X server
    have_cmd xvfb-run || need+=(xvfb)
    have_cmd xauth || need+=(xauth)
    have_cmd xdotool || need+=(xdotool)           # keys typed into that window
    have_cmd xwd || need+=(x11-apps)              # and its picture read back
    have_cmake_package GTest || need+=(libgtest-dev)
    have_cmake_package benchmark || need+=(libbenchmark-dev)
    have_cmd tmux || need+=(tmux)
    # The terminal types beyond ncurses-base's (hard-copy ones among them).
    [ -e /usr/share/terminfo/l/lpr ] || need+=(ncurses-term)
    have_cmd python3 || need+=(python3)           # tools/where-error, end-to-end helpers
    # The end-to-end tests of a board as a real one runs (as root): the board's
    # programs in the system's Python, which its user reaches, the board's user
    # and the SysOp's made and removed, the processes looked up.
    [ -x /usr/bin/python3 ] || need+=(python3)
    { have_cmd useradd && have_cmd gpasswd; } || need+=(passwd)
    { have_cmd setpriv && have_cmd flock; } || need+=(util-linux)
    { have_cmd ps && have_cmd pgrep; } || need+=(procps)
    have_cmd groff || need+=(groff-base)          # the manual page's check
    have_cmd man || need+=(man-db)
    have_cmd jq || need+=(jq)                     # the export's end-to-end test reads its JSON
    have_cmd dpkg-shlibdeps || need+=(dpkg-dev)   # the package's dependencies
    ;;
  package)
    have_cmd dpkg-shlibdeps || need+=(dpkg-dev)
    ;;
  fuzz)
    have_cmd clang++-16 || need+=(clang-16)
    ls /usr/lib/llvm-16/lib/clang/16/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
      need+=(libclang-rt-16-dev)
    ;;
  windows)
    have_cmd x86_64-w64-mingw32-g++-posix || need+=(g++-mingw-w64-x86-64)
    [ -e /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
    have_cmd wine || need+=(wine)
    [ -x /usr/lib/wine/wine64 ] || have_cmd wine64 || need+=(wine64)
    have_cmd tmux || need+=(tmux)
    have_cmd groff || need+=(groff-base)          # the manual as text
    ;;
  xterm)
    have_cmd Xvfb || need+=(xvfb)
    have_cmd xterm || need+=(xterm)
    have_cmd xdotool || need+=(xdotool)
    ;;
  *)
    echo "usage: tools/ensure-deps.sh demo|test|package|fuzz|xterm|window|screenshots|windows" >&2
    exit 2
    ;;
esac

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
