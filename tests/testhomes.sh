#!/usr/bin/env bash
# A test finds the folders it was given (home, temporary, runtime) even after
# every test home was removed: the launcher that cf_add_test puts in front of
# each test makes them. Arguments: a folder to use as the home, "x" when the
# launcher gives an X server ("plain" otherwise), then the launcher's command.
set -u
base="$1"
kind="$2"
shift 2
rm -rf "$base"
export HOME="$base" TMPDIR="$base/tmp" XDG_RUNTIME_DIR="$base/runtime"
check='test -d "$HOME" && test -d "$TMPDIR" && test -d "$XDG_RUNTIME_DIR" &&
  test "$(stat -c %a "$XDG_RUNTIME_DIR")" = 700'
if [ "$kind" = x ] && command -v Xvfb >/dev/null 2>&1; then
  check="$check"' && test -n "${DISPLAY:-}"'
fi
"$@" sh -c "$check"
rc=$?
rm -rf "$base"
if [ $rc -ne 0 ]; then
  echo "testhomes.sh: the folders of a test are missing under: $*" >&2
fi
exit $rc
