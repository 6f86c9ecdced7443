#!/usr/bin/env bash
# A whole project made the way a script makes one, with chengfeng-cli alone:
# every step's output is checked (the listings through --json and jq), and the
# records' text is read back from the PDF the tool exports.
# usage: whole-project.sh CHENGFENG-CLI APPLICATION_FOLDER
set -Eeuo pipefail
# A step that fails without a check of its own says where.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR
cli=$(realpath "$1")
export CHENGFENG_HOME=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
P=$work/滨江花园3号楼.GZL

fail() { echo "FAIL: $*" >&2; exit 1; }
same() { [ "$1" == "$2" ] || fail "$3: got [$1], expected [$2]"; }
has() { case "$1" in *"$2"*) ;; *) fail "$3: [$2] not in [$1]" ;; esac; }
lacks() { case "$1" in *"$2"*) fail "$3: [$2] in [$1]" ;; esac; }
# The node the tree lists under that name, and the tree's column for an ID.
node() { "$cli" tree "$P" --json | jq -er --arg n "$1" '[.[] | select(.name == $n) | .id] | if length == 1 then .[0] else error("\($n): \(length) nodes") end'; }
field() { "$cli" tree "$P" --json | jq -er --argjson i "$1" ".[] | select(.id == \$i) | .$2"; }
# A record as printed: its PDF's text without blanks or line breaks.
text() { "$cli" export "$P" - --node "$1" 2>/dev/null | pdftotext - - | tr -d '[:space:]'; }
clean() { same "$("$cli" check "$P" --json)" "[]" "check after $1"; }

# ---- a new project on the application's library, its information filled in
same "$("$cli" new "$P" --library 建筑工程.GMB)" "$P" "new"
same "$("$cli" tree "$P" --json | jq -c '[.[] | [.depth, .sid, .name]]')" '[[0,-1,"滨江花园3号楼"]]' "tree of a new project"
root=$(node 滨江花园3号楼)
info=$("$cli" info "$P" --set 工程名称=滨江花园3号楼 --set 施工单位=江城建设集团 --set 监理单位=江城监理有限公司 \
       --set 专业工长=王立 --json)
same "$(jq -r '.[] | select(.name == "施工单位") | .value' <<<"$info")" "江城建设集团" "info --set"
same "$(jq -r '.[] | select(.name == "专业工长") | .bookmark' <<<"$info")" "GC专业工长" "info's bookmark"
clean "new and info"

# ---- folders, and records from templates
foundation=$("$cli" folder "$P" "$root" 地基与基础)
same "$(node 地基与基础) $(field "$foundation" pid) $(field "$foundation" sid)" "$foundation $root 0" "folder"
"$cli" folder "$P" "$foundation" 主体结构 --beside >/dev/null
same "$(field "$(node 主体结构)" pid)" "$root" "a folder beside"
lot=$("$cli" templates 建筑工程.GMB --json | jq -er '[.[] | select(.sid == 1 and .code == "010101") | .id][0]')
same "$("$cli" templates 建筑工程.GMB --json | jq -r --argjson i "$lot" '.[] | select(.id == $i) | .name')" \
     "素土、灰土地基检验批质量验收记录" "the template of 010101"
# The names come as a UTF-8 list with a byte-order mark on standard input.
made=$(printf '\xef\xbb\xbf一层①~⑤轴\r\n二层①~⑤轴\r\n' | "$cli" add "$P" "$lot" --at "$foundation" --names -)
same "$(cut -f2,3 <<<"$made" | tr '\t\n' ' |')" "1 素土、灰土地基检验批质量验收记录|2 一层①~⑤轴|2 二层①~⑤轴|" "add --names -"
group=$(node 素土、灰土地基检验批质量验收记录)
first=$(node 一层①~⑤轴)
second=$(node 二层①~⑤轴)
same "$(field "$group" pid) $(field "$first" pid) $(field "$first" code) $(field "$first" mbid)" \
     "$foundation $group 010101 $lot" "the records' places and codes"
# The lot name is written into each record as it is made.
has "$(text "$first")" "一层①~⑤轴" "CheckPosition of a new record"
# Quick add copies a record beside it.
third=$("$cli" quickadd "$P" "$second" 三层①~⑤轴 | cut -f1)
same "$(field "$third" pid) $(field "$third" name)" "$group 三层①~⑤轴" "quickadd"
has "$(text "$third")" "三层①~⑤轴" "CheckPosition of a quick-added record"

# ---- a template of another library, made by mklib
mkdir -p other/01_补充表格
cp "$CHENGFENG_HOME/模板库/报验表.doc" other/01_补充表格/01_工程报验单.doc
printf '01,地基与基础\n' >other/F_Fb.csv
printf '0101,地基\n' >other/F_ZFb.csv
printf '010101,素土、灰土地基\n' >other/F_FX.csv
"$cli" mklib other 补充.GMB 2>/dev/null
form=$("$cli" templates 补充.GMB --json | jq -er '.[] | select(.name == "工程报验单") | .id')
"$cli" add "$P" "$form" --library 补充.GMB --at "$foundation" 第一次报验 >/dev/null
same "$(field "$(node 工程报验单)" pid)" "$foundation" "add --library"
same "$("$cli" info "$P" --json | jq -r '.[] | select(.name == "工程名称") | .value')" "滨江花园3号楼" "the project's own library kept"

# ---- a Word file from outside, read from standard input
imported=$("$cli" import "$P" "$foundation" - --name 地基承载力检测报告 <"$CHENGFENG_HOME/模板库/报验表.doc")
same "$(field "$imported" name) $(field "$imported" sid)" "地基承载力检测报告 2" "import -"
code=0; "$cli" import "$P" "$foundation" - <"$CHENGFENG_HOME/模板库/报验表.doc" 2>/dev/null || code=$?
same "$code" 2 "import - without --name"
clean "the additions"

# ---- filling, inserting and 评定
day=$(date +%Y年%m月%d日)
for id in $("$cli" tree "$P" --json | jq --argjson g "$group" '.[] | select(.pid == $g) | .id'); do
    same "$("$cli" fill "$P" "$id" --all --date)" "$id	stored" "fill --all --date $id"
done
same "$("$cli" fill "$P" "$first" --all --date)" "$first	unchanged" "a second fill"
record=$(text "$first")
has "$record" "江城建设集团" "the poured information"
# Either day when the fill ran across midnight.
case "$record" in *"$day"* | *"$(date +%Y年%m月%d日)"*) ;; *) fail "the poured date: not in [$record]" ;; esac
same "$("$cli" fill "$P" "$first" --result)" "$first	stored" "fill --result"
has "$(text "$first")" "合格" "评定"
phrase=$("$cli" phrases "$CHENGFENG_HOME/模板库/PYK.GDB" 0 --json |
         jq -er '[.[] | select(.name == "主控项目") | .id][0]')
line=$("$cli" phrases "$CHENGFENG_HOME/模板库/PYK.GDB" 0 --id "$phrase" | head -n 1)
same "$("$cli" insert "$P" "$second" --text "$line" --at ResultCell)" "$second	stored" "insert --text"
unit=$("$cli" symbols UnitString | sed -n 2p)
same "$("$cli" insert "$P" "$second" --symbol UnitString:2 --at CheckPosition)" "$second	stored" "insert --symbol"
record=$(text "$second")
has "$record" "$(tr -d '[:space:]' <<<"$line")" "the inserted phrase"
has "$record" "二层①~⑤轴$unit" "the inserted symbol"
clause=$("$cli" clauses "$CHENGFENG_HOME/模板库/TWK.GDB" 1 --json | jq -er '[.[] | select(.depth > 0) | .id][0]')
"$cli" insert "$P" "$third" --clause "1:$clause" --at ResultCell >/dev/null
has "$(text "$third")" "$("$cli" clauses "$CHENGFENG_HOME/模板库/TWK.GDB" 1 --id "$clause" | head -n 1 | tr -d '[:space:]')" \
    "the inserted clause"
python3 - 签名.png <<'EOF'
import struct, sys, zlib
w, h = 60, 24
rows = b"".join(b"\0" + b"\x20\x40\xc0" * w for _ in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                              + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
EOF
pictures() { "$cli" export "$P" pictures.pdf --node "$1" 2>/dev/null >/dev/null; pdfimages -list pictures.pdf | tail -n +3 | wc -l; }
before=$(pictures "$third")
same "$("$cli" insert "$P" "$third" --picture 签名.png)" "$third	stored" "insert --picture"
same "$(pictures "$third")" "$((before + 1))" "the inserted picture"
code=0; "$cli" insert "$P" "$third" --text x --at 没有的书签 2>/dev/null || code=$?
same "$code" 1 "insert at a bookmark the record lacks"
clean "the edits"

# ---- statistics and the inspection application
"$cli" stats "$P" >stats.txt
statistics=$(node "分部(子分部)分项统计")
same "$(field "$statistics" tid)" "-1" "the statistics folder"
same "$("$cli" tree "$P" --json | jq -r --argjson s "$statistics" '[.[] | select(.pid == $s) | .name] | join("|")')" \
     "地基与基础" "the division record"
has "$(text "$(node 素土、灰土地基)")" "素土、灰土地基" "the sub-item record"
same "$("$cli" inspect "$P" "$first")" "$first	stored" "inspect"
record=$(text "$first")
has "$record" "江城监理有限公司" "the application's supervisor"
has "$record" "一层①~⑤轴素土、灰土地基" "the application's place"
clean "stats and inspect"

# ---- renaming, cloning, deleting, moving, finding
"$cli" rename "$P" "$third" "三层①~⑤轴（复验）" >/dev/null
same "$(field "$third" name)" "三层①~⑤轴（复验）" "rename"
has "$(text "$third")" "三层①~⑤轴（复验）" "CheckPosition after rename"
clone=$("$cli" clone "$P" "$third")
same "$(field "$clone" name) $(field "$clone" pid)" "复件 三层①~⑤轴（复验） $group" "clone"
has "$(text "$clone")" "复件三层①~⑤轴（复验）" "CheckPosition of the clone"
"$cli" delete "$P" "$clone" >/dev/null
same "$("$cli" tree "$P" --json | jq --argjson c "$clone" '[.[] | select(.id == $c)] | length')" 0 "delete"
# The re-inspected lot goes before the second one, and stays there.
same "$("$cli" move "$P" "$third" --up | cut -f1,2)" "$third	$group" "move --up"
same "$("$cli" tree "$P" --json | jq -c --argjson g "$group" '[.[] | select(.pid == $g) | .name][0:3]')" \
     '["一层①~⑤轴","三层①~⑤轴（复验）","二层①~⑤轴"]' "the order after move"
# find walks the nodes in the order they were made, as the window's filter does.
same "$("$cli" find "$P" 层①~⑤轴 --json | jq -c '[.[] | .id]')" "[$first,$second,$third]" "find"
same "$("$cli" find "$P" 没有这个名称 --json)" "[]" "find with no match"

# ---- a record out and back, a copy, the archive
"$cli" dump "$P" "$imported" - >imported.doc
cmp -s imported.doc "$CHENGFENG_HOME/模板库/报验表.doc" || fail "dump - of the imported record"
"$cli" dump "$P" "$second" second.doc
same "$("$cli" dump "$P" "$first" - | "$cli" put "$P" "$imported" -)" "$imported" "put -"
"$cli" dump "$P" "$imported" - | cmp -s - <("$cli" dump "$P" "$first" -) || fail "put - stored other bytes"
"$cli" put "$P" "$second" second.doc >/dev/null
"$cli" dump "$P" "$second" - | cmp -s - second.doc || fail "put FILE stored other bytes"
"$cli" copy "$P" 副本.GZL >/dev/null
same "$("$cli" tree 副本.GZL --json)" "$("$cli" tree "$P" --json)" "copy"
"$cli" export "$P" 滨江花园3号楼.pdf 2>export.err >export.txt
documents=$("$cli" tree "$P" --json | jq '[.[] | select(.sid == 2)] | length')
same "$(wc -l <export.txt)" "$documents" "one export line per record"
lacks "$(cat export.txt)" "error" "export"
same "$(pdfinfo 滨江花园3号楼.pdf | sed -n 's/^Title: *//p')" "滨江花园3号楼" "the archive's title"
archive=$(pdftotext 滨江花园3号楼.pdf - | tr -d '[:space:]')
# The statistics were made before the rename, and keep the names of then.
has "$archive" "检验批部位/区段一层①~⑤轴二层①~⑤轴三层①~⑤轴监理" "the archive's sub-item record"
has "$archive" "三层①~⑤轴（复验）" "the archive's renamed record"
has "$archive" "我方已完成一层①~⑤轴素土、灰土地基工作" "the archive's application"
clean "the whole session"
echo "whole project: every step as expected"
