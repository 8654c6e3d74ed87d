#!/usr/bin/env python3
"""Builds a language XML file from text tables.

Each table line is "<id><TAB><text>"; blank lines and lines starting with "#"
are skipped. In a text, "\\n" stands for a line break, "\\t" for a tab and
"\\\\" for a backslash. Ids missing from the tables become empty "string"
elements so that every id keeps its position.
"""
import argparse
import sys
from xml.sax.saxutils import escape


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            out.append({"n": "\n", "t": "\t", "\\": "\\"}.get(n, "\\" + n))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_tables(paths):
    texts = {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for lineno, line in enumerate(f, 1):
                line = line.rstrip("\n")
                if not line.strip() or line.startswith("#"):
                    continue
                key, sep, text = line.partition("\t")
                if not sep or not key.strip().isdigit():
                    sys.exit(f"{path}:{lineno}: expected '<id><TAB><text>'")
                ident = int(key)
                if ident in texts:
                    sys.exit(f"{path}:{lineno}: id {ident} defined twice")
                texts[ident] = unescape(text)
    return texts


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--min-count", type=int, default=0)
    ap.add_argument("tables", nargs="*")
    args = ap.parse_args()
    texts = read_tables(args.tables)
    count = max([args.min_count] + [i + 1 for i in texts])
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<language>"]
    for i in range(count):
        lines.append(f'  <string id="{i}">{escape(texts.get(i, ""))}</string>')
    lines.append("</language>")
    import os
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    tmp = args.out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, args.out)


if __name__ == "__main__":
    main()
