#!/usr/bin/env bash
# Runs a command on a virtual X display of its own and stops the display after
# it, returning the command's exit code.
#
#   on_display.sh [-s "XVFB ARGS"] COMMAND [ARG...]
#
# The server picks its display number itself (-displayfd) and reports it once
# it accepts connections. Tests started side by side therefore never pick the
# same number, which `xvfb-run -a` can do when two of them look for a free one
# at the same moment (one then runs on the other's display and loses it when
# that test ends). The server listens on its local socket only, not on TCP.
set -uo pipefail
server_args="-screen 0 1280x1024x24"
if [ "${1:-}" = "-s" ]; then
  server_args=$2
  shift 2
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/vyr-display.XXXXXX") || exit 1
# shellcheck disable=SC2086 # the server's arguments are words on purpose
Xvfb -displayfd 3 -nolisten tcp $server_args 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
stop() {
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap 'stop; exit 130' INT TERM
# Up to a minute for the server to come up on a loaded machine.
for _ in $(seq 600); do
  grep -q '^[0-9][0-9]*$' "$dir/display" 2>/dev/null && break
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "on_display.sh: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    rm -rf "$dir"
    exit 1
  fi
  sleep 0.1
done
if ! grep -q '^[0-9][0-9]*$' "$dir/display" 2>/dev/null; then
  echo "on_display.sh: Xvfb reported no display within a minute" >&2
  stop
  exit 1
fi
DISPLAY=:$(head -1 "$dir/display") "$@"
code=$?
stop
exit "$code"
