#!/usr/bin/env python3
"""Fails when the layer table, an include or a folder's libraries break the floors.

The table is scripts/layers.txt. It must be a stack: a line names only
folders listed above it, and no chain of lines leads back to where it
started (a loop is printed). A feature page folder (the "[pages]" line)
names no other feature page folder.

A line may name a sub-folder (src/remoteconfig/alarm): its files then
belong to it rather than to the folder above, and once one sub-folder of a
folder has a line, every sub-folder holding sources needs one, so a new
group cannot slip past the check.

Includes, quoted or in angle brackets, are resolved the way the build
resolves them: a bare quoted name is the file's own folder, "x/y/z.h" is the
deepest listed folder under src/ or platform/ it names; an angle-bracket
name whose first part is no such folder belongs to an outside library.
Every folder under src/ and platform/ that holds sources must have a line
in the table.

Libraries: every CMake file of the tree (CMakeLists.txt and *.cmake, the
ones above the folders too) is read. A library (ocellus_*) belongs to the
folder whose CMake file defines it; wherever a link to it is written --
in the folder's LIBS, in a target_link_libraries() in any file, or through
a variable set() or list(APPEND)ed before -- the linking target's folder
must be allowed to see the library's folder.

Channel records: the layout of a device's channel records (their size and
field offsets, and reading the bytes of LUDevice::channelRecords) stays in
src/device; everything above asks ChannelStates.

Edition flags: no call of Settings::editionFlag() passes a bare number; the
device pages (src/remoteconfig) also wrap it in no function of their own
(editionFlag(int), editionFlag9()): their flags are named in
src/core/editionflags.h.

  check-layers.py [ROOT]         checks the tree at ROOT (default: this repository)
  check-layers.py --self-test    breaks a copy of the tree once per rule and
                                 fails unless every break is caught
"""
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)', re.MULTILINE)
LIBRARY_DEFINITIONS = ('ocellus_folder_library', 'ocellus_library', 'ocellus_platform_library',
                       'dodiv_library', 'add_library', 'add_executable')
LIBRARY_NAME = re.compile(r'^ocellus_\w+$')
CALL = re.compile(r'\b(\w+)\s*\(', re.MULTILINE)
VARIABLE = re.compile(r'\$\{(\w+)\}')
SOURCES = ('.cpp', '.h', '.c')
CHANNEL_RECORD_LAYOUT = re.compile(
    r'\bChannelRecord(?:Size|StateOffset|VideoLossOffset|CapabilityOffset)\b'
    r'|\bchannelRecords\s*(?:\.|\[)')
CHANNEL_RECORD_OWNER = 'src/device/'
BARE_EDITION_FLAG = re.compile(r'\beditionFlag\s*\(\s*\d')
EDITION_FLAG_WRAPPER = re.compile(r'\beditionFlag\d*\s*\(\s*(?:int\b|\))')
EDITION_FLAG_OWNER = 'src/core/settings.h'
PAGES = 'src/remoteconfig/'
BASES = ('src', 'platform')


class Tree:
    def __init__(self, root):
        self.root = pathlib.Path(root)
        self.lines, self.pages = self.read_table()
        self.table = {folder: named for folder, named, _ in self.lines}

    def read_table(self):
        """Returns (lines in order as (folder, named folders, line number), page folders)."""
        lines = []
        pages = set()
        text = (self.root / 'scripts' / 'layers.txt').read_text()
        for number, line in enumerate(text.splitlines(), 1):
            words = line.split('#', 1)[0].split()
            if not words:
                continue
            if words[0] == '[pages]':
                pages |= set(words[1:])
            else:
                lines.append((words[0], words[1:], number))
        return lines, pages

    def listed_folder(self, relative):
        """The deepest folder of the table holding the path relative to the root, or
        the top folder under src/ or platform/ when none is listed."""
        parts = pathlib.PurePosixPath(relative).parts
        for depth in range(len(parts), 1, -1):
            candidate = '/'.join(parts[:depth])
            if candidate in self.table:
                return candidate
        return '/'.join(parts[:2]) if len(parts) >= 2 and parts[0] in BASES else None

    def allowed(self, folder):
        """What a folder may see: its line and itself. A sub-folder sees the
        folder above it only where its line names it."""
        return set(self.table.get(folder, ())) | {folder}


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


def check_table(tree):
    errors = []
    graph = {}
    seen = set()
    for folder, named, number in tree.lines:
        if folder in graph:
            errors.append(f'scripts/layers.txt:{number}: {folder} has a second line')
        graph[folder] = named
    loop = find_loop(graph)
    if loop:
        errors.append('scripts/layers.txt: the table loops: ' + ' -> '.join(loop))
    for folder, named, number in tree.lines:
        for target in named:
            if target == folder:
                errors.append(f'scripts/layers.txt:{number}: {folder} names itself')
            elif target not in seen and not loop:
                errors.append(f'scripts/layers.txt:{number}: {folder} names {target}, '
                              f'which is not listed above it')
            if folder in tree.pages and target in tree.pages:
                errors.append(f'scripts/layers.txt:{number}: the page {folder} names the page '
                              f'{target}; move what they share one floor down')
        seen.add(folder)
    return errors


def source_files(tree):
    for base in BASES:
        for path in sorted((tree.root / base).rglob('*')):
            if path.suffix in SOURCES and path.is_file():
                yield path


def include_target(tree, include, own, quoted):
    if '/' not in include:
        return own if quoted else None
    head = include.split('/', 1)[0]
    for base in BASES:
        if (tree.root / base / head).is_dir():
            return tree.listed_folder(f'{base}/{include}')
    return None  # an outside library's header


def check_folders(tree):
    """Every folder with sources has a line; a folder split into sub-folders is
    split all the way."""
    errors = []
    for base in BASES:
        for folder in sorted(p for p in (tree.root / base).rglob('*') if p.is_dir()):
            name = folder.relative_to(tree.root).as_posix()
            if not any(f.suffix in SOURCES for f in folder.iterdir() if f.is_file()):
                continue
            parent = name.rsplit('/', 1)[0]
            if name.count('/') == 1 and name not in tree.table:
                errors.append(f'{name}: no line in scripts/layers.txt')
            elif (name.count('/') > 1 and name not in tree.table and
                  any(f.startswith(parent + '/') for f in tree.table)):
                errors.append(f'{name}: no line in scripts/layers.txt, though other '
                              f'sub-folders of {parent} have one')
    return errors


def check_includes(tree):
    errors = []
    for path in source_files(tree):
        relative = path.relative_to(tree.root).as_posix()
        name = tree.listed_folder(relative)
        if name not in tree.table:
            continue  # reported by check_folders
        allowed = tree.allowed(name)
        text = path.read_text(errors='replace')
        for match in INCLUDE.finditer(text):
            include = match.group(1) or match.group(2)
            target = include_target(tree, include, name, match.group(1) is not None)
            if target and target not in allowed:
                line = text.count('\n', 0, match.start()) + 1
                errors.append(f'{relative}:{line}: {name} may not include '
                              f'"{include}" ({target})')
    return errors


def cmake_calls(text):
    """(command, argument words, line) of each call in a CMake text, comments removed."""
    text = re.sub(r'#[^\n]*', '', text)
    for match in CALL.finditer(text):
        depth, end = 1, match.end()
        while end < len(text) and depth:
            depth += {'(': 1, ')': -1}.get(text[end], 0)
            end += 1
        words = text[match.end():end - 1].replace('"', ' ').split()
        yield match.group(1), words, text.count('\n', 0, match.start()) + 1


def cmake_files(tree):
    files = [tree.root / 'CMakeLists.txt'] if (tree.root / 'CMakeLists.txt').exists() else []
    for base in ('cmake',) + BASES:
        if (tree.root / base).is_dir():
            files += sorted(p for p in (tree.root / base).rglob('*')
                            if p.name == 'CMakeLists.txt' or p.suffix == '.cmake')
    return files


def check_libraries(tree):
    """Each client library a target links belongs to a folder the target's folder sees."""
    owner = {}
    calls = []
    for cmake in cmake_files(tree):
        relative = cmake.relative_to(tree.root).as_posix()
        folder = tree.listed_folder(relative) if relative.count('/') >= 2 else None
        variables = {}
        for command, words, line in cmake_calls(cmake.read_text()):
            expanded = []
            for word in words:
                used = VARIABLE.fullmatch(word)
                expanded += variables.get(used.group(1), [word]) if used else [word]
            if command == 'set' and words:
                variables[words[0]] = expanded[1:]
            elif command == 'list' and len(words) > 2 and words[0] == 'APPEND':
                variables[words[1]] = variables.get(words[1], []) + expanded[2:]
            elif command in LIBRARY_DEFINITIONS and expanded and LIBRARY_NAME.match(expanded[0]):
                if folder:
                    owner[expanded[0]] = folder
                if command != 'add_executable':
                    calls.append((relative, line, expanded[0], expanded[1:]))
            elif command == 'target_link_libraries' and expanded:
                calls.append((relative, line, expanded[0], expanded[1:]))
    errors = []
    for relative, line, target, linked in calls:
        folder = owner.get(target)
        if folder not in tree.table:
            continue  # a program above the folders, a test, or a function's parameter
        allowed = tree.allowed(folder)
        for library in linked:
            library_folder = owner.get(library)
            if library_folder and library_folder not in allowed:
                errors.append(f'{relative}:{line}: {folder} may not link {library} '
                              f'({library_folder})')
    return errors


def check_channel_records(tree):
    """The channel records' layout is read in src/device only."""
    errors = []
    for path in source_files(tree):
        relative = path.relative_to(tree.root).as_posix()
        if relative.startswith(CHANNEL_RECORD_OWNER):
            continue
        text = path.read_text(errors='replace')
        for match in CHANNEL_RECORD_LAYOUT.finditer(text):
            line = text.count('\n', 0, match.start()) + 1
            errors.append(f'{relative}:{line}: reads the channel records\' layout '
                          f'("{match.group(0)}"); ask device/channelstates.h')
    return errors


def check_edition_flags(tree):
    """Edition flags are tested by name, through Settings itself."""
    errors = []
    for path in source_files(tree):
        relative = path.relative_to(tree.root).as_posix()
        if relative == EDITION_FLAG_OWNER:
            continue
        text = path.read_text(errors='replace')
        found = list(BARE_EDITION_FLAG.finditer(text))
        if relative.startswith(PAGES):
            found += EDITION_FLAG_WRAPPER.finditer(text)
        for match in found:
            line = text.count('\n', 0, match.start()) + 1
            errors.append(f'{relative}:{line}: "{match.group(0)}": name the edition flag in '
                          f'core/editionflags.h and ask Settings::editionFlag()')
    return errors


def check(root):
    tree = Tree(root)
    return (check_table(tree) + check_folders(tree) + check_includes(tree) +
            check_libraries(tree) + check_channel_records(tree) +
            check_edition_flags(tree))


# Each deliberate break: (what it shows, file, text appended or (old, new) replaced).
BREAKS = [
    ('an include one floor up', 'src/core/settings.cpp', '\n#include "widgets/dialog_base.h"\n'),
    ('an include in angle brackets', 'src/core/settings.cpp', '\n#include <widgets/dialog_base.h>\n'),
    ('an include between two page folders', 'src/accounts/accountsbreak.cpp',
     '#include "liveview/liveview.h"\n'),
    ('a sub-folder including a sibling group', 'src/remoteconfig/network/emailpage.cpp',
     '\n#include "remoteconfig/record/recparapage.h"\n'),
    ('a framework file including a page group', 'src/remoteconfig/framework/paramdlg.cpp',
     '\n#include "remoteconfig/alarm/motionpage.h"\n'),
    ('a sub-folder without a line', 'src/remoteconfig/extra/page.cpp', '// a new group\n'),
    ('a link in the folder\'s own LIBS', 'src/core/CMakeLists.txt',
     ('ocellus_folder_library(ocellus_core', 'ocellus_folder_library(ocellus_core LIBS ocellus_alarm')),
    ('a link added in src/CMakeLists.txt', 'src/CMakeLists.txt',
     '\ntarget_link_libraries(ocellus_remoteconfig PRIVATE ocellus_liveview)\n'),
    ('a link built from a variable', 'src/CMakeLists.txt',
     '\nset(_more ocellus_widgets)\nlist(APPEND _more ocellus_mainwindow)\n'
     'target_link_libraries(ocellus_data PUBLIC ${_more})\n'),
    ('a channel-record offset outside src/device', 'src/remoteconfig/record/recparapage.cpp',
     '\nstatic const int stateAt = LUDevice::ChannelRecordStateOffset;\n'),
    ('a raw channel-record read outside src/device', 'src/livepreview/previewvideo.cpp',
     '\nstatic int firstByte(const LUDevice &d) { return d.channelRecords.at(0); }\n'),
    ('an edition flag by number', 'src/liveview/luvideoscreen.cpp',
     '\nstatic bool dark() { return Settings::instance()->editionFlag(12); }\n'),
    ('a wrapper of its own around the edition flags', 'src/remoteconfig/system/infopage.cpp',
     '\nstatic bool editionFlag(int n) { return Settings::instance()->editionFlag(n); }\n'),
    ('a table line naming a folder below it', 'scripts/layers.txt',
     ('src/core\n', 'src/core            src/data\n')),
]


def self_test():
    here = pathlib.Path(__file__).resolve().parent.parent
    failures = []
    with tempfile.TemporaryDirectory() as temporary:
        copy = pathlib.Path(temporary) / 'tree'
        copy.mkdir()
        for part in ('CMakeLists.txt', 'scripts', 'cmake', 'src', 'platform'):
            source = here / part
            if source.is_dir():
                shutil.copytree(source, copy / part,
                                ignore=shutil.ignore_patterns('*.png', '*.ts', '*.qm', '*.ico'))
            elif source.exists():
                shutil.copy2(source, copy / part)
        clean = check(copy)
        if clean:
            failures.append('the untouched tree fails: ' + '; '.join(clean[:3]))
        for what, relative, change in BREAKS:
            path = copy / relative
            existed = path.exists()
            before = path.read_text() if existed else ''
            if isinstance(change, tuple):
                if change[0] not in before:
                    failures.append(f'{what}: "{change[0]}" not found in {relative}')
                    continue
                after = before.replace(change[0], change[1], 1)
            else:
                path.parent.mkdir(parents=True, exist_ok=True)
                after = before + change
            path.write_text(after)
            caught = check(copy)
            if existed:
                path.write_text(before)
            else:
                path.unlink()
                if not any(path.parent.iterdir()):
                    path.parent.rmdir()
            print(f'{"caught" if caught else "MISSED"}: {what}'
                  + (f' ({caught[0]})' if caught else ''))
            if not caught:
                failures.append(f'{what} passes the check')
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ['--self-test']:
        return self_test()
    errors = check(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    for error in errors:
        print(error, file=sys.stderr)
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main())
