#!/usr/bin/env bash
# The programs never load a library from the folder they are started in: a
# junk file there named like each library they need must change nothing.
set -euo pipefail
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for program in "$@"; do
    for lib in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        echo "not a library" > "$dir/$lib"
    done
done
cd "$dir"
for program in "$@"; do
    if ! out=$("$program" --version 2>&1); then
        echo "FAIL: $program started in a folder of junk libraries: $out"
        exit 1
    fi
done
