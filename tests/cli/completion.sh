#!/usr/bin/env bash
# The completion offers what the program's --help lists: verbs, each verb's own
# options, and the folders after --home.
set -euo pipefail
cli=$1
script=$2
. /usr/share/bash-completion/bash_completion
. "$script"
export PATH="$(dirname "$cli"):$PATH"
fail=0

complete_line() {  # words...; the last word is the one being completed
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _chengfeng_cli chengfeng-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

expect() {  # expected-lines, words...
    local want=$1; shift
    local got
    got=$(complete_line "$@")
    if [ "$got" != "$want" ]; then
        echo "FAIL: '$*' completed to [$got], expected [$want]"
        fail=1
    fi
}

expect $'recovery\nrename\nrestore' chengfeng-cli re
expect $'recovery\nrename\nrestore' chengfeng-cli --home /tmp re
expect $'--help\n--home' chengfeng-cli --h
expect $'--help\n--home\n--version' chengfeng-cli --
expect $'--all\n--date\n--flagged\n--help\n--result' chengfeng-cli fill a.GZL 3 --
expect $'--at\n--clause\n--help\n--phrase\n--picture\n--symbol\n--text' chengfeng-cli insert a.GZL 3 --
expect $'--force\n--help\n--library' chengfeng-cli new x.GZL --
# Every verb the program lists is offered.
verbs=$("$cli" --help | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p' | sort)
expect "$verbs" chengfeng-cli ''

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/模板库" && touch "$dir/a.GMB" "$dir/b.txt"
cd "$dir"
expect "模板库" chengfeng-cli --home ''
expect $'a.GMB\n模板库' chengfeng-cli new x.GZL --library ''
# A verb with sub-verbs offers them first, then files.
expect $'add\nchange\nremove' chengfeng-cli signer ''
expect 'change' chengfeng-cli signer ch
expect $'a.GMB\nb.txt\n模板库' chengfeng-cli signer add ''
# A certificate is a PKCS#12 file.
touch "$dir/证书.p12" "$dir/旧.PFX" "$dir/c.pfx"
expect $'c.pfx\n旧.PFX\n模板库\n证书.p12' chengfeng-cli export a.GZL out.pdf --sign ''
# What names a node, a signer or a place is no file.
for option in --node --signer --id --position --name --role --unit; do
    expect '' chengfeng-cli export a.GZL out.pdf "$option" ''
done
exit $fail
