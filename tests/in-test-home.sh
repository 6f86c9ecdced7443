#!/usr/bin/env bash
# Runs one test in the folders its environment names, making them when they are
# missing: a run after the test homes were removed must find them as the first
# run after configuring did. The runtime folder is the user's own (mode 0700).
set -u
for dir in "${HOME:-}" "${TMPDIR:-}" "${XDG_RUNTIME_DIR:-}"; do
  if [ -n "$dir" ] && ! mkdir -p "$dir"; then
    echo "in-test-home.sh: cannot make $dir" >&2
    exit 1
  fi
done
if [ -n "${XDG_RUNTIME_DIR:-}" ]; then
  chmod 700 "$XDG_RUNTIME_DIR" || exit 1
fi
exec "$@"
