#!/usr/bin/env bash
# Installs what is missing, builds from scratch in its own folder and runs every
# test. Tests that embed the editor start an X server of their own
# (tests/xvfb-run.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CF_TEST_BUILD:-$root/build-test}"
"$root/scripts/install-deps.sh"
rm -rf "$build"
"$root/scripts/build.sh" "$build"

cd "$build"
ctest --output-on-failure -j"${CF_TEST_JOBS:-2}" "$@"
