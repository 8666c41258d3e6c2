#!/usr/bin/env python3
"""Every relative link of the Markdown pages leads somewhere: the file
exists, and an anchor names a heading of that page. Prints each broken link
and exits 1 if there is one."""

import re
import subprocess
import sys
from pathlib import Path

root = Path(__file__).resolve().parents[1]


def anchors(page):
    found, fence = set(), False
    for line in page.read_text(encoding="utf-8").split("\n"):
        if line.startswith("```"):
            fence = not fence
        heading = re.match(r"#+ (.*)", line)
        if heading and not fence:
            text = re.sub(r"[^\w\- ]", "", heading.group(1).strip().lower())
            found.add(text.replace(" ", "-"))
    return found


pages = subprocess.run(["git", "ls-files", "*.md"], cwd=root, capture_output=True, text=True,
                       check=True).stdout.split()
broken = []
for name in pages:
    page = root / name
    text = re.sub(r"```.*?```", "", page.read_text(encoding="utf-8"), flags=re.S)
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"[a-z]+:", target):
            continue
        path, _, anchor = target.partition("#")
        where = (page.parent / path).resolve() if path else page
        if not where.exists():
            broken.append(f"{name}: {target}: no such file")
        elif anchor and where.suffix == ".md" and anchor not in anchors(where):
            broken.append(f"{name}: {target}: no such heading")
for line in broken:
    print(line)
sys.exit(1 if broken else 0)
