#!/usr/bin/env bash
# Builds the Debian package chengfeng_<version>-1_<arch>.deb into the folder given
# (default dist/), from the build folder CF_PACKAGE_BUILD (default build/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/dist}"
build="${CF_PACKAGE_BUILD:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$build"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
(cd "$build" && cpack -G DEB --config CPackConfig.cmake -B "$out/cpack")
mv -f "$out"/cpack/*.deb "$out"/
rm -rf "$out/cpack"
ls "$out"/*.deb
