#!/usr/bin/env python3
"""Splits a library's sources into batches for a unity build.

Two sources go into one batch only when nothing at file scope of one can
clash with the other: the same name defined at file scope of both (helpers
in unnamed namespaces, constants, types, macros), or a using-directive that
would make the other's names ambiguous. A source that defines a macro is
compiled alone. Prints "<source>,<batch>" for each source that is batched.

usage: unity-groups.py BATCH_SIZE SOURCE...
"""
import os
import re
import sys

FUNCTION_OR_OBJECT = re.compile(
    r'^(?:template\s*<.*>\s*)?(?:static\s+|inline\s+|constexpr\s+|const\s+|thread_local\s+)*'
    r'(?:[\w:<>,\*&]+\s+)+?[\*&]*(\w+)\s*(?:\(|=|\{|\[|;)')
TYPE = re.compile(r'^(?:template\s*<.*>\s*)?(?:struct|class|enum(?:\s+class)?|union)\s+(\w+)\b')
MACRO = re.compile(r'^\s*#\s*define\s+(\w+)')
USING_NAMESPACE = re.compile(r'^using\s+namespace\s+([\w:]+)')
ALIAS = re.compile(r'^(?:using\s+(\w+)\s*=|typedef\s+.*\b(\w+)\s*;)')
NAMESPACE = re.compile(r'^(?:inline\s+)?namespace\s+([\w:]+)')


def scan(path):
    names, usings, macros = set(), set(), False
    with open(path, errors='replace') as f:
        for line in f:
            if MACRO.match(line):
                macros = True
                continue
            if line[:1] in (' ', '\t', '/', '#', '}', '\n', '') or line.startswith('*'):
                continue
            m = USING_NAMESPACE.match(line)
            if m:
                usings.add(m.group(1))
                continue
            if NAMESPACE.match(line):
                continue
            m = TYPE.match(line) or ALIAS.match(line)
            if m:
                names.add(next(g for g in m.groups() if g))
                continue
            m = FUNCTION_OR_OBJECT.match(line)
            if m and m.group(1) not in ('main', 'operator'):
                names.add(m.group(1))
    return names, frozenset(usings), macros


def main():
    size = int(sys.argv[1])
    sources = sorted(s for s in sys.argv[2:] if s.endswith('.cpp') and os.path.exists(s))
    batches = []  # [usings, names, members]
    for source in sources:
        names, usings, macros = scan(source)
        if macros:
            continue
        for batch in batches:
            if batch[0] == usings and len(batch[2]) < size and not (batch[1] & names):
                batch[1] |= names
                batch[2].append(source)
                break
        else:
            batches.append([usings, set(names), [source]])
    n = 0
    for batch in batches:
        if len(batch[2]) < 2:
            continue
        for source in batch[2]:
            print(f'{source},{n}')
        n += 1


if __name__ == '__main__':
    main()
