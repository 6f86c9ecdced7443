#!/usr/bin/env bash
# The commands that need neither the office nor widgets start as a small
# program does: chengfeng-cli links no widget, GUI, office or PDF library, and
# running each of them loads none (the dynamic loader's own account,
# LD_DEBUG=files); a command of the office, handed to the other program, does.
# usage: reading-libraries.sh CHENGFENG_CLI APP_DIR
set -euo pipefail
cli="$1"
app="$2"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share"
mkdir -p "$HOME"
heavy='libQt6(Widgets|Gui|Svg|SvgWidgets|PrintSupport|Network|XcbQpa|OpenGL)|libuno_|libcppu|libsal3|libqpdf|libxcb|libX11|libGL|libEGL|libfontconfig|libfreetype'
failed=0
fail() { echo "FAIL: $*"; failed=1; }

needed=$(readelf -d "$cli" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if bad=$(grep -E "$heavy" <<<"$needed"); then
    fail "$cli needs $(tr '\n' ' ' <<<"$bad")"
fi
if bad=$(ldd "$cli" | grep -E "$heavy"); then
    fail "$cli loads through its libraries: $(awk '{print $1}' <<<"$bad" | tr '\n' ' ')"
fi

project="$tmp/工程.GZL"
"$cli" --home "$app" new "$project" --library 建筑工程.GMB >/dev/null
# expected status, then the arguments; PROJECT, LIBRARY, TWK and PYK stand for
# the files. office: the run is handed over and must load the office's libraries.
while read -r expect line; do
    [ -n "$expect" ] || continue
    line=${line//PROJECT/$project}
    line=${line//LIBRARY/$app/模板库/建筑工程.GMB}
    line=${line//TWK/$app/模板库/TWK.GDB}
    line=${line//PYK/$app/模板库/PYK.GDB}
    read -r -a args <<<"$line"
    rm -f "$tmp"/ld.*
    status=0
    LD_DEBUG=files LD_DEBUG_OUTPUT="$tmp/ld" "$cli" --home "$app" "${args[@]}" >"$tmp/out" 2>"$tmp/err" </dev/null || status=$?
    loaded=$(cat "$tmp"/ld.* 2>/dev/null | grep -o 'file=[^ ;]*' | sed 's/^file=//' | sort -u)
    bad=$(grep -E "$heavy" <<<"$loaded" || true)
    if [ "$expect" = office ]; then
        [ -n "$bad" ] || fail "${args[*]}: handed over, but no office library was loaded"
        [ "$status" = 0 ] || fail "${args[*]}: status $status: $(cat "$tmp/err")"
        continue
    fi
    [ "$status" = "$expect" ] || fail "${args[*]}: status $status, not $expect: $(cat "$tmp/err")"
    [ -z "$bad" ] || fail "${args[*]} loaded $(tr '\n' ' ' <<<"$bad")"
done <<'TABLE'
0 --version
0 --help
0 help
0 tree --help
0 tree PROJECT
0 tree PROJECT --json
0 templates LIBRARY
0 codes LIBRARY --json
1 dump PROJECT 1 -
0 info PROJECT --json
0 info PROJECT --set 工程名称=一期
0 find PROJECT 工程
0 find LIBRARY 地基
0 check PROJECT
0 check PROJECT --repair
0 clauses TWK 1
0 phrases PYK
0 settings
1 settings NoSuchKey
0 recovery --json
0 symbols
0 symbols 0 --json
0 env --no-office
0 env --no-office --json
0 copy PROJECT PROJECT.copy.GZL
2 tree
2 nosuch
office add --help
TABLE
exit "$failed"
