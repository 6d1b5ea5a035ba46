#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into corpus/<target>/.

Seeds named regression-* are inputs that once crashed or misbehaved; the
others are ordinary starting points. Run again after changing this list; the
fuzz stage copies the corpus before fuzzing, so it is never modified there.
"""
import pathlib
import shutil

here = pathlib.Path(__file__).resolve().parent
root = here.parent.parent


def engine(mode, expression, text):
    """One engine input: mode '0' bytes or '1' code points (UTF-8), the
    expression with each backslash doubled, a backslash and one more byte,
    then the input."""
    if isinstance(expression, str):
        expression = expression.encode("utf-8")
    if isinstance(text, str):
        text = text.encode("utf-8")
    return mode.encode() + expression.replace(b"\\", b"\\\\") + b"\\|" + text


engine_seeds = {
    "sample-accepted": engine("0", "a*o?d", "android"),
    "sample-rejected": engine("0", "a*o?d", "andrxid"),
    "empty-both": engine("0", "", ""),
    "star-empty": engine("0", "*", ""),
    "question-empty": engine("0", "?", ""),
    "stars-and-questions": engine("0", "*?*?*a**", "xxaya"),
    "case-counts": engine("0", "A*", "abc"),
    "backslash": engine("0", "\\*\\", "\\x\\"),
    "zero-and-high-bytes": engine("0", b"a\x00?\xff*", b"a\x00\x80\xffzz"),
    "code-points": engine("1", "é?ж*😀", "éxжyz😀"),
    "code-point-question": engine("1", "?", "😀"),
    "code-point-like-star": engine("1", "\u012a", "*"),
    "capacity-letters-1000": engine("0", "a" * 1000, "a" * 1000),
    "capacity-letters-1001": engine("0", "a" * 1001, "a"),
    "capacity-stars-1000": engine("0", "*" * 333 + "a", "b" * 200 + "a"),
    "capacity-stars-1002": engine("0", "*" * 334, ""),
    "capacity-code-points-1001": engine("1", "ж" * 1001, ""),
}


def form(path, old_class=None, new_class=None):
    text = (root / path).read_text(encoding="utf-8")
    if old_class:
        text = text.replace(": " + old_class + "\n", ": " + new_class + "\n", 1)
    return text.encode("utf-8")


def description(body, form_class):
    return ("object Form1: %s\n%send\n" % (form_class, body)).encode("utf-8")


def regressions(form_class):
    """The faults found in the reader and loader, as descriptions."""
    nest = ("object a: T\n" * 4000 + "end\n" * 4000).encode()
    return {
        # The fuzz stage cuts inputs at 4096 bytes, which leaves this one
        # unclosed; the replay in ./test runs it whole. The short one below
        # is whole in both.
        "regression-deep-nesting": nest,
        "regression-nesting-past-the-bound": ("object a: T\n" * 40 + "end\n" * 40).encode(),
        "regression-control-top-smallest-int": description(
            "  object Label1: TLabel\n    Top = -2147483648\n  end\n", form_class),
        "regression-form-left-smallest-int": description("  Left = -2147483648\n", form_class),
        "regression-form-width-largest-int": description("  Left = 1\n  Width = 2147483647\n", form_class),
        "regression-control-left-largest-int": description(
            "  object Bevel1: TBevel\n    Left = 2147483647\n  end\n"
            "  object Label1: TLabel\n  end\n", form_class),
        "regression-arabic-indic-digit": description("  Left = \u0663\n", form_class),
        "regression-full-width-digits": description("  Left = -\uff11\uff12\n", form_class),
        "regression-cr-line-ends": description("  Left = 1\n  Colour = 2\n", form_class).replace(b"\n", b"\r"),
        "extreme-accepted-coordinates": description(
            "  Left = -32768\n  Top = 32767\n  Width = 32767\n  Height = 0\n  TextHeight = 1\n"
            "  object Bevel1: TBevel\n    Left = 32767\n    Top = 32767\n    Width = 32767\n"
            "    Height = 32767\n  end\n  object Label1: TLabel\n    Left = -32768\n    Top = -32768\n"
            "    Caption = 'x'\n  end\n", form_class),
    }


reader_seeds = {
    "quorrin": form("evaluator/Form1.form"),
    "mabble": form("blank/Form1.form"),
    "toolkit-test-form": form("tests/platform/core/forms/testform.form"),
    "crlf": form("blank/Form1.form").replace(b"\n", b"\r\n"),
    "values": description("  A = -7\n  B = +7\n  C = 'It''s'\n  D = ''\n  E = [a, b]\n  F = []\n"
                          "  G = x.y\n", "T"),
    **regressions("TForm1"),
}

loader_seeds = {
    # The evaluator's window binds the fields of TFuzzFieldsForm; every other
    # seed loads into TFuzzForm, which has none to bind.
    "quorrin": form("evaluator/Form1.form", "TForm1", "TFuzzFieldsForm"),
    "mabble": form("blank/Form1.form", "TForm1", "TFuzzForm"),
    "scaled": form("evaluator/Form1.form", "TForm1", "TFuzzFieldsForm").replace(b"TextHeight = 13",
                                                                               b"TextHeight = 7"),
    "large-fonts": description(
        "  PixelsPerInch = 24\n  TextHeight = 1\n  Font.Height = -1000\n"
        "  object res: TLabel\n    Caption = 'WWWW'\n    Font.Height = 1000\n    ParentFont = False\n  end\n"
        "  object Edit1: TEdit\n    Font.Height = -1000\n  end\n", "TFuzzForm"),
    # Shown at its stored size, this window once took a 4 GiB backing store.
    "regression-window-larger-than-the-screens": description(
        "  Left = 0\n  Top = 0\n  Width = 32767\n  Height = 32767\n", "TFuzzForm"),
    **regressions("TFuzzForm"),
}

for name, seeds in (("engine", engine_seeds), ("reader", reader_seeds), ("loader", loader_seeds)):
    directory = here / "corpus" / name
    shutil.rmtree(directory, ignore_errors=True)
    directory.mkdir(parents=True)
    for seed, data in seeds.items():
        (directory / seed).write_bytes(data)
    print("%s: %d seeds" % (directory.relative_to(root), len(seeds)))
