"""Holds that CMake builds the libraries of layers.toml: configures the tree
into a scratch folder (the arguments after the source folder are passed to
CMake) and compares the table with what CMake makes of it, from its
--graphviz link graph and its file API. Each target of src/, apps/ and tools/
has an entry, built from the .cpp files the entry names and from no other;
each links the libraries its entry uses, no more and no less; every .cpp
file is built; and the link graph has no cycle. Prints what differs and
fails."""
import json
import pathlib
import re
import subprocess
import sys
import tempfile
import tomllib

import check_layers

NODE = re.compile(r'^\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)"')
EDGE = re.compile(r'^\s*"(node\d+)"\s*->\s*"(node\d+)"')
OPTIONS = ('set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\n'
           'set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\n'
           'set(GRAPHVIZ_EXTERNAL_LIBS FALSE)\n')


def link_graph(dot_text, targets):
    """The given targets and those of them each links directly."""
    names, edges = {}, []
    for line in dot_text.splitlines():
        if match := NODE.match(line):
            names[match[1]] = match[2].replace('\\n', '')
        elif match := EDGE.match(line):
            edges.append(match.groups())
    graph = {name: set() for name in names.values() if name in targets}
    for source, target in edges:
        a, b = names.get(source), names.get(target)
        if a in graph and b in graph:
            graph[a].add(b)
    return graph


def target_sources(build):
    """Each target CMake builds and its .cpp files (from the top of the tree),
    from the file API's code model; targets built from tests/ only are left out."""
    reply = build / '.cmake' / 'api' / 'v1' / 'reply'
    index = json.loads(max(reply.glob('index-*.json')).read_text())
    model = json.loads((reply / index['reply']['codemodel-v2']['jsonFile']).read_text())
    sources = {}
    for entry in model['configurations'][0]['targets']:
        target = json.loads((reply / entry['jsonFile']).read_text())
        files = [s['path'] for s in target.get('sources', []) if s['path'].split('/', 1)[0] in check_layers.TOPS]
        if files:
            sources[target['name']] = files
    return sources


def differences(table, graph, sources, files_on_disk):
    """What CMake builds otherwise than the table says."""
    problems = []
    for target in sorted(set(sources) - set(table.libraries)):
        problems.append(f'{target}: a target of CMake without an entry in layers.toml')
    for library in sorted(set(table.libraries) - set(sources)):
        problems.append(f'{library}: an entry of layers.toml that CMake does not build')
    for target in sorted(set(sources) & set(table.libraries)):
        wanted, linked = table.links(target), graph.get(target, set())
        if linked - wanted:
            problems.append(f'{target} links {", ".join(sorted(linked - wanted))}, which layers.toml does not let it use')
        if wanted - linked:
            problems.append(f'{target} does not link {", ".join(sorted(wanted - linked))}, which layers.toml says it uses')
        for path in sources[target]:
            if (owner := table.owner(check_layers.table_name(path))) != target:
                problems.append(f'{path} is built into {target}, but layers.toml puts it in {owner}')
    built = {path for paths in sources.values() for path in paths}
    for path in sorted(set(files_on_disk) - built):
        problems.append(f'{path} is built into no target')
    if cycle := check_layers.find_cycle(graph):
        problems.append('libraries link in a cycle: ' + ' -> '.join(cycle))
    return problems


def configure(cmake, source, scratch, settings):
    build = pathlib.Path(scratch)
    (build / 'CMakeGraphVizOptions.cmake').write_text(OPTIONS)
    query = build / '.cmake' / 'api' / 'v1' / 'query'
    query.mkdir(parents=True)
    (query / 'codemodel-v2').touch()
    subprocess.run([cmake, '-S', source, '-B', str(build), '-DZOLT_TESTS=OFF', *settings,
                    f'--graphviz={build / "libraries.dot"}'],
                   check=True, stdout=subprocess.DEVNULL)
    sources = target_sources(build)
    return link_graph((build / 'libraries.dot').read_text(), set(sources)), sources


def main():
    cmake, source, settings = sys.argv[1], sys.argv[2], sys.argv[3:]
    root = pathlib.Path(source)
    table = check_layers.Table(tomllib.loads(check_layers.TABLE.read_text(encoding='utf-8')))
    with tempfile.TemporaryDirectory() as scratch:
        graph, sources = configure(cmake, source, scratch, settings)
    on_disk = [p.relative_to(root).as_posix() for p in check_layers.source_files(root)
               if p.suffix in check_layers.CODE]
    problems = differences(table, graph, sources, on_disk)
    for problem in problems:
        print(problem)
    print(f'{len(graph)} targets, {len(problems)} differences from the layering table')
    return 1 if problems or not graph else 0


if __name__ == '__main__':
    sys.exit(main())
