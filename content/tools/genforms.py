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


def read_standards(content):
    """The standards list of the sample folder: number -> name ("GB 50202-2018" -> "建筑地基...")."""
    names = {}
    with open(os.path.join(content, "app", "模板库", "ZXBZ.GDB"), encoding="utf-8") as f:
        for line in f:
            number, _, name = line.strip().rpartition(" ")
            if number:
                names[number] = name
    return names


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


def signs(role):
    """Where the program puts a role's signature picture and, after it, the date it was signed.

    Ideographic blanks (kept where spaces are not) hold the places apart from each other and from
    the name before them: bookmarks at one position end up in any order once they are filled."""
    return "　{Sign_%s}　{SignDate_%s}" % (role, role)


def vertical(label, rows):
    return "\n".join(label) if rows >= len(label) else label[:2] + "\n" + label[2:]


# ---------------------------------------------------------------- library forms

# Columns of the item rows: group, number, item, requirement, sample, record, result.
LOT_COLUMNS = [1.0, 0.7, 4.7, 5.0, 1.8, 2.4, 1.4]
LOT_ROOM = 9.6  # cm of item rows an A4 page holds under the head and above the signing rows (measured)


def text_lines(text, width, size):
    """Lines a text wraps to in a cell: a CJK character is a square of the font size, Latin about half."""
    per_line = (width - 0.16) / (size * 0.0353)
    units = sum(1.0 if ord(ch) > 0x2000 else 0.55 for ch in text)
    return max(1, -int(-units // per_line))


def lot_rows_height(items, size):
    line = size * 0.0353 * 1.2
    return sum(max(0.7, max(text_lines(item, LOT_COLUMNS[2], size), text_lines(req, LOT_COLUMNS[3], size)) * line + 0.1)
               for _, item, req in items)


def lot_form(code, subitem, division, subdivision, basis, title, items):
    # The largest type whose rows fit one page; long forms also give up some room to sign in.
    size, signing = 8.0, (2.0, 1.8)
    head = max(text_lines(division, 3.0, 9.5) + text_lines(subdivision, 3.0, 9.5), text_lines(subitem, 3.3, 9.5))
    room = LOT_ROOM - max(0, head - 2) * 0.4
    for candidate, more, sign in ((9.0, 0.0, (2.6, 2.4)), (8.5, 1.2, (2.0, 1.8))):
        if lot_rows_height(items, candidate) <= room + more:
            size, signing = candidate, sign
            break
    doc = Document()
    doc.title(title)
    numbering_block(doc, code)
    c = LOT_COLUMNS
    rows = [
        (0.8, [Cell(2.9, "单位(子单位)\n工程名称"), Cell(3.0, "{GC工程名称}", size=9.5),
               Cell(2.6, "分部(子分部)\n工程名称"), Cell(3.0, "%s/\n%s" % (division, subdivision), size=9.5),
               Cell(2.2, "分项工程\n名称"), Cell(3.3, "{SubEntry:%s}" % subitem, size=9.5)]),
        (0.8, [Cell(2.9, "施工单位"), Cell(3.0, "{GC施工单位}", size=9.5), Cell(2.6, "项目负责人"),
               Cell(3.0, "{GC项目经理}", size=9.5), Cell(2.2, "检验批容量"), Cell(3.3, "")]),
        (0.8, [Cell(2.9, "分包单位"), Cell(3.0, "{GC分包单位}", size=9.5), Cell(2.6, "分包单位\n项目负责人"),
               Cell(3.0, "{GC分包负责人}", size=9.5), Cell(2.2, "检验批部位"), Cell(3.3, "{CheckPosition}", size=9.5)]),
        (0.8, [Cell(2.9, "施工依据"), Cell(5.6, ""), Cell(2.2, "验收依据"), Cell(6.3, basis.replace("》", "》\n", 1), size=9)]),
        (0.9, [Cell(c[0] + c[1], ""), Cell(c[2], "验收项目"), Cell(c[3], "设计要求及\n规范规定"),
               Cell(c[4], "最小/实际\n抽样数量", size=8.5), Cell(c[5], "检查记录"), Cell(c[6], "检查\n结果")]),
    ]
    for kind, label in (("主控", "主控项目"), ("一般", "一般项目")):
        group = [(item, req) for k, item, req in items if k == kind]
        for i, (item, req) in enumerate(group):
            first = Cell(c[0], vertical(label, len(group)), rowspan=len(group)) if i == 0 else covered(c[0])
            rows.append((0.7, [first, Cell(c[1], str(i + 1), size=size), Cell(c[2], "<" + item, size=size),
                               Cell(c[3], "<" + req, size=size), Cell(c[4], "/", size=size), Cell(c[5], ""),
                               Cell(c[6], "")]))
    rows.append((signing[0], [Cell(2.9, "施工单位\n检查结果"),
                              Cell(14.1, "<{ResultCell}\n<\n<专业工长：{GC专业工长}%s　　项目专业质量检查员：{GC质量检查员}%s"
                                   % (signs("专业工长"), signs("项目专业质量检查员")) +
                                   "\n>{日期:%s}" % DATE_BLANK, valign="top")]))
    rows.append((signing[1], [Cell(2.9, "监理单位\n验收结论"),
                              Cell(14.1, "<\n<专业监理工程师：{GC专业监理工程师}%s\n>{日期0:%s}" % (signs("专业监理工程师"), DATE_BLANK),
                                   valign="top")]))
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


def pairs(*fields, height=0.8, label=2.6, size=9.5):
    """One row of label/value pairs sharing the text width evenly."""
    value = (W - label * len(fields)) / len(fields)
    cells = []
    for name, text in fields:
        cells += [Cell(label, name), Cell(value, text, size=size)]
    return (height, cells)


def signatures(parties, height=2.2, size=9.5):
    """A heading row over one signing box per party: (heading, signer line, date bookmark or None)."""
    width = W / len(parties)
    heads = [Cell(width, head, size=size) for head, _, _ in parties]
    boxes = [Cell(width, "<%s\n<\n>%s" % (signer, "{%s:%s}" % (date, DATE_BLANK) if date else DATE_BLANK),
                  size=size, valign="top") for _, signer, date in parties]
    return [(0.7, heads), (height, boxes)]


def site_management_form():
    doc = Document()
    doc.title("施工现场质量管理检查记录")
    numbering_block(doc, "")
    rows = [
        pairs(("工程名称", "{GC工程名称}"), ("施工许可证", "{GC施工许可证号}")),
        pairs(("建设单位", "{GC建设单位}"), ("项目负责人", "{GC建设单位负责人}")),
        pairs(("设计单位", "{GC设计单位}"), ("项目负责人", "{GC设计单位负责人}")),
        pairs(("监理单位", "{GC监理单位}"), ("总监理\n工程师", "{GC总监理工程师}")),
        (0.8, [Cell(2.6, "施工单位"), Cell(5.0, "{GC施工单位}", size=9.5), Cell(1.9, "项目\n负责人", size=9.5),
               Cell(2.6, "{GC项目经理}", size=9.5), Cell(2.3, "项目技术\n负责人", size=9.5),
               Cell(2.6, "{GC项目技术负责人}", size=9.5)]),
        (0.7, [Cell(1.0, "序号"), Cell(6.6, "项　　目"), Cell(9.4, "主要内容")]),
    ]
    items = ["项目部质量管理体系", "现场质量责任制", "主要专业工种操作岗位证书", "分包单位管理制度", "图纸会审记录",
             "地质勘察资料", "施工技术标准", "施工组织设计、施工方案编制及审批", "物资采购管理制度",
             "施工设施和机械设备管理制度", "计量设备配备", "检测试验管理制度", "工程质量检查验收制度", ""]
    for i, item in enumerate(items, 1):
        rows.append((0.78, [Cell(1.0, str(i)), Cell(6.6, "<" + item, size=9.5), Cell(9.4, "")]))
    rows.append((3.6, [Cell(2.6, "检查结论"),
                       Cell(14.4, "<{ResultCell}\n<\n<\n>总监理工程师：　　　　　　　　　\n>{日期:%s}" % DATE_BLANK,
                            valign="top")]))
    doc.table(rows)
    return doc


def drawing_review_form():
    doc = Document()
    doc.title("图纸会审记录")
    numbering_block(doc, "")
    rows = [
        pairs(("工程名称", "{GC工程名称}"), ("会审日期", "{日期1:%s}" % DATE_BLANK)),
        pairs(("建设单位", "{GC建设单位}"), ("监理单位", "{GC监理单位}")),
        pairs(("设计单位", "{GC设计单位}"), ("施工单位", "{GC施工单位}")),
        pairs(("会审地点", ""), ("专业名称", "")),
        (0.7, [Cell(1.0, "序号"), Cell(2.2, "图　号"), Cell(6.9, "图纸问题"), Cell(6.9, "答复意见")]),
    ]
    for i in range(14):
        rows.append((0.85, [Cell(1.0, str(i + 1), size=9), Cell(2.2, ""), Cell(6.9, ""), Cell(6.9, "")]))
    rows += signatures([("建设单位", "项目负责人：{GC建设单位负责人}", "日期"),
                        ("监理单位", "专业监理工程师：{GC专业监理工程师}", "日期0"),
                        ("设计单位", "项目负责人：{GC设计单位负责人}", "日期2"),
                        ("施工单位", "项目技术负责人：{GC项目技术负责人}", "日期3")])
    doc.table(rows)
    doc.paragraph("<注：图纸会审记录由施工单位整理，与会各单位签认后生效。", size=9, align="start", space_before=0.1)
    return doc


def change_form(title, origin, parties):
    """设计变更通知单 and 工程洽商记录: one change described in full, signed by every party."""
    doc = Document()
    doc.title(title)
    numbering_block(doc, "")
    rows = [
        pairs(("工程名称", "{GC工程名称}"), ("专业名称", "")),
        pairs(origin, ("日　　期", "{日期1:%s}" % DATE_BLANK)),
        (0.8, [Cell(2.6, "内容摘要"), Cell(14.4, "<")]),
        (0.7, [Cell(1.0, "序号"), Cell(2.6, "图　号"), Cell(13.4, "变更（洽商）内容")]),
    ]
    for i in range(12):
        rows.append((1.0, [Cell(1.0, str(i + 1), size=9), Cell(2.6, ""), Cell(13.4, "")]))
    rows += signatures(parties, height=2.4)
    doc.table(rows)
    doc.paragraph("<注：本表由提出单位填写，有关单位各存一份；涉及图纸修改的须注明应修改的图号。",
                  size=9, align="start", space_before=0.1)
    return doc


def design_change_form():
    return change_form("设计变更通知单", ("设计单位", "{GC设计单位}"),
                       [("建设单位", "项目负责人：{GC建设单位负责人}", "日期"),
                        ("监理单位", "总监理工程师：{GC总监理工程师}", "日期0"),
                        ("设计单位", "项目负责人：{GC设计单位负责人}", "日期2"),
                        ("施工单位", "项目负责人：{GC项目经理}", "日期3")])


def negotiation_form():
    return change_form("工程洽商记录", ("提出单位", ""),
                       [("建设单位", "项目负责人：{GC建设单位负责人}", "日期"),
                        ("监理单位", "总监理工程师：{GC总监理工程师}", "日期0"),
                        ("设计单位", "项目负责人：{GC设计单位负责人}", "日期2"),
                        ("施工单位", "项目负责人：{GC项目经理}", "日期3")])


def diary_form():
    doc = Document()
    doc.title("施工日志")
    numbering_block(doc, "")
    rows = [
        pairs(("工程名称", "{GC工程名称}"), ("施工单位", "{GC施工单位}")),
        (0.8, [Cell(2.6, "日　　期"), Cell(5.9, "{日期:%s}　星期" % DATE_BLANK, size=9.5), Cell(2.6, "施工部位"),
               Cell(5.9, "{CheckPosition}", size=9.5)]),
        (0.8, [Cell(2.6, "天气状况", rowspan=2), Cell(2.2, "时　段"), Cell(3.7, "天　气"), Cell(2.6, "风　力"),
               Cell(5.9, "最高 / 最低温度")]),
        (0.8, [covered(2.6), Cell(2.2, "上午 / 下午"), Cell(3.7, ""), Cell(2.6, ""), Cell(5.9, "　　℃ /　　℃")]),
        (9.2, [Cell(2.6, "生\n产\n情\n况\n记\n录"),
               Cell(14.4, "<施工部位、施工内容、机械作业、班组工作、劳动力及材料进场情况：", size=9.5, valign="top")]),
        (7.6, [Cell(2.6, "技\n术\n质\n量\n安\n全\n工\n作\n记\n录"),
               Cell(14.4, "<技术交底、质量检查与验收、安全检查、问题及处理情况：", size=9.5, valign="top")]),
        (0.9, [Cell(2.6, "记 录 人"), Cell(5.9, "{GC专业工长}", size=9.5), Cell(2.6, "项目技术\n负责人"),
               Cell(5.9, "{GC项目技术负责人}", size=9.5)]),
    ]
    doc.table(rows)
    return doc


def setting_out_form():
    doc = Document()
    doc.title("工程定位测量记录")
    numbering_block(doc, "")
    rows = [
        pairs(("工程名称", "{GC工程名称}"), ("委托单位", "{GC建设单位}")),
        pairs(("施工单位", "{GC施工单位}"), ("工程地点", "{GC工程地点}")),
        pairs(("图纸编号", ""), ("施测日期", "{日期1:%s}" % DATE_BLANK)),
        pairs(("平面坐标\n依据", ""), ("复测日期", "{日期2:%s}" % DATE_BLANK)),
        pairs(("高程依据", ""), ("使用仪器", "")),
        pairs(("允许误差", ""), ("仪器校验\n日期", "")),
        (11.0, [Cell(W, "<定位抽测示意图：", valign="top")]),
        (2.4, [Cell(2.6, "复测结果"), Cell(14.4, "<{ResultCell}", valign="top")]),
    ]
    rows += signatures([("施工单位", "技术负责人：{GC项目技术负责人}", "日期"),
                        ("施工单位", "测量负责人：\n<复测人：　　　施测人：", None),
                        ("监理单位", "专业监理工程师：{GC专业监理工程师}", "日期0")], height=2.2)
    doc.table(rows)
    return doc


def sampling_form():
    doc = Document()
    doc.title("见证取样和送检记录")
    numbering_block(doc, "")
    rows = [
        pairs(("工程名称", "{GC工程名称}"), ("施工单位", "{GC施工单位}")),
        pairs(("监理单位", "{GC监理单位}"), ("取样部位", "{CheckPosition}")),
        pairs(("检测单位", ""), ("送检日期", "{日期1:%s}" % DATE_BLANK)),
    ]
    widths = [0.9, 2.6, 2.3, 1.7, 2.8, 2.0, 2.0, 1.5, 1.2]
    rows.append((0.9, [Cell(w, t, size=9) for w, t in zip(widths, [
        "序号", "试样名称", "规格/强度\n等级", "代表\n数量", "使用部位", "取样日期", "委托编号", "见证人", "备注"])]))
    for i in range(12):
        rows.append((0.75, [Cell(widths[0], str(i + 1), size=9)] + [Cell(w, "") for w in widths[1:]]))
    rows.append((2.0, [Cell(2.6, "见证意见"),
                       Cell(14.4, "<{ResultCell}\n<以上试样的取样、封样和送检全过程均在见证下进行，试样真实，具有代表性。",
                            valign="top", size=9.5)]))
    rows += signatures([("取样人（施工单位）", "{GC质量检查员}", "日期"),
                        ("见证人（监理单位）", "{GC专业监理工程师}", "日期0")], height=1.8)
    doc.table(rows)
    doc.paragraph("<注：见证人和取样人应在试样或其包装上作出标识、封志，并随样品送检。", size=9, align="start",
                  space_before=0.1)
    return doc


def report_form(title, done, attachments, reviewer):
    """分项 / 分部 inspection reports: the contractor asks, the supervisor answers."""
    doc = Document()
    doc.title(title)
    numbering_block(doc, "")
    rows = [
        pairs(("工程名称", "{GC工程名称}"), ("验收部位", "{CheckPosition}")),
        pairs(("施工单位", "{GC施工单位}"), ("分包单位", "{GC分包单位}")),
        (9.0, [Cell(W, "<致：{GC监理单位:　　　　　　　　}（项目监理机构）\n"
                       "<　　我方已完成%s，经自检合格，现将有关资料报上，请予以审查或验收。\n<\n<附件：%s\n<\n"
                       ">施工项目经理部（盖章）　　　　　　　\n>项目经理：{GC项目经理:　　　　　}　　　　　　\n"
                       ">{日期:%s}" % (done, "\n<　　　".join(attachments), DATE_BLANK), valign="top")]),
        (6.8, [Cell(W, "<审查或验收意见：\n<{ResultCell}\n<\n<\n<\n>项目监理机构（盖章）　　　　　　　\n"
                       ">%s　　　　　　\n>{日期0:%s}" % (reviewer, DATE_BLANK), valign="top")]),
    ]
    doc.table(rows)
    doc.paragraph("<注：本表一式二份，项目监理机构、施工单位各一份。", size=9, align="start", space_before=0.1)
    return doc


def subitem_report_form():
    return report_form("分项工程质量报验表", "　　　　　　　　分项工程",
                       ["□分项工程质量验收记录", "□检验批质量验收记录　　份", "□隐蔽工程验收记录　　份",
                        "□施工试验资料", "□其他："], "专业监理工程师（签字）：{GC专业监理工程师}")


def division_report_form():
    return report_form("分部工程质量报验表", "　　　　　　　　分部（子分部）工程",
                       ["□分部（子分部）工程质量验收记录", "□分项工程质量验收记录　　份", "□质量控制资料",
                        "□安全和功能检验资料", "□观感质量检查记录", "□其他："],
                       "总监理工程师（签字）：{GC总监理工程师}")


def completion_record_form():
    doc = Document()
    doc.title("单位工程质量竣工验收记录")
    numbering_block(doc, "")
    rows = [
        (0.8, [Cell(2.4, "工程名称"), Cell(4.6, "{GC工程名称}", size=9.5), Cell(2.2, "结构类型"),
               Cell(2.8, "{GC结构类型}", size=9.5), Cell(2.2, "层数/\n建筑面积", size=9.5),
               Cell(2.8, "{GC层数}/{GC建筑面积}", size=9.5)]),
        (0.8, [Cell(2.4, "施工单位"), Cell(4.6, "{GC施工单位}", size=9.5), Cell(2.2, "技术负责人"),
               Cell(2.8, ""), Cell(2.2, "开工日期"), Cell(2.8, "{GC开工日期}", size=9.5)]),
        (0.8, [Cell(2.4, "项目负责人"), Cell(4.6, "{GC项目经理}", size=9.5), Cell(2.2, "项目技术\n负责人", size=9.5),
               Cell(2.8, "{GC项目技术负责人}", size=9.5), Cell(2.2, "完工日期"), Cell(2.8, "{GC竣工日期}", size=9.5)]),
        (0.8, [Cell(1.0, "序号"), Cell(3.6, "项　　目"), Cell(7.6, "验收记录"), Cell(4.8, "验收结论")]),
    ]
    lines = [("分部工程验收", "<共　　分部，经查符合设计及标准规定　　分部"),
             ("质量控制资料核查", "<共　　项，经核查符合规定　　项"),
             ("安全和使用功能\n核查及抽查结果", "<共核查　　项，符合规定　　项；\n<共抽查　　项，符合规定　　项；\n"
                                  "<经返工处理符合规定　　项"),
             ("观感质量验收", "<共抽查　　项，达到“好”和“一般”的　　项，经返修处理符合要求的　　项")]
    for i, (item, record) in enumerate(lines, 1):
        rows.append((1.9, [Cell(1.0, str(i)), Cell(3.6, item), Cell(7.6, record, size=9.5), Cell(4.8, "")]))
    rows.append((1.6, [Cell(4.6, "综合验收结论"), Cell(12.4, "<{ResultCell}")]))
    rows.append((0.7, [Cell(0.9, "参\n加\n验\n收\n单\n位", rowspan=2)]
                 + [Cell(w, t, size=9.5) for w, t in zip([3.22] * 5, ["建设单位", "监理单位", "施工单位", "设计单位", "勘察单位"])]))
    boxes = [("项目负责人：\n{GC建设单位负责人}", "日期"), ("总监理工程师：\n{GC总监理工程师}", "日期0"),
             ("项目负责人：", "日期1"), ("项目负责人：\n{GC设计单位负责人}", "日期2"),
             ("项目负责人：\n{GC勘察单位负责人}", "日期3")]
    rows.append((3.4, [covered(0.9)] + [Cell(3.22, "（公章）\n\n%s\n\n{%s:    年  月  日}" % (who, date), size=9,
                                             valign="top") for who, date in boxes]))
    doc.table(rows)
    doc.paragraph("<注：单位工程验收时，验收签字人员应由相应单位的法人代表书面授权。", size=9, align="start",
                  space_before=0.1)
    return doc


# GB 50300 lists the records to be checked per division; the wording is ours.
CONTROL_RECORDS = [
    ("建筑与结构", ["图纸会审记录、设计变更通知单、工程洽商记录", "工程定位测量、放线记录",
               "原材料出厂合格证书及进场检验、试验报告", "施工试验报告及见证检测报告", "隐蔽工程验收记录", "施工记录",
               "地基、基础、主体结构检验及抽样检测资料", "分项、分部工程质量验收记录", "工程质量事故调查处理资料",
               "新技术论证、备案及施工记录"]),
    ("给水排水与供暖", ["图纸会审记录、设计变更通知单、工程洽商记录", "原材料出厂合格证书及进场检验、试验报告",
                 "管道、设备强度试验、严密性试验记录", "隐蔽工程验收记录", "系统清洗、灌水、通水、通球试验记录", "施工记录",
                 "分项、分部工程质量验收记录", "新技术论证、备案及施工记录"]),
    ("通风与空调", ["图纸会审记录、设计变更通知单、工程洽商记录", "原材料出厂合格证书及进场检验、试验报告",
               "制冷、空调、水管道强度试验、严密性试验记录", "隐蔽工程验收记录", "制冷设备运行调试记录",
               "通风、空调系统调试记录", "施工记录", "分项、分部工程质量验收记录", "新技术论证、备案及施工记录"]),
    ("建筑电气", ["图纸会审记录、设计变更通知单、工程洽商记录", "原材料出厂合格证书及进场检验、试验报告", "设备调试记录",
              "接地、绝缘电阻测试记录", "隐蔽工程验收记录", "施工记录", "分项、分部工程质量验收记录",
              "新技术论证、备案及施工记录"]),
    ("智能建筑", ["图纸会审记录、设计变更通知单、工程洽商记录", "原材料出厂合格证书及进场检验、试验报告", "隐蔽工程验收记录",
              "施工记录", "系统功能测定及设备调试记录", "系统技术、操作和维护手册", "系统管理、操作人员培训记录",
              "系统检测报告", "分项、分部工程质量验收记录", "新技术论证、备案及施工记录"]),
    ("建筑节能", ["图纸会审记录、设计变更通知单、工程洽商记录", "原材料出厂合格证书及进场检验、试验报告", "隐蔽工程验收记录",
              "施工记录", "外墙、外窗节能检验报告", "设备系统节能检测报告", "分项、分部工程质量验收记录",
              "新技术论证、备案及施工记录"]),
    ("电梯", ["图纸会审记录、设计变更通知单、工程洽商记录", "设备出厂合格证书及开箱检验记录", "隐蔽工程验收记录", "施工记录",
            "接地、绝缘电阻试验记录", "负荷试验、安全装置检查记录", "分项、分部工程质量验收记录", "新技术论证、备案及施工记录"]),
]

SAFETY_RECORDS = [
    ("建筑与结构", ["地基承载力检验报告", "桩基承载力检验报告", "混凝土强度试验报告", "砂浆强度试验报告",
               "主体结构尺寸、位置抽查记录", "建筑物垂直度、标高、全高测量记录", "屋面淋水或蓄水试验记录",
               "地下室渗漏水检测记录", "有防水要求的地面蓄水试验记录", "抽气（风）道检查记录",
               "外窗气密性、水密性、耐风压检测报告", "幕墙气密性、水密性、耐风压检测报告", "建筑物沉降观测测量记录",
               "节能、保温测试记录", "室内环境检测报告", "土壤氡气浓度检测报告"]),
    ("给水排水与供暖", ["给水管道通水试验记录", "暖气管道、散热器压力试验记录", "卫生器具满水试验记录",
                 "消防管道、燃气管道压力试验记录", "排水干管通球试验记录", "锅炉试运行、安全阀及报警联动测试记录"]),
    ("通风与空调", ["通风、空调系统试运行记录", "风量、温度测试记录", "空气能量回收装置测试记录", "洁净室洁净度测试记录",
               "制冷机组试运行调试记录"]),
    ("建筑电气", ["建筑照明通电试运行记录", "灯具固定装置及悬吊装置的载荷强度试验记录", "绝缘电阻测试记录",
              "剩余电流动作保护器测试记录", "应急电源装置应急持续供电记录", "接地电阻测试记录", "接地故障回路阻抗测试记录"]),
    ("智能建筑", ["系统试运行记录", "系统电源及接地检测报告", "系统接地检测报告"]),
    ("建筑节能", ["外墙节能构造检查记录或热工性能检验报告", "设备系统节能性能检查记录"]),
    ("电梯", ["运行记录", "安全装置检测报告"]),
]


def checklist_form(title, groups, columns, note, row=0.5):
    """The unit-completion check lists: items grouped by division, one row each."""
    doc = Document(margins=(1.5, 2.0, 1.2, 2.0))
    doc.title(title)
    numbering_block(doc, "")
    widths = [w for _, w in columns]
    rows = [pairs(("工程名称", "{GC工程名称}"), ("施工单位", "{GC施工单位}"))]
    rows.append((0.9, [Cell(w, t, size=9) for t, w in columns]))
    n = 0
    for group, items in groups:
        for i, item in enumerate(items):
            n += 1
            first = (Cell(widths[1], vertical(group, len(items)), size=8.5, rowspan=len(items), line="0.34cm") if i == 0
                     else covered(widths[1]))
            rows.append((row, [Cell(widths[0], str(n), size=8.5, line="0.34cm"), first,
                               Cell(widths[2], "<" + item, size=8.5, line="0.34cm")]
                         + [Cell(w, "", size=8.5, line="0.34cm") for w in widths[3:]]))
    rows.append((1.8, [Cell(2.6, "结　　论"),
                       Cell(14.4, "<{ResultCell}\n<\n<施工单位项目负责人：{GC项目经理}　　　　　　总监理工程师：{GC总监理工程师}\n"
                                  ">{日期:%s}　　　　　　{日期0:%s}" % (DATE_BLANK, DATE_BLANK), size=9.5, valign="top")]))
    doc.table(rows)
    doc.paragraph("<注：" + note, size=9, align="start", space_before=0.1)
    return doc


def control_records_form():
    return checklist_form("单位工程质量控制资料核查记录", CONTROL_RECORDS,
                          [("序号", 0.8), ("项目", 1.4), ("资料名称", 7.4), ("份数", 1.0), ("施工单位\n核查意见", 1.7),
                           ("核查人", 1.4), ("监理单位\n核查意见", 1.9), ("核查人", 1.4)],
                          "资料核查由施工单位填写，总监理工程师组织核查，结论由双方共同给出。")


def safety_records_form():
    return checklist_form("单位工程安全和功能检验资料核查及主要功能抽查记录", SAFETY_RECORDS,
                          [("序号", 0.8), ("项目", 1.4), ("安全和功能检查项目", 7.2), ("份数", 1.0), ("核查意见", 2.2),
                           ("抽查结果", 2.2), ("核查（抽查）人", 2.2)],
                          "抽查项目由验收组协商确定。", row=0.42)


APPEARANCE_ITEMS = [
    ("建筑与结构", ["主体结构外观", "室外墙面", "变形缝、雨水管", "屋面", "室内墙面", "室内顶棚", "室内地面",
               "楼梯、踏步、护栏", "门窗", "雨罩、台阶、坡道、散水"]),
    ("给水排水与供暖", ["管道接口、坡度、支架", "卫生器具、支架、阀门", "检查口、扫除口、地漏", "散热器、支架"]),
    ("通风与空调", ["风管、支架", "风口、风阀", "风机、空调设备", "管道、阀门、支架", "水泵、冷却塔", "绝热"]),
    ("建筑电气", ["配电箱、盘、板、接线盒", "设备器具、开关、插座", "防雷、接地、防火"]),
    ("智能建筑", ["机房设备安装及布局", "现场设备安装"]),
    ("电梯", ["运行、平层、开关门", "层门、信号系统", "机房"]),
]


def appearance_form():
    doc = Document(margins=(1.5, 2.0, 1.2, 2.0))
    doc.title("单位工程观感质量检查记录")
    numbering_block(doc, "")
    widths = [0.8, 1.4, 5.0, 6.8, 1.0, 1.0, 1.0]
    rows = [pairs(("工程名称", "{GC工程名称}"), ("施工单位", "{GC施工单位}"))]
    rows.append((0.6, [Cell(0.8, "序号", size=9, rowspan=2), Cell(1.4, "项目", size=9, rowspan=2),
                       Cell(5.0, "检查项目", size=9, rowspan=2), Cell(6.8, "抽查质量状况", size=9, rowspan=2),
                       Cell(3.0, "质量评价", size=9)]))
    rows.append((0.5, [covered(0.8), covered(1.4), covered(5.0), covered(6.8), Cell(1.0, "好", size=9),
                       Cell(1.0, "一般", size=9), Cell(1.0, "差", size=9)]))
    n = 0
    for group, items in APPEARANCE_ITEMS:
        for i, item in enumerate(items):
            n += 1
            first = Cell(1.4, vertical(group, len(items)), size=9, rowspan=len(items), line="0.4cm") if i == 0 else covered(1.4)
            rows.append((0.5, [Cell(0.8, str(n), size=9, line="0.4cm"), first, Cell(5.0, "<" + item, size=9, line="0.4cm")]
                         + [Cell(w, "") for w in widths[3:]]))
    rows.append((0.8, [Cell(8.0, "观感质量综合评价"), Cell(9.0, "{ResultCell}")]))
    rows.append((2.0, [Cell(2.6, "结　　论"),
                       Cell(14.4, "<\n<施工单位项目负责人：{GC项目经理}　　　　　　总监理工程师：{GC总监理工程师}\n"
                                  ">{日期:%s}　　　　　　{日期0:%s}" % (DATE_BLANK, DATE_BLANK), size=9.5, valign="top")]))
    doc.table(rows)
    doc.paragraph("<注：1  对质量评价为差的项目应进行返修；2  观感质量现场检查原始记录应作为本表附件。", size=9,
                  align="start", space_before=0.1)
    return doc


def completion_report_form():
    doc = Document()
    doc.title("工程竣工报告")
    numbering_block(doc, "")
    rows = [
        pairs(("工程名称", "{GC工程名称}"), ("工程地点", "{GC工程地点}")),
        pairs(("建设单位", "{GC建设单位}"), ("监理单位", "{GC监理单位}")),
        pairs(("设计单位", "{GC设计单位}"), ("勘察单位", "{GC勘察单位}")),
        pairs(("施工单位", "{GC施工单位}"), ("施工许可\n证号", "{GC施工许可证号}")),
        pairs(("结构类型", "{GC结构类型}"), ("层　　数", "{GC层数}")),
        pairs(("建筑面积", "{GC建筑面积}"), ("工程造价", "")),
        pairs(("开工日期", "{GC开工日期}"), ("竣工日期", "{GC竣工日期}")),
        (5.4, [Cell(2.6, "工程概况及\n完成情况"),
               Cell(14.4, "<完成设计和合同约定的各项内容情况：", size=9.5, valign="top")]),
        (3.0, [Cell(2.6, "执行强制性\n标准情况"), Cell(14.4, "<", size=9.5, valign="top")]),
        (3.0, [Cell(2.6, "质量自评\n结论"),
               Cell(14.4, "<{ResultCell}\n<\n<　　工程质量符合设计文件、合同约定和有关标准的要求，申请竣工验收。",
                    size=9.5, valign="top")]),
    ]
    rows += signatures([("施工单位", "项目负责人：{GC项目经理}\n<项目技术负责人：{GC项目技术负责人}\n<（公章）", "日期"),
                        ("监理单位意见", "总监理工程师：{GC总监理工程师}\n<\n<（公章）", "日期0")], height=3.0)
    doc.table(rows)
    return doc


COMMON_FORMS = [("施工现场质量管理检查记录", site_management_form), ("图纸会审记录", drawing_review_form),
                ("设计变更通知单", design_change_form), ("工程洽商记录", negotiation_form),
                ("技术交底记录", briefing_form), ("施工日志", diary_form), ("工程定位测量记录", setting_out_form),
                ("隐蔽工程验收记录", concealed_form), ("材料进场验收记录", material_form),
                ("见证取样和送检记录", sampling_form), ("分项工程质量报验表", subitem_report_form),
                ("分部工程质量报验表", division_report_form), ("单位工程质量竣工验收记录", completion_record_form),
                ("单位工程质量控制资料核查记录", control_records_form),
                ("单位工程安全和功能检验资料核查及主要功能抽查记录", safety_records_form),
                ("单位工程观感质量检查记录", appearance_form), ("工程竣工报告", completion_report_form)]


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
        (2.8, [Cell(4.25, signature("施工单位", "项目负责人：" + signs("项目经理"), "日期"), size=9.5, valign="top"),
               Cell(4.25, signature("勘察单位", "项目负责人：{GC勘察单位负责人}", "日期0"), size=9.5, valign="top"),
               Cell(4.25, signature("设计单位", "项目负责人：{GC设计单位负责人}", "日期1"), size=9.5, valign="top"),
               Cell(4.25, signature("监理单位", "总监理工程师：{GC总监理工程师}" + signs("总监理工程师"), "日期2"), size=9.5,
                        valign="top")]),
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
        rows.append((0.46, [Cell(widths[0], "<{TJTable}" if i == 0 else "<", size=9, line="0.34cm")]
                     + [Cell(w, "", size=9, line="0.34cm") for w in widths[1:]]))
    doc.table(rows, size=9)
    doc.gap()
    doc.table([
        (1.7, [Cell(2.9, "施工单位\n检查结果", borders="notop"),
               Cell(14.1, "<\n<项目专业技术负责人：\n>{日期:%s}" % DATE_BLANK, valign="top", borders="notop")]),
        (1.7, [Cell(2.9, "监理单位\n验收结论"),
               Cell(14.1, "<\n<专业监理工程师：{GC专业监理工程师}%s\n>{日期0:%s}" % (signs("专业监理工程师"), DATE_BLANK),
                    valign="top")]),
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


# The three forms of an archive volume. The program fills the bookmarks and
# adds a catalogue row per record below the one that carries MLRows.
def volume_cover_form():
    doc = Document(margins=(2.5, 2.0, 2.0, 2.0))
    doc.paragraph(">档号：{AJ档号:　　　　　　　　}", size=12, space_after=1.2)
    doc.paragraph("工 程 档 案", size=26, bold=True, space_after=0.3)
    doc.paragraph("（案卷封面）", size=12, space_after=1.6)
    doc.table([
        (4.0, [Cell(3.0, "案卷题名", size=12), Cell(14.0, "<{AJ题名}", size=14)]),
        (1.4, [Cell(3.0, "编制单位", size=12), Cell(14.0, "<{AJ编制单位}", size=12)]),
        (1.4, [Cell(3.0, "编制日期", size=12), Cell(14.0, "<{AJ编制日期}", size=12)]),
        (1.4, [Cell(3.0, "保管期限", size=12), Cell(5.5, "{AJ保管期限}", size=12), Cell(3.0, "密　　级", size=12),
               Cell(5.5, "{AJ密级}", size=12)]),
        (1.4, [Cell(3.0, "册　　次", size=12), Cell(14.0, "共 {AJ共册:　} 册　　第 {AJ第册:　} 册", size=12)]),
    ])
    return doc


def volume_catalogue_form():
    doc = Document()
    doc.title("卷 内 目 录")
    doc.paragraph("<案卷题名：{ML题名}", size=10, align="start", space_after=0.15)
    widths = [0.9, 2.3, 3.4, 6.3, 1.8, 1.2, 1.1]
    heads = ["序号", "文件编号", "责任者", "文件题名", "日期", "页次", "备注"]
    doc.table([
        (0.9, [Cell(w, t, size=10, bold=True) for w, t in zip(widths, heads)]),
        (0.8, [Cell(widths[0], "{MLRows}", size=9)] + [Cell(w, "", size=9) for w in widths[1:]]),
    ], size=9)
    return doc


def volume_notes_form():
    doc = Document()
    doc.title("卷 内 备 考 表")
    doc.paragraph("<案卷题名：{BK题名}", size=10, align="start", space_after=0.15)
    doc.table([
        (11.0, [Cell(W, "<\n<　　本案卷共有文件材料 {BK总页数:　　} 页，其中：文字材料 {BK文字页数:　　} 页，"
                       "图样材料 {BK图样页数:　　} 页，照片 {BK照片张数:　　} 张。\n<\n<说明：{BK说明}", size=11,
                  valign="top")]),
        (1.4, [Cell(2.6, "立 卷 人", size=11), Cell(5.9, "{BK立卷人}", size=11), Cell(2.6, "立卷日期", size=11),
               Cell(5.9, "{BK立卷日期:%s}" % DATE_BLANK, size=11)]),
        (1.4, [Cell(2.6, "检 查 人", size=11), Cell(5.9, "{BK检查人}", size=11), Cell(2.6, "检查日期", size=11),
               Cell(5.9, "{BK检查日期:%s}" % DATE_BLANK, size=11)]),
    ])
    return doc


FIXED_FORMS = [("报验表", application_form), ("分部工程验收记录", lambda: acceptance_form("分部")),
               ("子分部工程验收记录", lambda: acceptance_form("子分部")), ("分项工程质量验收表", subitem_form),
               ("案卷封面", volume_cover_form), ("卷内目录", volume_catalogue_form), ("卷内备考表", volume_notes_form)]


# ---------------------------------------------------------------- steps

def expand_basis(basis, standards, where):
    """A basis is written as the standard's number ("GB 50202-2018") or in full; the form names it in full."""
    if basis.startswith("《"):
        return basis
    if basis not in standards:
        fail("%s: standard %s is not in 模板库/ZXBZ.GDB" % (where, basis))
    return "《%s》%s" % (standards[basis], basis)


def save_if_changed(doc, path):
    """Rewrites a source only when its text changed, so the office converts only what changed."""
    text = doc.xml()
    doc.check(path)
    if os.path.isfile(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def step_forms(content, stage):
    lib = os.path.join(content, "library", LIBRARY)
    fb = read_codes(lib, "F_Fb.csv")
    zfb = read_codes(lib, "F_ZFb.csv")
    fx = read_codes(lib, "F_FX.csv")
    standards = read_standards(content)
    out = os.path.join(stage, "fodt")
    os.makedirs(out, exist_ok=True)
    layout = []
    written = set()

    def save(key, doc):
        if key in written:
            fail("two forms are written to %s" % key)
        written.add(key)
        save_if_changed(doc, os.path.join(out, key + ".fodt"))

    for i, (name, make) in enumerate(COMMON_FORMS, 1):
        key = "C_" + name
        save(key, make())
        layout.append((key, "00_常用表格/%02d_%s.doc" % (i, name), "TY", ""))
    lots = read_lot_forms(os.path.join(lib, "forms.txt"))
    seen = {}
    paths = set()
    for line, code, basis, title, items in lots:
        where = "forms.txt:%d" % line
        if code not in fx:
            fail("%s: sub-item code %s is not in F_FX.csv" % (where, code))
        if not any(k == "主控" for k, _, _ in items) or not any(k == "一般" for k, _, _ in items):
            fail("%s: a form needs 主控 and 一般 items" % where)
        d, s = code[:2], code[:4]
        subitem = fx[code]
        title = title or subitem + "检验批质量验收记录"
        seen[code] = seen.get(code, 0) + 1
        # Keyed by code and place within the code: adding a form reconverts only its neighbours.
        key = "L%s_%d" % (code, seen[code])
        save(key, lot_form(code, subitem, fb[d], zfb[s], expand_basis(basis, standards, where), title, items))
        order = int(code[4:]) * 10 + seen[code]
        path = "%s_%s/%s_%s/%03d_%s.doc" % (d, fb[d], s[2:], zfb[s], order, title)
        if (s, title) in paths:
            fail("%s: a second form titled %s in %s" % (where, title, zfb[s]))
        paths.add((s, title))
        # TypeID: the kind of form; every inspection-lot record is one kind.
        layout.append((key, path, "JYP", code))
    for name, make in FIXED_FORMS:
        save(name, make())
    for f in os.listdir(out):
        if f.endswith(".fodt") and f[:-5] not in written:
            os.remove(os.path.join(out, f))
    with open(os.path.join(stage, "layout.tsv"), "w", encoding="utf-8") as f:
        for row in layout:
            f.write("\t".join(row) + "\n")


def step_convert(stage, profile):
    """Converts the sources newer than their .doc, all in one office run; drops .doc files without a source."""
    src = os.path.join(stage, "fodt")
    out = os.path.join(stage, "doc")
    os.makedirs(out, exist_ok=True)
    sources = {f[:-5]: os.path.join(src, f) for f in os.listdir(src) if f.endswith(".fodt")}
    for f in os.listdir(out):
        if f.endswith(".doc") and f[:-4] not in sources:
            os.remove(os.path.join(out, f))

    def stale(key):
        doc = os.path.join(out, key + ".doc")
        return not os.path.isfile(doc) or os.path.getmtime(doc) < os.path.getmtime(sources[key])

    files = sorted(sources[k] for k in sources if stale(k))
    if not files:
        return
    for f in files:  # a failed run must not leave an old .doc looking current
        old = os.path.join(out, os.path.basename(f)[:-5] + ".doc")
        if os.path.isfile(old):
            os.remove(old)
    soffice = os.environ.get("CF_SOFFICE") or shutil.which("soffice") or "/usr/bin/soffice"
    # A private profile: the build never joins an office the user has open.
    cmd = [soffice, "-env:UserInstallation=" + pathlib.Path(profile).absolute().as_uri(), "--headless", "--norestore",
           "--nolockcheck", "--convert-to", "doc:MS Word 97", "--outdir", out] + files
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    result = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, timeout=900)
    missing = [f for f in files if not os.path.isfile(os.path.join(out, os.path.basename(f)[:-5] + ".doc"))]
    if missing:
        sys.stderr.write(result.stdout.decode("utf-8", "replace"))
        fail("the office did not convert: %s" % ", ".join(os.path.basename(m) for m in missing))
    print("genforms: converted %d of %d forms" % (len(files), len(sources)))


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
