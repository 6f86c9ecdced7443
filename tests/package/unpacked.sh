#!/usr/bin/env bash
# The Debian package, unpacked into a read-only root, runs with its files in the
# user's folders: the command-line tool makes a project, lists its tree and the
# library's templates, and nothing under the root changes.
# usage: unpacked.sh BUILD_DIR  (CF_PACKAGE_DEB names a package built before)
set -euo pipefail
build="$1"
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
cleanup() { chmod -R u+w "$tmp" 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

deb="${CF_PACKAGE_DEB:-}"
if [ -z "$deb" ]; then
  (cd "$build" && cpack -G DEB --config CPackConfig.cmake -B "$tmp/cpack" >"$tmp/cpack.log" 2>&1) \
    || { cat "$tmp/cpack.log" >&2; fail "cpack"; }
  deb="$(ls "$tmp"/cpack/chengfeng_*.deb)"
fi

# What the package declares and holds.
depends="$(dpkg-deb -f "$deb" Depends)"
for dep in libreoffice-writer libreoffice-l10n-zh-cn fonts-noto-cjk fonts-dejavu-core libqt6widgets6 libsqlcipher zlib1g; do
  [[ "$depends" == *"$dep"* ]] || fail "Depends lacks $dep: $depends"
done
root="$tmp/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/chengfeng usr/bin/chengfeng-cli usr/lib/chengfeng/chengfeng-cli-office \
         usr/share/chengfeng/模板库/建筑工程.GMB usr/share/chengfeng/模板库/StandardFile.GDB \
         usr/share/applications/chengfeng-records.desktop usr/share/mime/packages/chengfeng.xml \
         usr/share/icons/hicolor/scalable/apps/chengfeng-records.svg \
         usr/share/icons/hicolor/48x48/apps/chengfeng-records.png \
         usr/share/man/man1/chengfeng.1.gz usr/share/man/man1/chengfeng-cli.1.gz; do
  [ -e "$root/$f" ] || fail "missing $f"
done
# 帮助 opens the installed manual; it covers a day's work.
help="$root/usr/share/chengfeng/帮助/使用说明.html"
[ -f "$help" ] || fail "missing usr/share/chengfeng/帮助/使用说明.html"
for topic in 新建工程 新建此表格 快速增加 工程信息 一次性统计 导出PDF 批量打印 恢复; do
  grep -q "$topic" "$help" || fail "the manual says nothing of $topic"
done
# Its pictures are installed beside it, where the browser looks for them.
pictures="$(grep -o '<img [^>]*src="[^"]*"' "$help" | sed 's/.*src="\([^"]*\)"/\1/' || true)"
[ -n "$pictures" ] || fail "the manual shows no pictures"
while IFS= read -r picture; do
  [ -s "$root/usr/share/chengfeng/帮助/$picture" ] || fail "the manual's picture $picture is not installed"
done <<<"$pictures"
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" >"$tmp/lintian.out" 2>&1 || { cat "$tmp/lintian.out" >&2; fail "lintian"; }
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/chengfeng-records.desktop" || fail "desktop entry"
fi

chmod -R a-w "$root"
# Root may write anywhere: the check is the listing, not the permissions.
manifest() { (cd "$root" && find . -printf '%p %s %T@ %m\n' | LC_ALL=C sort); }
manifest >"$tmp/before"

home="$tmp/home"
mkdir -p "$home/tmp"
cd "$home"
run() {
  env -i PATH="/usr/bin:/bin" HOME="$home" TMPDIR="$home/tmp" LANG=C.UTF-8 \
    "$root/usr/bin/chengfeng-cli" "$@"
}
[ "$(run --help | head -1)" != "" ] || fail "--help"

run new "$home/工程一.GZL" --library 建筑工程.GMB >"$tmp/new.out" || fail "new"
[ -s "$home/工程一.GZL" ] || fail "no project file"
run tree "$home/工程一.GZL" >"$tmp/tree.out" || fail "tree"
[ "$(wc -l <"$tmp/tree.out")" -ge 1 ] || fail "empty tree"
run templates "$root/usr/share/chengfeng/模板库/建筑工程.GMB" >"$tmp/templates.out" || fail "templates"
[ "$(wc -l <"$tmp/templates.out")" -ge 100 ] || fail "templates: $(wc -l <"$tmp/templates.out") lines"

# A record made from a template: the packaged program drives the office.
template="$(awk -F'\t' '$4 == "1" && $7 == "素土、灰土地基检验批质量验收记录" { print $2; exit }' "$tmp/templates.out")"
[ -n "$template" ] || fail "no template to add"
run add "$home/工程一.GZL" "$template" 一层 >"$tmp/add.out" || fail "add"
run tree "$home/工程一.GZL" | grep -q "一层" || fail "the added record is not in the tree"

# A library of the user's own is found after the shipped ones.
mkdir -p "$home/.local/share/chengfeng/模板库"
cp "$root/usr/share/chengfeng/模板库/建筑工程.GMB" "$home/.local/share/chengfeng/模板库/自己的.GMB"
run new "$home/工程二.GZL" --library 自己的.GMB >/dev/null || fail "new from the user's library"
run tree "$home/工程二.GZL" >/dev/null || fail "tree of the user's project"

# The tool's second program, in the package's private folder, holds the office's
# commands: the reading ones load none of its libraries, every command answers
# its own --help, and neither program loads a library from the working folder.
bash "$here/../cli/reading-libraries.sh" "$root/usr/bin/chengfeng-cli" "$root/usr/share/chengfeng" \
  || fail "the reading commands' libraries"
bash "$here/../cli/verb-help.sh" "$root/usr/bin/chengfeng-cli" || fail "the commands' --help"
bash "$here/../cli/cwd-libraries.sh" "$root/usr/bin/chengfeng-cli" "$root/usr/lib/chengfeng/chengfeng-cli-office" \
  || fail "a library from the working folder"

manifest >"$tmp/after"
if ! diff -u "$tmp/before" "$tmp/after"; then
  fail "the unpacked root changed"
fi
echo "ok: $(basename "$deb"), $(wc -l <"$tmp/templates.out") templates"
