#!/usr/bin/env python3
"""Builds the sample application folder's forms and files from content/.

  genforms.py forms CONTENT STAGE          record forms as .fodt in STAGE/fodt, their places in STAGE/layout.tsv
  genforms.py convert STAGE PROFILE_DIR    STAGE/fodt/*.fodt -> STAGE/doc/*.doc in one office run
  genforms.py assemble CONTENT STAGE OUT   the template library source folder (documents, code tables, manifest)
  genforms.py app CONTENT STAGE APP_DIR    fixed forms, GBK text files, reference folders, fonts.conf
"""

import csv
import os
import pathlib
import shutil
import struct
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fodt import Cell, Document, covered  # noqa: E402

LIBRARY = "建筑工程"
W = 17.0  # text width of an A4 page with 2 cm side margins
DATE_BLANK = "      年    月    日"

# Written in GBK, as the program reads them.
GBK_FILES = {"ZXBZ.GDB", "FileList.txt", "SpecialSign.ini", "InfoConfig.ini"}
# Folders the program expects even when empty.
APP_FOLDERS = ["模板库", "我的工程", "其他资料", "特殊字符/Images", "法规资料", "管理规程", "施工组织设计", "施工工艺"]


def fail(message):
    sys.stderr.write("genforms: %s\n" % message)
    sys.exit(1)


def read_codes(folder, name):
    rows = []
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                code, text = line.split(",", 1)
                rows.append((code, text))
    return dict(rows)


def read_lot_forms(path):
    """Inspection-lot forms: [(line, code, basis, title or None, [(kind, item, requirement)])]."""
    forms = []
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("="):
                parts = [p.strip() for p in line[1:].split("|")]
                if len(parts) not in (2, 3):
                    fail("%s:%d: expected '= code | basis [| title]'" % (path, n))
                forms.append((n, parts[0], parts[1], parts[2] if len(parts) == 3 else None, []))
                continue
            kind, _, rest = line.partition(" ")
            if kind not in ("主控", "一般") or "|" not in rest or not forms:
                fail("%s:%d: expected '主控|一般 item | requirement'" % (path, n))
            item, requirement = [p.strip() for p in rest.split("|", 1)]
            forms[-1][4].append((kind, item, requirement))
    return forms


# ---------------------------------------------------------------- shared parts

def numbering_block(doc, code):
    """Table 1 of every record form: the sequence number goes into row 3, columns 3, 5 and 7."""
    doc.table([
        (0.5, [Cell(5.35, "{CodeCell0}编　　号", size=9)]),
        (0.5, [Cell(1.6, "分项代码", size=9), Cell(3.75, code, size=9)]),
        (0.6, [Cell(1.6, "顺 序 号", size=9), Cell(0.35, "", borders="tb"), Cell(0.9, ""),
               Cell(0.35, "", borders="tb"), Cell(0.9, ""), Cell(0.35, "", borders="tb"), Cell(0.9, "")]),
    ], align="right")
    doc.paragraph("", size=4, space_after=0)


def signature(role, name_field, date_mark):
    return "<%s\n<\n<%s\n>{%s:%s}" % (role, name_field, date_mark, DATE_BLANK)


def vertical(label, rows):
    return "\n".join(label) if rows >= len(label) else label[:2] + "\n" + label[2:]


# ---------------------------------------------------------------- library forms

def lot_form(code, subitem, division, subdivision, basis, title, items):
    doc = Document()
    doc.title(title)
    numbering_block(doc, code)
    rows = [
        (0.8, [Cell(2.9, "单位(子单位)\n工程名称"), Cell(3.0, "{GC工程名称}", size=9.5),
               Cell(2.6, "分部(子分部)\n工程名称"), Cell(3.0, "%s/\n%s" % (division, subdivision), size=9.5),
               Cell(2.2, "分项工程\n名称"), Cell(3.3, "{SubEntry:%s}" % subitem, size=9.5)]),
        (0.8, [Cell(2.9, "施工单位"), Cell(3.0, "{GC施工单位}", size=9.5), Cell(2.6, "项目负责人"),
               Cell(3.0, "{GC项目经理}", size=9.5), Cell(2.2, "检验批容量"), Cell(3.3, "")]),
        (0.8, [Cell(2.9, "分包单位"), Cell(3.0, "{GC分包单位}", size=9.5), Cell(2.6, "分包单位\n项目负责人"),
               Cell(3.0, "{GC分包负责人}", size=9.5), Cell(2.2, "检验批部位"), Cell(3.3, "{CheckPosition}", size=9.5)]),
        (0.8, [Cell(2.9, "施工依据"), Cell(5.6, ""), Cell(2.2, "验收依据"), Cell(6.3, basis.replace("》", "》\n", 1), size=9)]),
        (0.9, [Cell(1.8, ""), Cell(4.2, "验收项目"), Cell(4.4, "设计要求及\n规范规定"),
               Cell(2.2, "最小/实际\n抽样数量", size=9), Cell(2.6, "检查记录"), Cell(1.8, "检查\n结果")]),
    ]
    for kind, label in (("主控", "主控项目"), ("一般", "一般项目")):
        group = [(item, req) for k, item, req in items if k == kind]
        for i, (item, req) in enumerate(group):
            first = Cell(1.0, vertical(label, len(group)), rowspan=len(group)) if i == 0 else covered(1.0)
            rows.append((0.7, [first, Cell(0.8, str(i + 1)), Cell(4.2, "<" + item, size=9),
                               Cell(4.4, "<" + req, size=9), Cell(2.2, "/", size=9), Cell(2.6, ""), Cell(1.8, "")]))
    rows.append((2.6, [Cell(2.9, "施工单位\n检查结果"),
                       Cell(14.1, "<{ResultCell}\n<\n<专业工长：{GC专业工长}　　　　项目专业质量检查员：{GC质量检查员}\n>{日期:%s}"
                            % DATE_BLANK, valign="top")]))
    rows.append((2.4, [Cell(2.9, "监理单位\n验收结论"),
                       Cell(14.1, "<\n<\n<专业监理工程师：{GC专业监理工程师}\n>{日期0:%s}" % DATE_BLANK, valign="top")]))
    doc.table(rows)
    return doc


def material_form():
    doc = Document()
    doc.title("材料进场验收记录")
    numbering_block(doc, "")
    widths = [0.9, 2.4, 1.9, 1.5, 2.5, 1.8, 2.2, 2.2, 1.6]
    rows = [
        (0.8, [Cell(2.4 + 0.9, "工程名称"), Cell(7.7, "{GC工程名称}", size=9.5), Cell(2.2, "进场日期"),
               Cell(3.8, "{日期1:%s}" % DATE_BLANK, size=9.5)]),
        (0.8, [Cell(3.3, "施工单位"), Cell(7.7, "{GC施工单位}", size=9.5), Cell(2.2, "使用部位"),
               Cell(3.8, "{CheckPosition}", size=9.5)]),
        (0.8, [Cell(3.3, "分项工程"), Cell(7.7, "{SubEntry}", size=9.5), Cell(2.2, "供货单位"), Cell(3.8, "")]),
        (0.9, [Cell(w, t, size=9) for w, t in zip(widths, [
            "序号", "材料名称", "规格型号", "进场\n数量", "生产厂家", "合格证号", "检验项目", "检验结果", "备注"])]),
    ]
    for i in range(10):
        rows.append((0.7, [Cell(widths[0], str(i + 1), size=9)] + [Cell(w, "") for w in widths[1:]]))
    rows.append((2.2, [Cell(3.3, "检验意见"), Cell(13.7, "<{ResultCell}\n<\n<附件：出厂合格证、检验报告　　份", valign="top")]))
    rows.append((0.7, [Cell(3.3, "签字栏", rowspan=2), Cell(5.8, "监理（建设）单位"), Cell(7.9, "施工单位")]))
    rows.append((2.0, [covered(3.3),
                       Cell(5.8, "<专业监理工程师：\n<{GC专业监理工程师}\n>{日期0:%s}" % DATE_BLANK, valign="top"),
                       Cell(7.9, "<专业质检员：{GC质量检查员}\n<专业工长：{GC专业工长}\n>{日期:%s}" % DATE_BLANK,
                            valign="top")]))
    doc.table(rows)
    return doc


def concealed_form():
    doc = Document()
    doc.title("隐蔽工程验收记录")
    numbering_block(doc, "")
    rows = [
        (0.8, [Cell(2.6, "工程名称"), Cell(8.4, "{GC工程名称}", size=9.5), Cell(2.2, "隐检日期"),
               Cell(3.8, "{日期1:%s}" % DATE_BLANK, size=9.5)]),
        (0.8, [Cell(2.6, "隐检项目"), Cell(8.4, "{SubEntry}", size=9.5), Cell(2.2, "施工单位"),
               Cell(3.8, "{GC施工单位}", size=9)]),
        (0.8, [Cell(2.6, "隐检部位"), Cell(14.4, "<{CheckPosition}", size=9.5)]),
        (1.6, [Cell(2.6, "隐检依据"),
               Cell(14.4, "<施工图图号　　　　　　　，设计变更/洽商（编号　　　　　　）及有关国家现行标准等。\n"
                          "<主要材料名称及规格/型号：", size=9.5, valign="top")]),
        (8.5, [Cell(2.6, "隐\n检\n内\n容"), Cell(14.4, "<", valign="top")]),
        (2.8, [Cell(2.6, "检查结论"),
               Cell(14.4, "<{ResultCell}\n<\n<□同意隐蔽　　□不同意隐蔽，修改后复查", valign="top")]),
        (0.7, [Cell(2.6, "签字栏", rowspan=2), Cell(5.0, "监理（建设）单位"), Cell(3.2, "专业技术负责人"),
               Cell(3.1, "专业质检员"), Cell(3.1, "专业工长")]),
        (2.0, [covered(2.6), Cell(5.0, "<{GC专业监理工程师}\n<\n>{日期0:%s}" % DATE_BLANK, valign="top"),
               Cell(3.2, "{GC项目技术负责人}", valign="top"), Cell(3.1, "{GC质量检查员}", valign="top"),
               Cell(3.1, "{GC专业工长}\n\n{日期:    年  月  日}", valign="top", size=9)]),
    ]
    doc.table(rows)
    return doc


def briefing_form():
    doc = Document()
    doc.title("技术交底记录")
    numbering_block(doc, "")
    rows = [
        (0.8, [Cell(2.6, "工程名称"), Cell(8.4, "{GC工程名称}", size=9.5), Cell(2.2, "交底日期"),
               Cell(3.8, "{日期1:%s}" % DATE_BLANK, size=9.5)]),
        (0.8, [Cell(2.6, "施工单位"), Cell(8.4, "{GC施工单位}", size=9.5), Cell(2.2, "分项工程"),
               Cell(3.8, "{SubEntry}", size=9)]),
        (0.8, [Cell(2.6, "交底部位"), Cell(8.4, "{CheckPosition}", size=9.5), Cell(2.2, "交底提要"), Cell(3.8, "")]),
        (13.5, [Cell(17.0, "<交底内容：", valign="top")]),
        (1.2, [Cell(2.6, "交底情况"), Cell(14.4, "<{ResultCell}")]),
        (0.7, [Cell(2.6, "签字栏", rowspan=2), Cell(4.8, "审核人"), Cell(4.8, "交底人"), Cell(4.8, "接受交底人")]),
        (1.6, [covered(2.6), Cell(4.8, "{GC项目技术负责人}\n\n{日期0:    年  月  日}", valign="top", size=9.5),
               Cell(4.8, "\n\n{日期:    年  月  日}", valign="top", size=9.5), Cell(4.8, "")]),
    ]
    doc.table(rows)
    return doc


COMMON_FORMS = [("材料进场验收记录", material_form), ("隐蔽工程验收记录", concealed_form), ("技术交底记录", briefing_form)]


# ---------------------------------------------------------------- fixed forms

def acceptance_form(kind):
    """分部 / 子分部 acceptance record; the statistics rows start at TJTable."""
    doc = Document()
    if kind == "分部":
        doc.title("{FBZFBTitle:　　　　}分部工程质量验收记录")
        head = [("子分部工程\n数量", ""), ("分项工程\n数量", "")]
        columns = ["子分部工程名称", "分项工程数量", "施工单位检查结果", "监理单位验收结论"]
    else:
        doc.title("{FBZFBTitle:　　　　}子分部工程质量验收记录")
        head = [("分部工程\n名称", ""), ("分项工程\n数量", "")]
        columns = ["分项工程名称", "检验批数量", "施工单位检查结果", "监理单位验收结论"]
    doc.table([
        (0.85, [Cell(2.9, "单位(子单位)\n工程名称"), Cell(5.1, "{GC工程名称}", size=9.5), Cell(2.6, head[0][0]),
                Cell(1.9, head[0][1]), Cell(2.6, head[1][0]), Cell(1.9, head[1][1])]),
        (0.85, [Cell(2.9, "施工单位"), Cell(5.1, "{GC施工单位}", size=9.5), Cell(2.6, "项目负责人"),
                Cell(1.9, "{GC项目经理}", size=9), Cell(2.6, "技术(质量)\n负责人"), Cell(1.9, "{GC项目技术负责人}", size=9)]),
        (0.85, [Cell(2.9, "分包单位"), Cell(5.1, "{GC分包单位}", size=9.5), Cell(2.6, "分包单位\n负责人"),
                Cell(1.9, "{GC分包负责人}", size=9), Cell(2.6, "分包内容"), Cell(1.9, "")]),
    ])
    doc.gap()
    # Room for the largest division of GB 50300 (通风与空调, 20 sub-divisions), one name a line.
    widths = [7.6, 2.4, 3.5, 3.5]
    rows = [(0.8, [Cell(w, t, borders="notop") for w, t in zip(widths, columns)])]
    for i in range(20):
        rows.append((0.56, [Cell(widths[0], "<{TJTable}" if i == 0 else "<", size=9, line="0.42cm")]
                     + [Cell(w, "", size=9, line="0.42cm") for w in widths[1:]]))
    doc.table(rows)
    doc.gap()
    rows = [
        (0.75, [Cell(7.6, "质量控制资料", borders="notop"), Cell(5.9, "", borders="notop"), Cell(3.5, "", borders="notop")]),
        (0.75, [Cell(7.6, "安全和功能检验结果"), Cell(5.9, ""), Cell(3.5, "")]),
        (0.75, [Cell(7.6, "观感质量检验结果"), Cell(5.9, ""), Cell(3.5, "")]),
        (1.5, [Cell(3.0, "综合验收\n结论"), Cell(14.0, "")]),
        (2.8, [Cell(4.25, signature("施工单位", "项目负责人：", "日期"), size=9.5, valign="top"),
               Cell(4.25, signature("勘察单位", "项目负责人：{GC勘察单位负责人}", "日期0"), size=9.5, valign="top"),
               Cell(4.25, signature("设计单位", "项目负责人：{GC设计单位负责人}", "日期1"), size=9.5, valign="top"),
               Cell(4.25, signature("监理单位", "总监理工程师：{GC总监理工程师}", "日期2"), size=9.5, valign="top")]),
    ]
    doc.table(rows)
    doc.paragraph("<注：1  地基与基础分部工程的验收应由施工、勘察、设计单位项目负责人和总监理工程师参加并签字；"
                  "2  主体结构、节能分部工程的验收应由施工、设计单位项目负责人和总监理工程师参加并签字。",
                  size=8.5, align="start", space_before=0.1)
    return doc


def subitem_form():
    doc = Document(margins=(1.3, 2.0, 1.0, 2.0))
    doc.title("{SubEntry:　　　　}分项工程质量验收记录")
    doc.table([
        (0.8, [Cell(2.9, "单位(子单位)\n工程名称"), Cell(5.6, "{GC工程名称}", size=9.5), Cell(2.6, "分部(子分部)\n工程名称"),
               Cell(5.9, "", size=9.5)]),
        (0.7, [Cell(2.9, "分项工程\n工程量"), Cell(5.6, ""), Cell(2.6, "检验批数量"), Cell(5.9, "{检验批数}", size=9.5)]),
        (0.8, [Cell(2.9, "施工单位"), Cell(5.6, "{GC施工单位}", size=9.5), Cell(2.6, "项目负责人"),
               Cell(1.9, "{GC项目经理}", size=9), Cell(2.1, "项目技术\n负责人"), Cell(1.9, "{GC项目技术负责人}", size=9)]),
        (0.8, [Cell(2.9, "分包单位"), Cell(5.6, "{GC分包单位}", size=9.5), Cell(2.6, "分包单位\n项目负责人"),
               Cell(1.9, "{GC分包负责人}", size=9), Cell(2.1, "分包内容"), Cell(1.9, "")]),
    ])
    doc.gap()
    widths = [7.0, 5.0, 5.0]
    rows = [(0.7, [Cell(w, t, borders="notop") for w, t in zip(widths, ["检验批部位/区段", "施工单位检查结果", "监理单位验收结论"])])]
    for i in range(30):
        rows.append((0.46, [Cell(widths[0], "<{TJTable}" if i == 0 else "<", size=9, line="0.38cm")]
                     + [Cell(w, "", size=9, line="0.38cm") for w in widths[1:]]))
    doc.table(rows, size=9)
    doc.gap()
    doc.table([
        (1.7, [Cell(2.9, "施工单位\n检查结果", borders="notop"),
               Cell(14.1, "<\n<项目专业技术负责人：\n>{日期:%s}" % DATE_BLANK, valign="top", borders="notop")]),
        (1.7, [Cell(2.9, "监理单位\n验收结论"),
               Cell(14.1, "<\n<专业监理工程师：{GC专业监理工程师}\n>{日期0:%s}" % DATE_BLANK, valign="top")]),
    ])
    return doc


def application_form():
    """Inserted into a project document, so it carries only its own bookmarks."""
    doc = Document()
    doc.title("{CF分项名称:　　　　}报审、报验表")
    doc.paragraph("<工程名称：{CF工程名称}", align="start", space_after=0.15)
    doc.table([
        (9.0, [Cell(W, "<致：{CF监理单位}（项目监理机构）\n"
                        "<　　我方已完成{CF验收部位}工作，经自检合格，现将有关资料报上，请予以审查或验收。\n"
                        "<\n<附件：□隐蔽工程质量检验资料\n<　　　□检验批质量检验资料\n<　　　□分项工程质量检验资料\n"
                        "<　　　□施工试验室证明资料\n<　　　□其他：{CF附件5}\n<\n"
                        ">施工项目经理部（盖章）　　　　　　　\n>项目经理或项目技术负责人（签字）：　　　　　　\n"
                        ">{CF日期:%s}" % DATE_BLANK, valign="top")]),
        (6.5, [Cell(W, "<审查或验收意见：\n<\n<\n<\n<\n>项目监理机构（盖章）　　　　　　　\n"
                       ">专业监理工程师（签字）：　　　　　　\n>%s" % DATE_BLANK, valign="top")]),
    ])
    doc.paragraph("<注：本表一式二份，项目监理机构、施工单位各一份。", size=9, align="start", space_before=0.1)
    return doc


FIXED_FORMS = [("报验表", application_form), ("分部工程验收记录", lambda: acceptance_form("分部")),
               ("子分部工程验收记录", lambda: acceptance_form("子分部")), ("分项工程质量验收表", subitem_form)]


# ---------------------------------------------------------------- steps

def step_forms(content, stage):
    lib = os.path.join(content, "library", LIBRARY)
    fb = read_codes(lib, "F_Fb.csv")
    zfb = read_codes(lib, "F_ZFb.csv")
    fx = read_codes(lib, "F_FX.csv")
    out = os.path.join(stage, "fodt")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    layout = []
    for i, (name, make) in enumerate(COMMON_FORMS, 1):
        key = "C%02d" % i
        make().save(os.path.join(out, key + ".fodt"))
        layout.append((key, "00_常用表格/%02d_%s.doc" % (i, name), "TY", ""))
    lots = read_lot_forms(os.path.join(lib, "forms.txt"))
    seen = {}
    for n, (line, code, basis, title, items) in enumerate(lots, 1):
        if code not in fx:
            fail("forms.txt:%d: sub-item code %s is not in F_FX.csv" % (line, code))
        d, s = code[:2], code[:4]
        subitem = fx[code]
        title = title or subitem + "检验批质量验收记录"
        key = "L%03d" % n
        lot_form(code, subitem, fb[d], zfb[s], basis, title, items).save(os.path.join(out, key + ".fodt"))
        seen[code] = seen.get(code, 0) + 1
        order = int(code[4:]) * 10 + seen[code]
        path = "%s_%s/%s_%s/%03d_%s.doc" % (d, fb[d], s[2:], zfb[s], order, title)
        # TypeID: the kind of form; every inspection-lot record is one kind.
        layout.append((key, path, "JYP", code))
    for name, make in FIXED_FORMS:
        make().save(os.path.join(out, name + ".fodt"))
    with open(os.path.join(stage, "layout.tsv"), "w", encoding="utf-8") as f:
        for row in layout:
            f.write("\t".join(row) + "\n")


def step_convert(stage, profile):
    src = os.path.join(stage, "fodt")
    out = os.path.join(stage, "doc")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    files = sorted(os.path.join(src, f) for f in os.listdir(src) if f.endswith(".fodt"))
    soffice = os.environ.get("CF_SOFFICE") or shutil.which("soffice") or "/usr/bin/soffice"
    # A private profile: the build never joins an office the user has open.
    cmd = [soffice, "-env:UserInstallation=" + pathlib.Path(profile).absolute().as_uri(), "--headless", "--norestore",
           "--nolockcheck", "--convert-to", "doc:MS Word 97", "--outdir", out] + files
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    result = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, timeout=600)
    missing = [f for f in files if not os.path.isfile(os.path.join(out, os.path.basename(f)[:-5] + ".doc"))]
    if missing:
        sys.stderr.write(result.stdout.decode("utf-8", "replace"))
        fail("the office did not convert: %s" % ", ".join(os.path.basename(m) for m in missing))


def step_assemble(content, stage, out):
    lib = os.path.join(content, "library", LIBRARY)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    for name in ("F_Fb.csv", "F_ZFb.csv", "F_FX.csv"):
        shutil.copyfile(os.path.join(lib, name), os.path.join(out, name))
    with open(os.path.join(stage, "layout.tsv"), encoding="utf-8") as f, \
            open(os.path.join(out, "templates.csv"), "w", encoding="utf-8", newline="") as manifest:
        writer = csv.writer(manifest, lineterminator="\n")
        for line in f:
            key, path, type_id, code = line.rstrip("\n").split("\t")
            target = os.path.join(out, path)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(os.path.join(stage, "doc", key + ".doc"), target)
            writer.writerow([path, type_id, code])


def wmf(shape, size=300, pen=12):
    """A placeable Windows metafile of one outline shape, for the 常用符号 commands."""
    def record(function, *words):
        return struct.pack("<IH", 3 + len(words), function) + struct.pack("<%dh" % len(words), *words)

    m = pen // 2 + 2
    body = [record(0x020B, 0, 0), record(0x020C, size, size),  # window origin and extent (y, x)
            struct.pack("<IHHhhI", 8, 0x02FA, 0, pen, 0, 0x000000), record(0x012D, 0),  # black pen
            struct.pack("<IHHIH", 7, 0x02FC, 1, 0, 0), record(0x012D, 1)]  # hollow brush
    if shape == "triangle":
        points = [size // 2, m, size - m, size - m, m, size - m]
        body.append(record(0x0324, 3, *points))
    elif shape == "circle":
        body.append(record(0x0418, size - m, size - m, m, m))
    else:
        body.append(record(0x041B, size - m, size - m, m, m))
    body.append(record(0x0000))
    records = b"".join(body)
    words = (18 + len(records)) // 2
    largest = max(len(r) // 2 for r in body)
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, words, 2, largest, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, size, size, 1440, 0)
    checksum = 0
    for (w,) in struct.iter_unpack("<H", placeable):
        checksum ^= w
    return placeable + struct.pack("<H", checksum) + header + records


def step_app(content, stage, app):
    for folder in APP_FOLDERS:
        os.makedirs(os.path.join(app, folder), exist_ok=True)
    for name, _ in FIXED_FORMS:
        shutil.copyfile(os.path.join(stage, "doc", name + ".doc"), os.path.join(app, "模板库", name + ".doc"))
    for name, shape in (("三角", "triangle"), ("圆形", "circle"), ("方框", "square")):
        with open(os.path.join(app, "特殊字符", "Images", name + ".wmf"), "wb") as f:
            f.write(wmf(shape))
    # content/app mirrors the application folder; the listed text files become GBK.
    root = os.path.join(content, "app")
    for base, _, files in os.walk(root):
        rel = os.path.relpath(base, root)
        target_dir = os.path.join(app, rel) if rel != "." else app
        os.makedirs(target_dir, exist_ok=True)
        for name in files:
            src = os.path.join(base, name)
            dst = os.path.join(target_dir, name)
            if name in GBK_FILES:
                with open(src, encoding="utf-8") as f:
                    text = f.read()
                with open(dst, "wb") as f:
                    f.write(text.replace("\n", "\r\n").encode("gbk"))
            else:
                shutil.copyfile(src, dst)


def main(argv):
    if len(argv) < 2:
        fail(__doc__)
    step, args = argv[1], argv[2:]
    if step == "forms" and len(args) == 2:
        step_forms(*args)
    elif step == "convert" and len(args) == 2:
        step_convert(*args)
    elif step == "assemble" and len(args) == 3:
        step_assemble(*args)
    elif step == "app" and len(args) == 3:
        step_app(*args)
    else:
        fail(__doc__)


if __name__ == "__main__":
    main(sys.argv)
