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
    page += [".SH FILES", ".nf",
             "/usr/share/chengfeng                       the application folder (read-only)",
             "~/.config/chengfeng/InfoConfig.ini         settings",
             "~/.config/chengfeng/Info.SYS               recent projects",
             "~/.local/share/chengfeng/模板库            the user's own template libraries",
             ".fi", ""]
    with open(out, "wb") as f:
        # No name or time in the header: the same input gives the same bytes.
        with gzip.GzipFile(fileobj=f, mode="wb", mtime=0, filename="", compresslevel=9) as z:
            z.write("\n".join(page).encode("utf-8"))


main()
