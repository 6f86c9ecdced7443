#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application on the sample
# application folder that the build lays out beside the executable.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
export FONTCONFIG_FILE="$root/build/bin/fonts/fonts.conf"
[ -f "$FONTCONFIG_FILE" ] || unset FONTCONFIG_FILE
exec "$root/build/bin/chengfeng" "$@"
