#!/usr/bin/env python3
"""Writes a gzip-compressed manual page from a program's --help output.

usage: manpage.py PROGRAM NAME VERSION SUMMARY OUT.1.gz [--commands]
With --commands each command listed by --help adds its own --help as a section.
"""
import gzip
import re
import subprocess
import sys


def helptext(args):
    run = subprocess.run(args, capture_output=True, text=True, timeout=120)
    if run.returncode != 0:
        sys.exit(f"{' '.join(args)} failed ({run.returncode}): {run.stderr}")
    return run.stdout


def roff(text):
    out = []
    for line in text.rstrip("\n").split("\n"):
        line = line.replace("\\", "\\e")
        if line.startswith((".", "'")):
            line = "\\&" + line
        out.append(line if line.strip() else ".sp")
    return "\n".join(out)


def main():
    args = sys.argv[1:]
    commands = "--commands" in args
    args = [a for a in args if a != "--commands"]
    program, name, version, summary, out = args
    main_help = helptext([program, "--help"])
    page = [
        f'.TH {name.upper()} 1 "" "{name} {version}" "User Commands"',
        ".SH NAME",
        f"{name} \\- {summary}",
        ".SH DESCRIPTION",
        ".nf",
        roff(main_help),
        ".fi",
    ]
    if commands:
        page.append(".SH COMMANDS")
        for command in re.findall(r"^  ([a-z][a-z-]*) ", main_help, re.MULTILINE):
            page += [".SS " + command, ".nf", roff(helptext([program, command, "--help"])), ".fi"]
    page += [".SH ENVIRONMENT", ".TP", "CHENGFENG_HOME",
             "另用一个应用程序文件夹（与 --home 相同；--home 优先）。",
             ".TP", "CHENGFENG_OFFICE_DIR",
             "LibreOffice 的 program 文件夹（默认为构建时找到的那个）。",
             ".TP", "CHENGFENG_OFFICE_STDERR",
             "文字处理器启动失败时，把它的输出写到这个文件。",
             ".TP", "XDG_CONFIG_HOME, XDG_DATA_HOME",
             "设置、最近的工程、用户模板库和恢复副本所在的位置。",
             ".TP", "TMPDIR",
             "临时文件所在的位置（每个进程一个私有的子文件夹）。"]
    if commands:
        page += [".SH EXIT STATUS", ".TP", "0", "成功。",
                 ".TP", "1", "操作失败，原因写到标准错误（文件损坏、没有这个节点、磁盘已满……）。",
                 ".TP", "2", "命令行有误：未知的命令或选项、缺少取值、参数个数不对。",
                 ".TP", "141", "读输出的一方先关闭了管道（安静地结束，与被 SIGPIPE 结束相同）。",
                 ".SH EXAMPLES", ".nf",
                 "新建工程，看它的目录树和模板库里的模板：",
                 "  chengfeng-cli new 办公楼.GZL --library 建筑工程.GMB",
                 "  chengfeng-cli templates 建筑工程.GMB",
                 "  chengfeng-cli tree 办公楼.GZL",
                 "",
                 "从模板 6 新建资料，名称来自一个文本文件（UTF-8 或 GBK，每行一个）：",
                 "  chengfeng-cli add 办公楼.GZL 6 --names 名称.GMC",
                 "",
                 "把工程信息写入每一份资料，再做一次性统计：",
                 "  for id in $(chengfeng-cli tree 办公楼.GZL --json | jq '.[] | select(.sid == 2) | .id'); do",
                 "    chengfeng-cli fill 办公楼.GZL \"$id\" --all --date",
                 "  done",
                 "  chengfeng-cli stats 办公楼.GZL",
                 "",
                 "取出一份资料，在别处修改后放回：",
                 "  chengfeng-cli dump 办公楼.GZL 3 记录.doc",
                 "  chengfeng-cli put 办公楼.GZL 3 记录.doc",
                 "",
                 "名称以 - 开头时放在 -- 之后：",
                 "  chengfeng-cli rename 办公楼.GZL 3 -- -1层东区",
                 "",
                 "给脚本读的输出（只列出文档）：",
                 "  chengfeng-cli tree 办公楼.GZL --json | jq '.[] | select(.sid == 2)'",
                 "",
                 "导出为一个 PDF，写到标准输出：",
                 "  chengfeng-cli export 办公楼.GZL - > 办公楼.pdf",
                 ".fi"]
    page += [".SH FILES", ".TP", "/usr/share/chengfeng",
             "应用程序文件夹（只读）：模板库、种子文件、条文库、评语库、帮助。",
             ".TP", "/usr/lib/chengfeng/chengfeng-cli-office",
             "chengfeng-cli 中使用文字处理器的命令（add、export、stats 等）由它执行，参数、输入输出和退出状态不变；不直接运行。",
             ".TP", "~/.config/chengfeng/InfoConfig.ini", "设置（“选项”对话框，settings 命令）。",
             ".TP", "~/.config/chengfeng/Info.SYS", "最近打开的工程。",
             ".TP", "~/.config/chengfeng/layout.ini", "窗口的大小、位置和各工程展开的目录。",
             ".TP", "~/.local/share/chengfeng/模板库", "用户自己的模板库。",
             ".TP", "~/.local/share/chengfeng/recovery",
             "恢复副本：没有保存进工程的修改（recovery 命令列出和放回）。",
             ""]
    with open(out, "wb") as f:
        # No name or time in the header: the same input gives the same bytes.
        with gzip.GzipFile(fileobj=f, mode="wb", mtime=0, filename="", compresslevel=9) as z:
            z.write("\n".join(page).encode("utf-8"))


main()
