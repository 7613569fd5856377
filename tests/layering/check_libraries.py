"""Holds that the project's libraries form no cycle: configures the tree into
a scratch folder with CMake's --graphviz (the arguments after the source
folder are passed to CMake) and walks the link graph of the zolt_ libraries.
Prints a cycle when there is one and fails."""
import pathlib
import re
import subprocess
import sys
import tempfile

NODE = re.compile(r'^\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)"')
EDGE = re.compile(r'^\s*"(node\d+)"\s*->\s*"(node\d+)"')
OPTIONS = ('set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\n'
           'set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\n'
           'set(GRAPHVIZ_EXTERNAL_LIBS FALSE)\n')


def link_graph(dot_text):
    """The libraries named zolt_* and the zolt_* libraries each links."""
    names, edges = {}, []
    for line in dot_text.splitlines():
        if match := NODE.match(line):
            names[match[1]] = match[2].replace('\\n', '')
        elif match := EDGE.match(line):
            edges.append(match.groups())
    graph = {name: set() for name in names.values() if name.startswith('zolt_')}
    for source, target in edges:
        a, b = names.get(source), names.get(target)
        if a in graph and b in graph:
            graph[a].add(b)
    return graph


def find_cycle(graph):
    """A list of libraries that link round in a circle, or None."""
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


def configure(cmake, source, scratch, settings):
    build = pathlib.Path(scratch)
    (build / 'CMakeGraphVizOptions.cmake').write_text(OPTIONS)
    subprocess.run([cmake, '-S', source, '-B', str(build), '-DZOLT_TESTS=OFF', *settings,
                    f'--graphviz={build / "libraries.dot"}'],
                   check=True, stdout=subprocess.DEVNULL)
    return (build / 'libraries.dot').read_text()


def main():
    cmake, source, settings = sys.argv[1], sys.argv[2], sys.argv[3:]
    with tempfile.TemporaryDirectory() as scratch:
        graph = link_graph(configure(cmake, source, scratch, settings))
    if not graph:
        print('no zolt_ library found in the link graph')
        return 1
    if cycle := find_cycle(graph):
        print('libraries link in a cycle: ' + ' -> '.join(cycle))
        return 1
    print(f'{len(graph)} libraries, no cycle')
    return 0


if __name__ == '__main__':
    sys.exit(main())
