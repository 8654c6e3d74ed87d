#!/usr/bin/env python3
"""Fails when a debug line of the client or its libraries would print unasked.

The client is quiet on standard error unless something goes wrong: its
debug lines go to an "ocellus.*" logging category whose debug level is off
until the logging rules switch it on. Two things break that, and both are
looked for in every C++ source under src/ and platform/:

- a bare qDebug(), which Qt prints with no rule at all;
- a Q_LOGGING_CATEGORY with no default level, which Qt opens at debug.

  check-logging.py [ROOT]    checks the tree at ROOT (default: this repository)
"""
import pathlib
import re
import sys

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


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    found = list(faults(root.resolve()))
    for fault in found:
        print(fault, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
