#!/usr/bin/env bash
# Every command that --help lists answers its own --help (and -h) with status 0
# and its usage, whichever of the tool's programs holds it.
# usage: verb-help.sh CHENGFENG_CLI
set -euo pipefail
cli="$1"
failed=0
verbs=$("$cli" --help | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
[ -n "$verbs" ] || { echo "FAIL: --help lists no command"; exit 1; }
for verb in $verbs; do
    for flag in --help -h; do
        status=0
        out=$("$cli" "$verb" "$flag" 2>&1) || status=$?
        if [ "$status" != 0 ]; then
            echo "FAIL: $verb $flag: status $status: $out"
            failed=1
        elif [[ "$(head -1 <<<"$out")" != "用法：chengfeng-cli $verb "* ]]; then
            echo "FAIL: $verb $flag does not begin with its usage: $(head -1 <<<"$out")"
            failed=1
        fi
    done
done
exit "$failed"
