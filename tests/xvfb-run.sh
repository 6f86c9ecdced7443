#!/usr/bin/env bash
# Runs one test on an X server of its own, so tests that click and type into
# their windows never meet another test's windows or keyboard focus. Without
# Xvfb the test runs as it is (and skips what needs a display).
set -uo pipefail
if ! command -v Xvfb >/dev/null 2>&1; then
  exec "$@"
fi
fifo="$(mktemp -u)"
mkfifo -m 600 "$fifo"
Xvfb -displayfd 4 -screen 0 1920x1080x24 -nolisten tcp 4>"$fifo" >/dev/null 2>&1 &
xvfb=$!
display=""
read -r -t 30 display <"$fifo"
rm -f "$fifo"
if [ -z "$display" ]; then
  kill "$xvfb" 2>/dev/null
  echo "xvfb-run.sh: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$display"
"$@"
rc=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $rc
