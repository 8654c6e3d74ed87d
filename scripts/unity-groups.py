#!/usr/bin/env python3
"""Splits a library's sources into batches for a unity build.

Two sources go into one batch only when nothing at file scope of one can
reach into the other: a name defined at file scope of one (a helper in an
unnamed namespace, a constant, a type, a metatype declaration) that the
other so much as mentions, which could clash with its own or shadow or
outbid in overloads what its headers declare; or a using-directive that
would make the other's names ambiguous. A source that defines a macro is
compiled alone.

usage: unity-groups.py BATCH_SIZE LIST

LIST holds a line "<target><tab><source>" for each source of each target.
Prints "<target><tab><source>,<batch>" for each source that is batched,
batches numbered per target.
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
FORWARD = re.compile(r'^(?:struct|class|enum(?:\s+class)?)\s+\w+\s*(?::\s*\w+\s*)?;')
METATYPE = re.compile(r'^Q_DECLARE_METATYPE\(\s*(?:[\w:]*::)?(\w+)')
WORD = re.compile(r'\b[A-Za-z_]\w*\b')


def scan(path):
    names, usings, macros = set(), set(), False
    with open(path, errors='replace') as f:
        text = f.read()
    words = set(WORD.findall(text))
    for line in text.splitlines(keepends=True):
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
        m = METATYPE.match(line)
        if m:
            names.add(m.group(1))
            continue
        if FORWARD.match(line):
            continue
        m = TYPE.match(line) or ALIAS.match(line)
        if m:
            names.add(next(g for g in m.groups() if g))
            continue
        m = FUNCTION_OR_OBJECT.match(line)
        if m and m.group(1) not in ('main', 'operator'):
            names.add(m.group(1))
    return names, frozenset(usings), macros, words


def batches_of(size, paths):
    sources = sorted(s for s in paths if s.endswith('.cpp') and os.path.exists(s))
    batches = []  # [usings, names, members, words]
    for source in sources:
        names, usings, macros, words = scan(source)
        if macros:
            continue
        for batch in batches:
            if (batch[0] == usings and len(batch[2]) < size and not (batch[1] & words)
                    and not (names & batch[3])):
                batch[1] |= names
                batch[2].append(source)
                batch[3] |= words
                break
        else:
            batches.append([usings, set(names), [source], set(words)])
    return [batch[2] for batch in batches if len(batch[2]) >= 2]


def main():
    size = int(sys.argv[1])
    targets = {}
    with open(sys.argv[2]) as f:
        for line in f:
            target, _, source = line.rstrip('\n').partition('\t')
            if source:
                targets.setdefault(target, []).append(source)
    for target, paths in targets.items():
        for n, batch in enumerate(batches_of(size, paths)):
            for source in batch:
                print(f'{target}\t{source},{n}')


if __name__ == '__main__':
    main()
