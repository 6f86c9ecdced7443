#!/usr/bin/env bash
# Installs what is missing, builds in its own folder (from scratch under CI or
# with --clean) and runs every test; other arguments go to ctest. Tests that
# embed the editor start an X server of their own (tests/xvfb-run.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CF_TEST_BUILD:-$root/build-test}"
"$root/scripts/install-deps.sh"
# CI (and --clean) start from nothing; otherwise the build is incremental.
if [ "${CI:-}" = "true" ] || [ "${1:-}" = "--clean" ]; then
  [ "${1:-}" = "--clean" ] && shift
  rm -rf "$build"
fi
"$root/scripts/build.sh" "$build"

cd "$build"
ctest --output-on-failure -j"${CF_TEST_JOBS:-2}" "$@"
