#!/usr/bin/env bash
# Runs window_driver on a virtual display of its own (Xvfb, see on_display.sh), natively or
# under Wine.
#
#   run_window_test.sh [--wine PREFIX] DRIVER [ARG...]
#
# Under Wine each test keeps a prefix of its own (a Wine prefix serves one display), which is
# shut down at the end so that the next run starts it again on its new display.
set -uo pipefail
on_display=$(dirname "$0")/../../on_display.sh
screen="-screen 0 1280x1024x24"
if [ "${1:-}" = "--wine" ]; then
  export WINEPREFIX=$2
  export WINEDEBUG=-all
  shift 2
  wine=/usr/lib/wine/wine64
  [ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
  wineserver=$(dirname "$wine")/wineserver
  [ -x "$wineserver" ] || wineserver=$(command -v wineserver)
  mkdir -p "$WINEPREFIX"
  bash "$on_display" -s "$screen" bash -c '"$0" "$@"; code=$?; "'"$wineserver"'" -k 2>/dev/null; exit $code' \
    "$wine" "$@"
  exit $?
fi
exec bash "$on_display" -s "$screen" "$@"
