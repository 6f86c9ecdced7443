#!/usr/bin/env python3
"""Writes the source folder of the clause library 模板库/TWK.GDB.

  gentw.py CONTENT OUT    OUT/TW.txt and OUT/TWPY.txt for chengfeng-cli mkref

reference/TWK/TW.txt holds what is written by hand: the general rules and one
top-level entry per division. Under each division this adds its sub-divisions
and one entry per inspection-lot form of library/建筑工程/forms.txt (the sub-item
code, its standard, its 主控 and 一般 items), so every sub-item that has a
template is described and the entries change with the forms. TWPY.txt is copied.
Files are rewritten only when their text changed.
"""

import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from genforms import LIBRARY, expand_basis, read_codes, read_lot_forms, read_standards  # noqa: E402

MAIN = "主控项目（每一项都必须符合要求）："
GENERAL = "一般项目（抽查点的合格率达到要求，且不得有严重缺陷）："
CODE_MARK = "分项编码："
# A form's title without the words every record title ends with.
TITLE_ENDS = ("检验批质量验收记录", "质量验收记录", "记录")
# A requirement that only names where it is set reads as a sentence with 符合 before it.
NAMES_A_SOURCE = ("设计", "规范", "施工方案", "标准", "国家现行", "土建布置图", "电梯土建布置图")


def fail(message):
    sys.stderr.write("gentw: %s\n" % message)
    sys.exit(1)


def requirement(text):
    text = "符合" + text if text.startswith(NAMES_A_SOURCE) else text
    return text if text.endswith(("。", "；", "！")) else text + "。"


def short_title(title):
    for end in TITLE_ENDS:
        if title.endswith(end) and len(title) > len(end):
            return title[:-len(end)]
    return title


def entry(code, subitem, basis, title, items):
    lines = ["### " + (short_title(title) if title else subitem),
             "%s%s　分项：%s" % (CODE_MARK, code, subitem),
             "验收依据：" + basis]
    for kind, heading in (("主控", MAIN), ("一般", GENERAL)):
        lines += ["", heading]
        group = [(item, req) for k, item, req in items if k == kind]
        lines += ["%d. %s：%s" % (i, item, requirement(req)) for i, (item, req) in enumerate(group, 1)]
    return lines


def read_hand_written(path):
    """The hand-written clause text as [(top-level title, [lines])], the lines before the first title first."""
    blocks = [(None, [])]
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if CODE_MARK in line:
                fail("%s:%d: sub-item entries are made from forms.txt; write the item there" % (path, n))
            if line.startswith("# "):
                blocks.append((line[2:].strip(), [line]))
            else:
                blocks[-1][1].append(line)
    return blocks


def clause_text(content):
    lib = os.path.join(content, "library", LIBRARY)
    fb = read_codes(lib, "F_Fb.csv")
    zfb = read_codes(lib, "F_ZFb.csv")
    fx = read_codes(lib, "F_FX.csv")
    standards = read_standards(content)
    # Forms by sub-division, in the order of the library's folders: by code, then as written.
    by_subdivision = {}
    forms = read_lot_forms(os.path.join(lib, "forms.txt"))
    for line, code, basis, title, items in forms:
        where = "forms.txt:%d" % line
        if code not in fx or code[:4] not in zfb or code[:2] not in fb:
            fail("%s: sub-item code %s is not in the code tables" % (where, code))
        by_subdivision.setdefault(code[:4], []).append((code, line, expand_basis(basis, standards, where), title, items))

    hand = os.path.join(content, "reference", "TWK", "TW.txt")
    blocks = read_hand_written(hand)
    divisions = {name + "分部": d for d, name in fb.items()}
    placed = set()
    out = []
    for title, lines in blocks:
        while lines and not lines[-1].strip():
            lines = lines[:-1]
        if out and lines:
            out.append("")
        out += lines
        d = divisions.get(title)
        if d is None:
            continue
        placed.add(d)
        for s in sorted(s for s in by_subdivision if s[:2] == d):
            out += ["", "## %s子分部" % zfb[s]]
            for code, _, basis, form_title, items in sorted(by_subdivision[s], key=lambda f: (f[0], f[1])):
                out += [""] + entry(code, fx[code], basis, form_title, items)
    missing = sorted({s[:2] for s in by_subdivision} - placed)
    if missing:
        fail("%s: no entry '# <division>分部' for %s" % (hand, ", ".join(fb[d] + "分部" for d in missing)))
    return "\n".join(out) + "\n"


def write_if_changed(path, text):
    if os.path.isfile(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    content, out = argv[1], argv[2]
    os.makedirs(out, exist_ok=True)
    write_if_changed(os.path.join(out, "TW.txt"), clause_text(content))
    with open(os.path.join(content, "reference", "TWK", "TWPY.txt"), encoding="utf-8") as f:
        write_if_changed(os.path.join(out, "TWPY.txt"), f.read())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
