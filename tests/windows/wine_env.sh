# The wine the Windows tests run under: a prefix of their own, headless (no
# display: console programs need none), quiet, and without the offers to
# install .NET and a browser engine.
#   source wine_env.sh PREFIX
export WINEPREFIX="$1"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
# The prefix is made by the first program run in it, and its server ends a
# few seconds after the last: both are waited for here, once.
wine_ready() {
  if [ ! -e "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
}
