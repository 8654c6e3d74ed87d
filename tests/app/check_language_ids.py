#!/usr/bin/env python3
"""Fails when the code asks for a language id that has no English text.

Looks for languageText(<number>) in the sources, and for the numbers of
constant tables of text ids (an array whose name ends in Text, Texts,
TextIds or Ids of texts, e.g. `CategoryTexts[] = {246, 247}`), and for the
ids of the English text tables; texts built otherwise from computed ids are
not seen here.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
used = {}
pattern = re.compile(r"languageText\(\s*(\d+)\s*\)")
table = re.compile(r"\b\w*(?:Text|Texts|TextIds|textIds)\s*(?:\[[^\]]*\])+\s*=\s*\{([^}]*)\}")
for path in root.joinpath("src").rglob("*"):
    if path.suffix in (".cpp", ".h"):
        source = path.read_text(encoding="utf-8", errors="replace")
        for match in pattern.finditer(source):
            used.setdefault(int(match.group(1)), path.relative_to(root))
        for match in table.finditer(source):
            for number in re.findall(r"\b(\d{2,5})\b", match.group(1)):
                used.setdefault(int(number), path.relative_to(root))

defined = set()
for table in root.joinpath("resources-dist/Language/ENU").glob("*.tsv"):
    for line in table.read_text(encoding="utf-8").splitlines():
        key, sep, text = line.partition("\t")
        if sep and key.strip().isdigit() and text.strip():
            defined.add(int(key))

missing = sorted(i for i in used if i not in defined)
for i in missing:
    print(f"language id {i} (used in {used[i]}) has no English text")
print(f"{len(used) - len(missing)} passed, {len(missing)} failed")
sys.exit(1 if missing else 0)
