#!/usr/bin/env python3
"""Fails when a source file includes a folder its layer may not see.

The table is scripts/layers.txt. Quoted includes are resolved the way the
build resolves them: a bare name is the file's own folder, "x/y.h" is the
folder x under src/ or platform/. Every folder under src/ and platform/
that holds sources must have a line in the table, so a new folder cannot
slip past the check.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCES = ('.cpp', '.h', '.c')


def read_table():
    table = {}
    for line in (ROOT / 'scripts' / 'layers.txt').read_text().splitlines():
        line = line.split('#', 1)[0].split()
        if line:
            table[line[0]] = set(line[1:])
    return table


def folder_of(include, own):
    head = include.split('/', 1)[0]
    if '/' not in include:
        return own
    for base in ('src', 'platform'):
        if (ROOT / base / head).is_dir():
            return f'{base}/{head}'
    return None  # an outside library's header


def main():
    table = read_table()
    errors = []
    for base in ('src', 'platform'):
        for folder in sorted(p for p in (ROOT / base).iterdir() if p.is_dir()):
            name = f'{base}/{folder.name}'
            files = [f for f in folder.rglob('*') if f.suffix in SOURCES]
            if not files:
                continue
            if name not in table:
                errors.append(f'{name}: no line in scripts/layers.txt')
                continue
            allowed = table[name] | {name}
            for path in files:
                text = path.read_text(errors='replace')
                for match in INCLUDE.finditer(text):
                    target = folder_of(match.group(1), name)
                    if target and target not in allowed:
                        line = text.count('\n', 0, match.start()) + 1
                        errors.append(f'{path.relative_to(ROOT)}:{line}: {name} may not include '
                                      f'"{match.group(1)}" ({target})')
    for error in errors:
        print(error, file=sys.stderr)
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main())
