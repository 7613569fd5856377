"""Holds the include rules of layers.toml: every file of src/, apps/ and
tools/ belongs to one library of the table, and each of its #includes names a
header of that library or of one it uses; the uses form no cycle. Headers in
angle brackets follow the rules of their folder. Prints each offending line,
then the libraries layer by layer, and fails when anything offends."""
import pathlib
import re
import sys
import tomllib

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCES = ('.h', '.hpp', '.cpp', '.cc')
CODE = ('.cpp', '.cc')
TOPS = ('src', 'apps', 'tools')
TABLE = pathlib.Path(__file__).with_name('layers.toml')


def table_name(rel):
    """A file's name in the table (rel from the top): below src/, or from the
    top for apps/ and tools/."""
    return rel[len('src/'):] if rel.startswith('src/') else rel


def folder_of(name):
    return name.rsplit('/', 1)[0] if '/' in name else ''


def find_cycle(graph):
    """A list of nodes that lead round in a circle, or None."""
    state = {}  # 1: on the current path, 2: done

    def visit(node, path):
        state[node] = 1
        path.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                return path[path.index(nxt):] + [nxt]
            if nxt not in state and (cycle := visit(nxt, path)):
                return cycle
        path.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state and (cycle := visit(node, [])):
            return cycle
    return None


class Table:
    """The libraries of layers.toml, the header pieces, and who owns a file."""

    def __init__(self, rules):
        self.system = rules['system']
        self.libraries = {name: entry['uses'] for name, entry in rules['library'].items()}
        self.pieces = dict(rules.get('header', {}))
        self.problems = []
        self.stems, self.folders = {}, {}
        for header in self.pieces:
            self._claim(header.rsplit('.', 1)[0], header)
        for library, entry in rules['library'].items():
            for pattern in entry['files']:
                self._claim(pattern, library)
        self._check_uses()

    def _claim(self, pattern, owner):
        index, key = (self.folders, pattern[:-1]) if pattern.endswith('/') else (self.stems, pattern)
        if key in index:
            self.problems.append(f'layers.toml: {pattern} belongs to both {index[key]} and {owner}')
        index[key] = owner

    def owner(self, name):
        """The library or header piece a file belongs to, or None."""
        return self.stems.get(name.rsplit('.', 1)[0]) or self.folders.get(folder_of(name))

    def uses(self, entry):
        return self.libraries.get(entry, self.pieces.get(entry, []))

    def resolve(self, use):
        """The library or piece a use names, a header standing for its owner."""
        return use if use in self.libraries or use in self.pieces else self.owner(use)

    def used(self, entry):
        return {self.resolve(use) for use in self.uses(entry)}

    def links(self, library):
        """The libraries a library's CMake link line must name."""
        return {use for use in self.used(library) if use in self.libraries}

    def graph(self):
        return {entry: self.used(entry) - {None} for entry in [*self.libraries, *self.pieces]}

    def _check_uses(self):
        for entry in [*self.libraries, *self.pieces]:
            for use in self.uses(entry):
                owner = self.resolve(use)
                if owner is None or (use not in self.libraries and not use.endswith('.h')):
                    self.problems.append(f'layers.toml: {entry} uses {use}, which is no library and no header')
                elif entry in self.pieces and owner not in self.pieces:
                    self.problems.append(f'layers.toml: the header {entry} uses {use}, which is no header piece')
        if cycle := find_cycle(self.graph()):
            self.problems.append('layers.toml: libraries use each other in a cycle: ' + ' -> '.join(cycle))

    def may_include(self, library, header):
        """None when library may include header, else why not."""
        owner = self.owner(header)
        if owner is None:
            return f'"{header}" belongs to no library of the layering table'
        if owner == library or owner in self.uses(library) or header in self.uses(library):
            return None
        of = 'a header piece' if owner in self.pieces else f'of {owner}'
        return f'{library} may not include "{header}" ({of})'

    def may_include_system(self, folder, header):
        if folder in self.system['machine']:
            return True
        if header in self.system.get('libraries', {}).get(folder, []):
            return True
        # The C++ standard library's headers have no extension and no folder.
        return '.' not in header and '/' not in header

    def layers(self):
        """The libraries and pieces by layer: one above the highest each uses."""
        graph, level = self.graph(), {}

        def layer(entry):
            if entry not in level:
                level[entry] = 1 + max((layer(use) for use in graph[entry]), default=-1)
            return level[entry]

        for entry in graph:
            layer(entry)
        return [sorted(e for e in graph if level[e] == n) for n in range(max(level.values()) + 1)]


def check_file(path, root, table):
    rel = path.relative_to(root).as_posix()
    name = table_name(rel)
    library = table.owner(name)
    if library is None:
        return [f'{rel}: belongs to no library of the layering table']
    problems = []
    for number, line in enumerate(path.read_text(encoding='utf-8').splitlines(), 1):
        if not (match := INCLUDE.match(line)):
            continue
        quote, header = match.groups()
        if quote == '"':
            # A header named without its folder is one of the including file's folder.
            why = table.may_include(library, header if '/' in header else f'{folder_of(name)}/{header}')
        elif table.may_include_system(folder_of(name), header):
            why = None
        else:
            why = f'{folder_of(name)}/ may not include <{header}>'
        if why:
            problems.append(f'{rel}:{number}: {why}')
    return problems


def source_files(root):
    return sorted(p for top in TOPS for p in (root / top).rglob('*') if p.suffix in SOURCES)


def main():
    root = pathlib.Path(sys.argv[1])
    table = Table(tomllib.loads(TABLE.read_text(encoding='utf-8')))
    files = source_files(root)
    problems = table.problems + [problem for path in files for problem in check_file(path, root, table)]
    for problem in problems:
        print(problem)
    if not table.problems:
        for number, entries in enumerate(table.layers()):
            print(f'layer {number}: {" ".join(entries)}')
    print(f'{len(files)} files checked, {len(problems)} against the layering table')
    return 1 if problems or not files else 0


if __name__ == '__main__':
    sys.exit(main())
