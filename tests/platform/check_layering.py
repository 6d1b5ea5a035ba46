#!/usr/bin/env python3
"""The toolkit's rule, as docs/architecture.md states it: inside platform/, each file uses
only those listed below it (the Qt toolkit's files; the core in platform/core is a
library of its own, whose pieces that page does not list). Checked on the sources for what can be read off
them:

- every file of the toolkit is one of the pieces docs/architecture.md lists;
- a file includes the toolkit's headers only of its own piece and of pieces
  listed below it;
- a file names no class, and no published property, of a piece listed above
  it in a string: a form found by its class name, or its font read as
  property("Font"), uses the form as surely as an include does, unchecked by
  the compiler.

Usage: check_layering.py <source root>. Prints each breach with the file and
line, and exits 1 when there is any.
"""

import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
pieces_page = root / "docs" / "architecture.md"
platform = root / "platform"

# The pieces in that page's order, top first: the lines of the code block
# that follows "Inside `platform/`" and starts each with a piece's name.
text = pieces_page.read_text(encoding="utf-8")
start = text.find("Inside `platform/`")
block = re.search(r"```\n(.*?)```", text[start:], re.S) if start >= 0 else None
if not block:
    sys.exit("error: docs/architecture.md has no list of the toolkit's pieces after \"Inside `platform/`\"; "
             "restore it, one piece a line, top first")
pieces = [m.group(1) for m in re.finditer(r"^(\w+)\s", block.group(1), re.M)]
rank = {piece: i for i, piece in enumerate(pieces)}

# The header that gathers the public face for programs is no piece of its own.
gathering = {"Forms"}

problems = []
# The toolkit's core (platform/core) is a library of its own beside the Qt
# toolkit, whose pieces that page does not list: it is not checked here.
core = platform / "core"
files = sorted(p for p in platform.glob("**/*")
               if p.suffix in (".h", ".cpp") and p.parent.name != "tools" and core not in p.parents)
for path in files:
    if path.stem not in rank and path.stem not in gathering:
        problems.append("%s: not among the pieces docs/architecture.md lists under \"Inside `platform/`\"; "
                        "add a line for it there, placed above every piece it uses" % path.relative_to(root))


def strip_comments(source):
    source = re.sub(r"/\*.*?\*/", "", source, flags=re.S)
    return re.sub(r"//[^\n]*", "", source)


# What each piece declares that others could name in a string: its classes
# and the properties it publishes.
declared = {}
for path in files:
    if path.stem not in rank:
        continue
    source = strip_comments(path.read_text(encoding="utf-8"))
    names = declared.setdefault(path.stem, set())
    names.update(re.findall(r"^\s*class\s+(\w+)\s*(?::|\{)", source, re.M))
    names.update(re.findall(r"Q_PROPERTY\(\s*[\w:<>*]+\s*\*?\s*(\w+)\s", source))

for path in files:
    piece = path.stem
    if piece not in rank:
        continue
    own = rank[piece]
    above = {name: other for other, names in declared.items() if rank[other] < own for name in names}
    lines = strip_comments(path.read_text(encoding="utf-8")).split("\n")
    for number, line in enumerate(lines, 1):
        where = "%s:%d" % (path.relative_to(root), number)
        include = re.match(r'\s*#\s*include\s+"(?:platform/)?(\w+)\.h"', line)
        if include:
            used = include.group(1)
            if used in rank and rank[used] < own:
                problems.append("%s: %s includes %s, which docs/architecture.md lists above it; use it only "
                                "from pieces listed above %s, or move what is needed below %s"
                                % (where, piece, used, used, piece))
            continue
        for literal in re.findall(r'"((?:[^"\\]|\\.)*)"', line):
            if literal in above:
                problems.append("%s: %s names \"%s\" of %s, which docs/architecture.md lists above it; reach it "
                                "through a typed interface declared below %s instead"
                                % (where, piece, literal, above[literal], piece))

for problem in problems:
    print(problem)
print("Layering: %d files of %d pieces checked, %d breaches" % (len(files), len(pieces), len(problems)))
sys.exit(1 if problems else 0)
