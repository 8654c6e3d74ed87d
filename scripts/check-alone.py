#!/usr/bin/env python3
"""Checks that the sources a unity build compiles in batches compile alone.

In a batch a source sees the headers its neighbours included before it, and
the compiler never warns about its unused file-scope constants (it does that
only for the file it was given). A build with OCELLUS_UNITY=OFF, the
edit-and-build loop, then fails where the batched build passed.

Compiling every batched source alone costs about as much as the build, so
the sources that could fail alone are picked first, from the headers each
one includes (followed the way the compiler follows them) and the names it
mentions:

- it mentions a name that its earlier neighbours or their headers declare
  and none of its own headers mention (a missing include);
- its own headers only forward-declare a class that an earlier neighbour's
  header defines, and it names the class or uses a function or member that
  its headers declare only with that class (an incomplete type alone);
- it defines a constant or helper of internal linkage at file scope that it
  mentions only once (perhaps unused).

The picked sources are compiled alone with -fsyntax-only, with the batch's
flags and precompiled header: the compiler has the last word, so a pick
costs time, never a false failure.

usage: check-alone.py BUILD_DIR [--jobs N] [--list] [--all]

BUILD_DIR is a built unity build (OCELLUS_UNITY=ON). --list prints the
picked sources and why, without compiling; --all compiles every batched
source (what the picking is measured against).
"""
import argparse
import json
import os
import re
import shlex
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

INCLUDE = re.compile(r'^\s*#\s*include(?:_next)?\s*([<"])([^>"]+)[>"]', re.M)
BATCH_MEMBER = re.compile(r'^#include "([^"]+)"', re.M)
WORD = re.compile(r'\b[A-Za-z_]\w*\b')
COMMENT_OR_STRING = re.compile(
    r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
# What a header declares at namespace scope (lines at most two spaces in,
# the indentation of a namespace's contents here, in Qt and in the standard
# library), generously: macros, types, aliases, functions, variables,
# namespaces, enumerators.
SHALLOW_LINE = re.compile(r'^ {0,2}(?=[A-Za-z_])(.*)$', re.M)
TEMPLATE = r'(?:template\s*<[^;{}]*>\s*)?'
EXPORT = r'(?:[A-Z][A-Z0-9_]*\s+)*'
MACRO = re.compile(r'#\s*define\s+(\w+)')
DECLARATION = re.compile(
    TEMPLATE + r'(?:(?:typedef\s+)?(?:class|struct|union|enum(?:\s+class|\s+struct)?)\s+' + EXPORT +
    r'(\w+)|using\s+(\w+)\s*=|namespace\s+(\w+)|typedef\b.*?\b(\w+)\s*(?:\[[^\]]*\])?\s*;'
    r'|(?:[\w:<>,\*&~]+\s+)+?[\*&]*(\w+)\s*(?:\(|=|;|\[))')
ENUM_BODY = re.compile(r'^ {0,2}enum\b[^{;]*\{([^}]*)\}', re.M)
ENUMERATOR = re.compile(r'(?:^|,)\s*(\w+)')
CLASS_DEFINITION = re.compile(
    TEMPLATE + r'(?:class|struct)\s+' + EXPORT + r'(\w+)\s*(?:final\s*)?(?::[^;{]*)?(?:\{|$)')
FORWARD = re.compile(r'(?:class|struct)\s+' + EXPORT + r'(\w+)\s*;'
                     r'|QT_FORWARD_DECLARE_(?:CLASS|STRUCT)\((\w+)\)')
# A declaration on one line: the name it declares and the classes it names.
DECLARED_ON_LINE = re.compile(r'(\w+)\s*(?:\(|;|=|\{)')
CLASS_WORD = re.compile(r'\b([A-Z]\w*)\b')


class Facts:
    """What the picking reads of a file, read once."""

    def __init__(self, path):
        try:
            with open(path, errors='replace') as f:
                text = f.read()
        except OSError:
            text = ''
        self.includes = INCLUDE.findall(text)
        code = COMMENT_OR_STRING.sub(' ', text)
        self.code = code
        self.words = frozenset(WORD.findall(code))
        self._header = None

    def header(self):
        """Declarations, classes defined and forward-declared, and the
        names declared on lines that name one of the latter (headers only)."""
        if self._header is None:
            code = self.code
            declared, defined, forward = set(MACRO.findall(code)), set(), set()
            for line in SHALLOW_LINE.findall(code):
                m = DECLARATION.match(line)
                if m:
                    declared.add(next(g for g in m.groups() if g))
                m = CLASS_DEFINITION.match(line)
                if m and not m.group(1).startswith('_'):
                    defined.add(m.group(1))
                m = FORWARD.match(line)
                if m:
                    forward.add(m.group(1) or m.group(2))
            for body in ENUM_BODY.findall(code):
                declared.update(ENUMERATOR.findall(body))
            lines = {}  # declared name -> the forward-declared classes on each line
            starts = set()
            if forward:
                naming = re.compile(r'\b(?:' + '|'.join(sorted(forward)) + r')\b')
                for m in naming.finditer(code):
                    starts.add(code.rfind('\n', 0, m.start()) + 1)
            for start in sorted(starts):
                end = code.find('\n', start)
                line = code[start:end if end >= 0 else len(code)]
                named = forward.intersection(CLASS_WORD.findall(line))
                if named:
                    m = DECLARED_ON_LINE.search(line)
                    if m and m.group(1) not in named:
                        lines.setdefault(m.group(1), []).append(frozenset(named))
            self._header = (frozenset(declared), frozenset(defined), frozenset(forward), lines)
        return self._header


_facts = {}


def facts(path):
    found = _facts.get(path)
    if found is None:
        found = _facts[path] = Facts(path)
    return found


class Index:
    """Which headers mention a word, define or forward-declare a class, or
    declare a name on a line naming a class; filled as headers are met."""

    def __init__(self):
        self.seen = set()
        self.word = {}
        self.defined = {}
        self.forward = {}
        self.lines = {}  # name -> {header: [classes named on each line]}
        self.with_class = {}  # class -> names declared on a line naming it

    def add(self, headers):
        for h in headers:
            if h in self.seen:
                continue
            self.seen.add(h)
            f = facts(h)
            for w in f.words:
                self.word.setdefault(w, []).append(h)
            _, defined, forward, lines = f.header()
            for c in defined:
                self.defined.setdefault(c, []).append(h)
            for c in forward:
                self.forward.setdefault(c, []).append(h)
            for name, classes in lines.items():
                self.lines.setdefault(name, {})[h] = classes
                for group in classes:
                    for c in group:
                        self.with_class.setdefault(c, set()).add(name)


_is_file = {}


def is_file(path):
    found = _is_file.get(path)
    if found is None:
        found = _is_file[path] = os.path.isfile(path)
    return found


class Resolver:
    """Finds included files as the compiler does, for one set of folders."""

    def __init__(self, quote_dirs, angle_dirs, system=None, ours=()):
        self.quote_dirs = quote_dirs
        self.angle_dirs = angle_dirs
        self.found = {}
        self.directs = {}
        self.closures = {}
        # Headers outside our folders (Qt's, the system's) include only
        # each other, found through the system folders alone: one resolver
        # for those serves every target.
        self.system = system
        self.ours = tuple(ours)

    def resolve(self, kind, name, from_dir):
        key = (kind, name, from_dir if kind == '"' else None)
        if key not in self.found:
            dirs = ([from_dir] + self.quote_dirs if kind == '"' else []) + self.angle_dirs
            self.found[key] = next((p for p in (os.path.normpath(os.path.join(d, name))
                                                for d in dirs) if is_file(p)), None)
        return self.found[key]

    def direct(self, path):
        found = self.directs.get(path)
        if found is None:
            here = os.path.dirname(path)
            found = self.directs[path] = [
                p for p in (self.resolve(k, n, here) for k, n in facts(path).includes) if p]
        return found

    def header_closure(self, path):
        """The header and every file it includes. Every branch of an #if
        counts: more files than the compiler reads, never fewer. Headers
        that include each other share one closure (Tarjan's components)."""
        if path in self.closures:
            return self.closures[path]
        if self.system and not path.startswith(self.ours):
            found = self.closures[path] = self.system.header_closure(path)
            return found
        number, low, stack, on_stack = {}, {}, [], set()
        work = [(path, iter(self.direct(path)))]
        number[path] = low[path] = 0
        stack.append(path)
        on_stack.add(path)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child in self.closures:
                    continue
                if self.system and not child.startswith(self.ours):
                    self.closures[child] = self.system.header_closure(child)
                    continue
                if child not in number:
                    number[child] = low[child] = len(number)
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(self.direct(child))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], number[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == number[node]:
                members = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    members.append(member)
                    if member == node:
                        break
                closure = set(members)
                for member in members:
                    for child in self.direct(member):
                        if child in self.closures:
                            closure |= self.closures[child]
                closure = frozenset(closure)
                for member in members:
                    self.closures[member] = closure
        return self.closures[path]

    def source_closure(self, source):
        out = set()
        for h in self.direct(source):
            out |= self.header_closure(h)
        return out


def compiler_dirs(compiler):
    """The compiler's own include folders, in its order."""
    out = subprocess.run([compiler, '-x', 'c++', '-E', '-v', '-'], input='', capture_output=True,
                         text=True).stderr
    dirs, inside = [], False
    for line in out.splitlines():
        if line.startswith('#include <...> search starts here'):
            inside = True
        elif line.startswith('End of search list'):
            break
        elif inside:
            dirs.append(os.path.normpath(line.strip().split(' (')[0]))
    return dirs


def alone_command(entry):
    """The batch's command without its output, dependency file and input
    (and without the compiler cache, which keeps nothing of this)."""
    args = shlex.split(entry['command'])
    while args and ('=' in args[0] or os.path.basename(args[0]) in ('env', 'ccache')):
        args.pop(0)
    out, skip = [], 0
    for a in args:
        if skip:
            skip -= 1
        elif a in ('-o', '-MF', '-MT', '-MQ'):
            skip = 1
        elif a not in ('-c', '-MD', '-MMD', entry['file']):
            out.append(a)
    return out


def folders(args, directory):
    """The command's quote and angle include folders and forced includes."""
    quote, angle, forced = [], [], []
    i = 0
    while i < len(args):
        a = args[i]
        for flag, target in (('-iquote', quote), ('-isystem', angle), ('-I', angle)):
            if a == flag or (a.startswith(flag) and a != flag and flag == '-I'):
                value = args[i + 1] if a == flag else a[len(flag):]
                if a == flag:
                    i += 1
                target.append(os.path.normpath(os.path.join(directory, value)))
                break
        else:
            if a == '-Xclang' and args[i + 1:i + 2] == ['-include']:
                forced.append(args[i + 3] if args[i + 2] == '-Xclang' else args[i + 2])
            elif a == '-include':
                forced.append(args[i + 1])
        i += 1
    return quote, angle, [os.path.normpath(os.path.join(directory, f)) for f in forced]


def used_once(source):
    """File-scope variables (constants above all) and inline helpers of
    internal linkage (in an unnamed namespace, static or const) that the
    source mentions only once. The compiler warns of these only in the file
    it was given; of other unused helpers in a batch as well."""
    code = facts(source).code
    counts = {}
    for w in WORD.findall(code):
        counts[w] = counts.get(w, 0) + 1
    names, unnamed = set(), 0
    for line in code.splitlines():
        if re.match(r'namespace\s*\{', line):
            unnamed += 1
        elif unnamed and line.startswith('}'):
            unnamed -= 1
        elif line and line[0] not in ' \t#}':
            if re.match(r'(?:enum|struct|class|union|using|typedef|template)\b', line):
                continue
            m = re.match(r'(?:static\s+|inline\s+|constexpr\s+|const\s+)*'
                         r'(?:[\w:<>,\*&]+\s+)+?[\*&]*(\w+)\s*(\(|=|\{|\[|;)', line)
            if not m or counts.get(m.group(1)) != 1:
                continue
            variable = m.group(2) != '(' or re.match(r'(?:static\s+)?inline\b', line)
            if variable and (unnamed or re.match(r'(?:static|constexpr|const)\b', line)):
                names.add(m.group(1))
    return names


def pick(index, source, own, extra):
    """Why the source might not compile alone; empty when it cannot differ."""
    reasons = []
    words = facts(source).words

    def in_own(headers):
        return any(h in own for h in headers)

    if extra:
        declared = set()
        for h in extra:
            declared |= facts(h).header()[0]
        missing = sorted(w for w in words & declared if not in_own(index.word.get(w, ())))
        if missing:
            reasons.append("names only its neighbours' headers declare: " + ', '.join(missing[:5]))
        incomplete = set()
        for h in extra:
            for c in facts(h).header()[1]:
                if (c in incomplete or in_own(index.defined.get(c, ()))
                        or not in_own(index.forward.get(c, ()))):
                    continue
                if c in words:
                    incomplete.add(c)
                    continue
                for name in words & index.with_class.get(c, set()):
                    lines = [group for header, groups in index.lines[name].items() if header in own
                             for group in groups]
                    if lines and all(c in group for group in lines):
                        incomplete.add(c)
                        break
        if incomplete:
            reasons.append('may use as incomplete: ' + ', '.join(sorted(incomplete)[:5]))
    once = used_once(source)
    if once:
        reasons.append('mentions once: ' + ', '.join(sorted(once)[:5]))
    return reasons


def batches(build):
    with open(os.path.join(build, 'compile_commands.json')) as f:
        entries = json.load(f)
    for entry in entries:
        if re.search(r'/Unity/unity_\w+\.cxx$', entry['file']):
            with open(entry['file']) as f:
                members = BATCH_MEMBER.findall(f.read())
            if members:
                yield entry, members


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('build')
    parser.add_argument('--jobs', type=int, default=os.cpu_count())
    parser.add_argument('--list', action='store_true')
    parser.add_argument('--all', action='store_true')
    opts = parser.parse_args()

    started = time.monotonic()
    resolvers, system_dirs, index = {}, {}, Index()
    with open(os.path.join(opts.build, 'CMakeCache.txt')) as f:
        root = re.search(r'^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$', f.read(), re.M).group(1)
    ours = (root + os.sep, os.path.abspath(opts.build) + os.sep)
    work, total = [], 0
    for entry, members in batches(opts.build):
        args = alone_command(entry)
        quote, angle, forced = folders(args, entry['directory'])
        if args[0] not in system_dirs:
            system_dirs[args[0]] = compiler_dirs(args[0])
        system = [d for d in angle if not d.startswith(ours)] + system_dirs[args[0]]
        if tuple(system) not in resolvers:
            resolvers[tuple(system)] = Resolver([], system)
        key = (tuple(quote), tuple(angle))
        if key not in resolvers:
            resolvers[key] = Resolver(quote, angle + system_dirs[args[0]],
                                      resolvers[tuple(system)], ours)
        resolver = resolvers[key]
        pch = set()
        for header in forced:
            pch |= resolver.header_closure(header)
        before = set()
        for source in members:
            total += 1
            own = resolver.source_closure(source) | pch
            index.add(own)
            extra = before - own
            reasons = pick(index, source, own, extra)
            if reasons or opts.all:
                work.append((source, args + ['-fsyntax-only', source], entry['directory'], reasons))
            before |= own
            # Its own file-scope names too (which unity-groups.py keeps out
            # of the sources after it, as far as its reading goes).
            before.add(source)
    print(f'check-alone.py: {len(work)} of {total} batched sources to compile alone '
          f'(picked in {time.monotonic() - started:.1f} s)', flush=True)
    if opts.list:
        for source, _, _, reasons in work:
            print(f'{os.path.relpath(source)}: {"; ".join(reasons)}')
        return 0

    def compile_alone(item):
        source, command, directory, _ = item
        done = subprocess.run(command, cwd=directory, capture_output=True, text=True)
        return source, done.returncode, done.stdout + done.stderr

    failed = 0
    with ThreadPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
        for source, code, output in pool.map(compile_alone, work):
            if code != 0 or 'warning:' in output:
                failed += 1
                print(f'--- {os.path.relpath(source)} does not compile alone:')
                print(output.rstrip())
    print(f'check-alone.py: {failed} of {len(work)} failed alone '
          f'({time.monotonic() - started:.1f} s in all)')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
