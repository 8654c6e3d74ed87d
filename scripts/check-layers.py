#!/usr/bin/env python3
"""Fails when the layer table, an include or a folder's libraries break the floors.

The table is scripts/layers.txt. It must be a stack: a line names only
folders listed above it, and no chain of lines leads back to where it
started (a loop is printed). A feature page folder (the "[pages]" line)
names no other feature page folder.

Includes, quoted or in angle brackets, are resolved the way the build
resolves them: a bare quoted name is the file's own folder, "x/y.h" is the
folder x under src/ or platform/; an angle-bracket name whose first part is
no such folder belongs to an outside library. Every folder under src/ and
platform/ that holds sources must have a line in the table, so a new folder
cannot slip past the check.

The client libraries a folder's CMakeLists.txt names (ocellus_*) must be
those of folders its line names.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)', re.MULTILINE)
LIBRARY_DEFINITION = re.compile(
    r'\b(?:ocellus_folder_library|ocellus_library|ocellus_platform_library|dodiv_library|add_library)'
    r'\s*\(\s*(ocellus_\w+)')
LIBRARY_NAME = re.compile(r'\bocellus_\w+')
SOURCES = ('.cpp', '.h', '.c')
BASES = ('src', 'platform')


def read_table():
    """Returns (lines in order as (folder, named folders, line number), page folders)."""
    lines = []
    pages = set()
    text = (ROOT / 'scripts' / 'layers.txt').read_text()
    for number, line in enumerate(text.splitlines(), 1):
        words = line.split('#', 1)[0].split()
        if not words:
            continue
        if words[0] == '[pages]':
            pages |= set(words[1:])
        else:
            lines.append((words[0], words[1:], number))
    return lines, pages


def find_loop(graph):
    """A list of folders that leads back to its first one, or None."""
    state = {}  # 1: on the current path, 2: done

    def visit(node, path):
        state[node] = 1
        path.append(node)
        for target in graph.get(node, ()):
            if state.get(target) == 1:
                return path[path.index(target):] + [target]
            if target not in state:
                loop = visit(target, path)
                if loop:
                    return loop
        path.pop()
        state[node] = 2
        return None

    for node in graph:
        if node not in state:
            loop = visit(node, [])
            if loop:
                return loop
    return None


def check_table(lines, pages):
    errors = []
    graph = {}
    seen = set()
    for folder, named, number in lines:
        if folder in graph:
            errors.append(f'scripts/layers.txt:{number}: {folder} has a second line')
        graph[folder] = named
    loop = find_loop(graph)
    if loop:
        errors.append('scripts/layers.txt: the table loops: ' + ' -> '.join(loop))
    for folder, named, number in lines:
        for target in named:
            if target == folder:
                errors.append(f'scripts/layers.txt:{number}: {folder} names itself')
            elif target not in seen and not loop:
                errors.append(f'scripts/layers.txt:{number}: {folder} names {target}, '
                              f'which is not listed above it')
            if folder in pages and target in pages:
                errors.append(f'scripts/layers.txt:{number}: the page {folder} names the page '
                              f'{target}; move what they share one floor down')
        seen.add(folder)
    return errors


def folder_of(include, own, quoted):
    if '/' not in include:
        return own if quoted else None
    head = include.split('/', 1)[0]
    for base in BASES:
        if (ROOT / base / head).is_dir():
            return f'{base}/{head}'
    return None  # an outside library's header


def source_folders():
    for base in BASES:
        for folder in sorted(p for p in (ROOT / base).iterdir() if p.is_dir()):
            yield f'{base}/{folder.name}', folder


def check_includes(table):
    errors = []
    for name, folder in source_folders():
        files = sorted(f for f in folder.rglob('*') if f.suffix in SOURCES)
        if not files:
            continue
        if name not in table:
            errors.append(f'{name}: no line in scripts/layers.txt')
            continue
        allowed = set(table[name]) | {name}
        for path in files:
            text = path.read_text(errors='replace')
            for match in INCLUDE.finditer(text):
                include = match.group(1) or match.group(2)
                target = folder_of(include, name, match.group(1) is not None)
                if target and target not in allowed:
                    line = text.count('\n', 0, match.start()) + 1
                    errors.append(f'{path.relative_to(ROOT)}:{line}: {name} may not include '
                                  f'"{include}" ({target})')
    return errors


def cmake_files(folder):
    return sorted(folder.rglob('CMakeLists.txt'))


def check_libraries(table):
    """Each client library a folder links belongs to a folder its line names."""
    owner = {}
    for name, folder in source_folders():
        for cmake in cmake_files(folder):
            for library in LIBRARY_DEFINITION.findall(cmake.read_text()):
                owner[library] = name
    errors = []
    for name, folder in source_folders():
        if name not in table:
            continue
        allowed = set(table[name]) | {name}
        for cmake in cmake_files(folder):
            text = re.sub(r'#[^\n]*', '', cmake.read_text())
            for match in LIBRARY_NAME.finditer(text):
                target = owner.get(match.group(0))
                if target and target not in allowed:
                    line = text.count('\n', 0, match.start()) + 1
                    errors.append(f'{cmake.relative_to(ROOT)}:{line}: {name} may not link '
                                  f'{match.group(0)} ({target})')
    return errors


def main():
    lines, pages = read_table()
    table = {folder: named for folder, named, _ in lines}
    errors = check_table(lines, pages) + check_includes(table) + check_libraries(table)
    for error in errors:
        print(error, file=sys.stderr)
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main())
