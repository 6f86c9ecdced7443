#!/usr/bin/env bash
# Installs what is missing, builds from scratch in its own folder and runs every
# test. Tests that embed the editor need an X server: one is started here when
# none is given.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CF_TEST_BUILD:-$root/build-test}"
"$root/scripts/install-deps.sh"
rm -rf "$build"
"$root/scripts/build.sh" "$build"

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 91 120); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":$n"
      for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
      break
    fi
  done
fi

cd "$build"
ctest --output-on-failure -j"${CF_TEST_JOBS:-2}" "$@"
