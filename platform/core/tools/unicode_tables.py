#!/usr/bin/env python3
"""Writes src/UnicodeTables.inc: the ranges of code points that the description
reader takes for letters, numbers, decimal digits and white space, and the
simple lower-case mapping (one code point to one), from Python's own Unicode
database. Run again for a newer Unicode:

    python3 platform/core/tools/unicode_tables.py > platform/core/src/UnicodeTables.inc
"""

import sys
import unicodedata


# The most code points a range of the tables holds (Text.cpp keeps how many
# follow the first in 11 bits); a longer one is written as several.
LONGEST = 2048


def ranges(test):
    found = []
    start = None
    for code in range(sys.maxunicode + 1):
        if test(code):
            if start is None:
                start = code
        elif start is not None:
            found.append((start, code - 1))
            start = None
    if start is not None:
        found.append((start, sys.maxunicode))
    pieces = []
    for first, last in found:
        while last - first >= LONGEST:
            pieces.append((first, first + LONGEST - 1))
            first += LONGEST
        pieces.append((first, last))
    return pieces


def category(code):
    return unicodedata.category(chr(code))


TABLES = {
    "kLetters": lambda c: category(c).startswith("L"),
    "kNumbers": lambda c: category(c).startswith("N"),
    "kDecimalDigits": lambda c: category(c) == "Nd",
    # Unicode's separators (Zs, Zl, Zp) and the control characters that space text.
    "kSpaces": lambda c: category(c) in ("Zs", "Zl", "Zp") or c in (0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x85),
}

print(f"// Made by tools/unicode_tables.py from Unicode {unicodedata.unidata_version}; do not edit.")
print("// clang-format off")
for name, test in TABLES.items():
    found = ranges(test)
    print(f"inline constexpr CodePointRange {name}[] = {{")
    line = "   "
    for first, last in found:
        item = f" {{0x{first:X}, 0x{last:X}}},"
        if len(line) + len(item) > 118:
            print(line)
            line = "   "
        line += item
    print(line)
    print("};")
# Lower case: runs of code points that map one to one with the same offset,
# every `step`-th code point of the run (1, or 2 where upper and lower case
# alternate).
mapping = []
for code in range(sys.maxunicode + 1):
    lower = chr(code).lower()
    if len(lower) == 1 and ord(lower) != code:
        mapping.append((code, ord(lower) - code))
runs = []
for code, delta in mapping:
    if runs:
        first, last, run_delta, step = runs[-1]
        if run_delta == delta and (code - last == step or (first == last and code - last == 2)):
            runs[-1] = (first, code, delta, code - last)
            continue
    runs.append((code, code, delta, 1))
print("inline constexpr LowerCaseRun kLowerCase[] = {")
for first, last, delta, step in runs:
    print(f"    {{0x{first:X}, 0x{last:X}, {delta}, {step}}},")
print("};")
print("// clang-format on")
