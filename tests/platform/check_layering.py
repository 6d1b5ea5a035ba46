#!/usr/bin/env python3
"""The toolkit's rules, as docs/architecture.md states them, checked on the sources for
what can be read off them.

The core (platform/core/) and each backend (platform/qt/, and any other folder of
platform/) list their pieces, top first, in docs/architecture.md, each under a heading
line naming its folder ("Inside `platform/core/`", "Inside `platform/qt/`"):

- every file of the core and of a backend is one of the pieces its list names;
- a backend's file includes the backend's headers only of its own piece and of pieces
  listed below it, and the core's headers freely (the core lies below every backend);
- a core header includes the core's headers only of its own piece and of pieces listed
  below it; the core's sources may include any of its headers, since the core is one
  library whose pieces call back into those above through declarations their headers
  leave to the sources (a control tells its form it was made, the loader fills a form);
- a file names no class, and no published property, of a piece listed above it in a
  string: a form found by its class name, or its font read as property("Font"), uses
  the form as surely as an include does, unchecked by the compiler;
- the core includes no Qt header, no header of a backend and no other platform's API
  (Win32, X11, Wayland): it is standard C++ that every backend builds on;
- the programs (evaluator/, blank/) are the same on every platform: their sources
  include no Qt header and no backend's header, name no Qt type or macro and have no
  preprocessor conditions, and their CMakeLists.txt names nothing of Qt.

Usage: check_layering.py <source root>. Prints each breach with the file and
line, and exits 1 when there is any.
"""

import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
pieces_page = root / "docs" / "architecture.md"
platform = root / "platform"
core = platform / "core"
backends = sorted(p for p in platform.iterdir() if p.is_dir() and p.name != "core")
programs = [root / "evaluator", root / "blank"]

problems = []
text = pieces_page.read_text(encoding="utf-8")


def piece_list(folder):
    """The pieces docs/architecture.md lists for `folder`, top first: the lines of the
    code block after "Inside `platform/<folder>/`" that each start with a piece's name."""
    heading = "Inside `%s/`" % folder.relative_to(root).as_posix()
    start = text.find(heading)
    block = re.search(r"```\n(.*?)```", text[start:], re.S) if start >= 0 else None
    if not block:
        problems.append("docs/architecture.md: no list of the pieces of %s/ after \"%s\"; write one, one "
                        "piece a line, top first" % (folder.relative_to(root).as_posix(), heading))
        return []
    return [m.group(1) for m in re.finditer(r"^(\w+)\s", block.group(1), re.M)]


def strip_comments(source):
    source = re.sub(r"/\*.*?\*/", "", source, flags=re.S)
    return re.sub(r"//[^\n]*", "", source)


def strip_strings(source):
    return re.sub(r'"(?:[^"\\\n]|\\.)*"', '""', source)


def sources_of(folder):
    return sorted(p for p in folder.glob("**/*")
                  if p.suffix in (".h", ".cpp") and "tools" not in p.relative_to(folder).parts)


def where(path, number):
    return "%s:%d" % (path.relative_to(root), number)


# The header that gathers the core's public face for programs is no piece of its own.
gathering = {"Forms"}

# What each piece declares that others could name in a string: its classes, the
# properties it publishes (T_PROPERTY, T_LIMITED, T_FIELD, T_HANDLER, and the font's
# parts) and, in a Qt backend, its Q_PROPERTY names.
DECLARATIONS = [
    r"^\s*class\s+(\w+)\s*(?:final\s*)?(?::|\{)",
    r"T_(?:PROPERTY|LIMITED|HANDLER)\(\s*(\w+)",
    r"T_FIELD\(\s*\w+\s*,\s*(\w+)",
    r"MakeFontPart<[^>]*>\(\s*\"(\w+)\"",
    r"Q_PROPERTY\(\s*[\w:<>*]+\s*\*?\s*(\w+)\s",
]


def check_tree(folder, is_core):
    pieces = piece_list(folder)
    rank = {piece: i for i, piece in enumerate(pieces)}
    files = sources_of(folder)
    name = folder.relative_to(root).as_posix()
    for path in files:
        if path.stem not in rank and not (is_core and path.stem in gathering):
            problems.append("%s: not among the pieces docs/architecture.md lists under \"Inside `%s/`\"; add a "
                            "line for it there, placed above every piece it uses" % (path.relative_to(root), name))

    declared = {}
    for path in files:
        if path.stem not in rank:
            continue
        source = path.read_text(encoding="utf-8")
        names = declared.setdefault(path.stem, set())
        for pattern in DECLARATIONS:
            names.update(re.findall(pattern, strip_comments(source), re.M))

    own_prefix = "platform/%s/" % folder.name
    for path in files:
        piece = path.stem
        if piece not in rank:
            continue
        own = rank[piece]
        # Names declared by this piece or one below it are its own to name.
        mine = {n for other, names in declared.items() if rank[other] >= own for n in names}
        above = {n: other for other, names in declared.items() if rank[other] < own for n in names if n not in mine}
        lines = strip_comments(path.read_text(encoding="utf-8")).split("\n")
        for number, line in enumerate(lines, 1):
            include = re.match(r'\s*#\s*include\s+"([\w/]+)\.h"', line)
            if include:
                target = include.group(1)
                if is_core:
                    used = target[len("platform/"):] if target.startswith("platform/") else target
                    checked = path.suffix == ".h"
                else:
                    # A backend's own headers: "platform/qt/X.h" or, in src/, "X.h".
                    if target.startswith(own_prefix):
                        used = target[len(own_prefix):]
                    elif "/" not in target:
                        used = target
                    else:
                        continue  # the core's, which lies below every backend
                    checked = True
                if checked and "/" not in used and used in rank and rank[used] < own:
                    problems.append("%s: %s includes %s, which docs/architecture.md lists above it; use it only "
                                    "from pieces listed above %s, or move what is needed below %s"
                                    % (where(path, number), piece, used, used, piece))
                continue
            for literal in re.findall(r'"((?:[^"\\]|\\.)*)"', line):
                if literal in above:
                    problems.append("%s: %s names \"%s\" of %s, which docs/architecture.md lists above it; reach "
                                    "it through a typed interface declared below %s instead"
                                    % (where(path, number), piece, literal, above[literal], piece))
    return len(files), len(pieces)


# Headers of Qt and of the platforms' own interfaces, as #include <...> names them.
QT_HEADER = re.compile(r"^(Q[A-Za-z]|Qt|qt|qpa/)")
PLATFORM_HEADER = re.compile(r"^(windows\.h|win\w*\.h|commctrl\.h|shellapi\.h|X11/|xcb/|wayland-)", re.I)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def check_core_is_standard_cpp():
    for path in sources_of(core):
        for number, line in enumerate(strip_comments(path.read_text(encoding="utf-8")).split("\n"), 1):
            include = INCLUDE.match(line)
            if not include:
                continue
            header = include.group(2)
            if QT_HEADER.match(header):
                problems.append("%s: the core includes Qt's <%s>; the core is standard C++: move what needs Qt "
                                "into the Qt backend (platform/qt/) behind Backend.h" % (where(path, number), header))
            elif PLATFORM_HEADER.match(header):
                problems.append("%s: the core includes the platform's <%s>; move what needs it into that "
                                "platform's backend behind Backend.h" % (where(path, number), header))
            elif any(header.startswith("platform/%s/" % backend.name) for backend in backends):
                problems.append("%s: the core includes the backend's %s; the core knows backends only through "
                                "Backend.h, which each implements" % (where(path, number), header))


# Qt's names: its classes (QString, QWidget), its macros (Q_OBJECT, Q_PROPERTY) and
# the keywords moc reads.
QT_NAME = re.compile(r"\b(Q[A-Z]\w*|Q_[A-Z_]+|qt_\w+|slots|signals|emit)\b")
CONDITION = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b")
CMAKE_QT = re.compile(r"(Qt6|Qt::|AUTOMOC|AUTOUIC|AUTORCC|\bqt6?_\w+\()", re.I)


def check_programs_are_portable():
    for folder in programs:
        for path in sources_of(folder):
            source = strip_comments(path.read_text(encoding="utf-8"))
            for number, line in enumerate(source.split("\n"), 1):
                include = INCLUDE.match(line)
                if include:
                    header = include.group(2)
                    if QT_HEADER.match(header) or PLATFORM_HEADER.match(header):
                        problems.append("%s: the program includes <%s>; a program's sources are the same on every "
                                        "platform: use the toolkit's own types (platform/Forms.h) instead"
                                        % (where(path, number), header))
                    elif any(header.startswith("platform/%s/" % backend.name) for backend in backends):
                        problems.append("%s: the program includes the backend's %s; a program uses the toolkit's "
                                        "core only (platform/Forms.h)" % (where(path, number), header))
                    continue
                if CONDITION.match(line):
                    problems.append("%s: the program has a preprocessor condition; a program's sources are the "
                                    "same on every platform: put what differs in the toolkit's backends"
                                    % where(path, number))
                    continue
                for name in QT_NAME.findall(strip_strings(line)):
                    problems.append("%s: the program names Qt's %s; use the toolkit's own types and declarations "
                                    "(T_FIELD, T_HANDLER, std::u16string) instead" % (where(path, number), name))
        cmake = folder / "CMakeLists.txt"
        if cmake.exists():
            for number, line in enumerate(cmake.read_text(encoding="utf-8").split("\n"), 1):
                code = line.split("#", 1)[0]
                for name in CMAKE_QT.findall(code):
                    problems.append("%s: the program's build names Qt (%s); link the toolkit (platform) and use "
                                    "its functions (add_form_descriptions, add_application_identity) instead"
                                    % (where(cmake, number), name))


counts = [check_tree(core, True)] + [check_tree(backend, False) for backend in backends]
check_core_is_standard_cpp()
check_programs_are_portable()

for problem in problems:
    print(problem)
trees = ", ".join(["%s/" % core.relative_to(root).as_posix()] + ["%s/" % b.relative_to(root).as_posix()
                                                                    for b in backends])
print("Layering: %d files of %d pieces checked in %s, and the programs' sources; %d breaches"
      % (sum(c[0] for c in counts), sum(c[1] for c in counts), trees, len(problems)))
sys.exit(1 if problems else 0)
