#!/usr/bin/env python3
"""Fails when a debug line of the client or its libraries would print unasked.

The client is quiet on standard error unless something goes wrong: its
debug lines go to an "ocellus.*" logging category whose debug level is off
until the logging rules switch it on. Two things break that, and both are
looked for in every C++ source under src/ and platform/:

- a bare qDebug(), which Qt prints with no rule at all;
- a Q_LOGGING_CATEGORY with no default level, which Qt opens at debug.

  check-logging.py [ROOT]    checks the tree at ROOT (default: this repository)
  check-logging.py --self-test
                             checks a small tree of its own once per rule and
                             fails unless each fault, and nothing else, is found
"""
import pathlib
import re
import sys
import tempfile

FOLDERS = ("src", "platform")
SUFFIXES = {".cpp", ".h", ".cc", ".hpp"}

BLOCK_COMMENT = re.compile(r"/\*.*?\*/", re.S)
LINE_COMMENT = re.compile(r"//[^\n]*")
STRING = re.compile(r'"(?:\\.|[^"\\\n])*"')
BARE_DEBUG = re.compile(r"\bqDebug\s*\(")
CATEGORY = re.compile(r"\bQ_LOGGING_CATEGORY\s*\(([^()]*)\)")


def code_only(text):
    """The text with comments and string contents blanked, lines kept."""
    def blank(match):
        return re.sub(r"[^\n]", " ", match.group(0))
    text = STRING.sub(lambda m: '"' + " " * (len(m.group(0)) - 2) + '"', text)
    text = BLOCK_COMMENT.sub(blank, text)
    return LINE_COMMENT.sub(blank, text)


def faults(root):
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SUFFIXES or not path.is_file():
                continue
            code = code_only(path.read_text(encoding="utf-8", errors="replace"))
            name = path.relative_to(root)
            for match in BARE_DEBUG.finditer(code):
                line = code.count("\n", 0, match.start()) + 1
                yield f"{name}:{line}: a bare qDebug prints with no rule; use qCDebug(<category>)"
            for match in CATEGORY.finditer(code):
                if match.group(1).count(",") < 2:
                    line = code.count("\n", 0, match.start()) + 1
                    yield (f"{name}:{line}: a logging category without a default level prints "
                           "its debug lines; give it QtInfoMsg")


# Each source of the self-test tree with the number of faults it holds.
SELF_TEST = {
    "src/a/bare.cpp": ('void f() { qDebug() << "x"; }\n', 1),
    "src/a/spaced.cpp": ('void f()\n{\n    qDebug ().noquote() << 1;\n}\n', 1),
    "src/a/printf.h": ('inline void f() { qDebug("%d", 1); }\n', 1),
    "platform/b/nolevel.cpp": ('Q_LOGGING_CATEGORY(lcB, "ocellus.b")\n', 1),
    "platform/b/level.cpp": ('Q_LOGGING_CATEGORY(lcB, "ocellus.b", QtInfoMsg)\n', 0),
    "src/a/category.cpp": ('void f() { qCDebug(lcA) << "x"; qCDebug(lcA, "y"); }\n', 0),
    "src/a/comments.cpp": ('// qDebug() is bare\n/* qDebug()\n   Q_LOGGING_CATEGORY(a, "b") */\n', 0),
    "src/a/string.cpp": ('const char *s = "qDebug() // \\" qDebug(";\n', 0),
    "tools/c/elsewhere.cpp": ('void f() { qDebug() << "x"; }\n', 0),
}


def self_test():
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for name, (text, _) in SELF_TEST.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text, encoding="utf-8")
        found = list(faults(root))
    failed = False
    for name, (_, expected) in SELF_TEST.items():
        got = sum(1 for fault in found if fault.startswith(name + ":"))
        if got != expected:
            print(f"self-test: {name}: {got} faults found, {expected} expected", file=sys.stderr)
            failed = True
    return 1 if failed else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    found = list(faults(root.resolve()))
    for fault in found:
        print(fault, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
