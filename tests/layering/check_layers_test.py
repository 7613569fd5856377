"""The layering checks themselves: a small tree per case, checked against the
project's own table; small tables of their own for the table's faults; and
the comparison with what CMake builds, on small graphs."""
import pathlib
import sys
import tempfile
import tomllib
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import check_layers  # noqa: E402
import check_libraries  # noqa: E402

RULES = tomllib.loads(check_layers.TABLE.read_text())
TABLE = check_layers.Table(RULES)


def problems_for(file, line):
    """What the check says of a tree holding one file with one include line."""
    with tempfile.TemporaryDirectory() as root:
        path = pathlib.Path(root) / file
        path.parent.mkdir(parents=True)
        path.write_text(f'// a file\n{line}\n')
        return check_layers.check_file(path, pathlib.Path(root), TABLE)


def table_of(libraries, headers=None):
    """A table of libraries given as {name: (files, uses)}."""
    rules = {'system': {'machine': []}, 'header': headers or {},
             'library': {name: {'files': files, 'uses': uses} for name, (files, uses) in libraries.items()}}
    return check_layers.Table(rules)


class IncludeRules(unittest.TestCase):
    ALLOWED = [
        ('src/screen/menu.cpp', '#include "shell/flags.h"'),
        ('src/screen/menu.cpp', '#include "screen/video.h"'),
        ('src/screen/menu.cpp', '#include "serial/keys.h"'),
        ('src/screen/menu.cpp', '#include <string_view>'),
        ('src/serial/reply.cpp', '#include "serial/driver.h"'),
        ('src/serial/reply.cpp', '#include "screen/textout.h"'),
        ('src/serial/reply.cpp', '#include "config/user_config.h"'),
        ('src/directory/browser.cpp', '#include "directory/dirlist.h"'),
        ('src/netsim/world.h', '#include "platform/line.h"'),
        ('src/netsim/text.cpp', '#include "codec/cp437.h"'),
        ('src/screen/menu.cpp', '#include "codec/upper_case.h"'),
        ('src/netsim/scenario_toml.cpp', '#include <toml++/toml.h>'),
        ('src/platform/linux/lines/tty.cpp', '#include <termios.h>'),
        ('src/platform/linux/signals.cpp', '#include "platform/linux/lines/internal.h"'),
        ('src/platform/dosfs.cpp', '#include <sys/stat.h>'),
        ('src/dialers/city_dialer.cpp', '#include "directory/dirlist.h"'),
        ('src/terminal/terminal.cpp', '#include "dialers/handoff.h"'),
        ('src/shell/program.cpp', '#include "dialers/bbs_dialer.h"'),
        ('apps/zolt206.cpp', '#include "platform/linux/linux.h"'),
        ('tools/demo_data.cpp', '#include "demo_files.h"'),
    ]
    REFUSED = [
        # Across libraries of one folder.
        ('src/serial/driver.cpp', '#include "serial/reply.h"'),
        ('src/serial/ticks.cpp', '#include "serial/driver.h"'),
        ('src/shell/flags.cpp', '#include "shell/program.h"'),
        ('src/directory/dirlist.cpp', '#include "directory/browser.h"'),
        ('src/platform/sim/netsim_line.h', '#include "platform/sim/sim.h"'),
        ('src/platform/linux/lines/sim.cpp', '#include "platform/linux/netsim_server.h"'),
        # Across folders, the wrong way.
        ('src/screen/menu.cpp', '#include "serial/driver.h"'),
        ('src/screen/menu.cpp', '#include "dialers/city_dialer.h"'),
        ('src/screen/menu.cpp', '#include "directory/dirlist.h"'),
        ('src/screen/menu.cpp', '#include "shell/program.h"'),
        ('src/directory/browser.cpp', '#include "dialers/bbs_dialer.h"'),
        ('src/netsim/world.h', '#include "platform/linux/lines/internal.h"'),
        ('src/netsim/world.h', '#include "platform/pc.h"'),
        ('src/netsim/world.h', '#include "platform/sim/sim.h"'),
        ('src/config/user_config.cpp', '#include "platform/machine.h"'),
        ('src/screen/menu.cpp', '#include "netsim/world.h"'),
        ('src/screen/menu.cpp', '#include "codec/telnet.h"'),
        ('src/dialers/handoff.cpp', '#include "codec/upper_case.h"'),
        ('apps/zolt206.cpp', '#include "platform/linux/keys.h"'),
        ('src/screen/menu.cpp', '#include "nowhere/thing.h"'),
        # Headers in angle brackets outside their folders.
        ('src/config/user_config.cpp', '#include <termios.h>'),
        ('src/serial/driver.cpp', '#  include <sys/ioctl.h>'),
        ('src/shell/program.cpp', '#include <unistd.h>'),
        ('src/terminal/dos_shell.cpp', '#include <poll.h>'),
        ('src/screen/video.cpp', '#include <ncurses.h>'),
        ('src/diag/report.cpp', '#include <dlfcn.h>'),
        ('src/dirtool/convert.cpp', '#include <arpa/inet.h>'),
        ('src/screen/video.cpp', '#include <toml++/toml.h>'),
        ('apps/pcpsim.cpp', '#include <netinet/in.h>'),
    ]

    def test_allowed_includes_pass(self):
        for file, line in self.ALLOWED:
            with self.subTest(file=file, line=line):
                self.assertEqual(problems_for(file, line), [])

    def test_a_refused_include_names_its_file_and_line(self):
        for file, line in self.REFUSED:
            with self.subTest(file=file, line=line):
                problems = problems_for(file, line)
                self.assertEqual(len(problems), 1)
                self.assertTrue(problems[0].startswith(f'{file}:2: '), problems[0])

    def test_a_refusal_names_both_libraries(self):
        self.assertEqual(problems_for('src/serial/driver.cpp', '#include "serial/reply.h"'),
                         ['src/serial/driver.cpp:2: zolt_serial may not include "serial/reply.h" (of zolt_reply)'])
        self.assertEqual(problems_for('src/dialers/handoff.cpp', '#include "codec/upper_case.h"'),
                         ['src/dialers/handoff.cpp:2: zolt_dialers may not include "codec/upper_case.h" '
                          '(a header piece)'])

    def test_a_file_the_table_does_not_know_fails(self):
        for file in ['src/newthing/a.cpp', 'src/serial/newthing.cpp', 'apps/newprogram.cpp']:
            with self.subTest(file=file):
                self.assertEqual(problems_for(file, '#include <string>'),
                                 [f'{file}: belongs to no library of the layering table'])

    def test_the_projects_table_is_sound(self):
        self.assertEqual(TABLE.problems, [])


class TableRules(unittest.TestCase):
    def test_a_named_file_belongs_to_its_entry_before_the_folders(self):
        table = table_of({'a': (['x/'], []), 'b': (['x/one'], [])}, {'x/two.h': []})
        self.assertEqual([table.owner(f) for f in ['x/one.h', 'x/one.cpp', 'x/other.cpp', 'x/two.h', 'x/y/z.h']],
                         ['b', 'b', 'a', 'x/two.h', None])

    def test_faults_of_the_table_are_told(self):
        cases = [
            ({'a': (['x/'], ['b']), 'b': (['y/'], ['a'])}, {},
             'libraries use each other in a cycle: a -> b -> a'),
            ({'a': (['x/'], ['y/b.h']), 'b': (['y/'], ['c']), 'c': (['z/'], ['x/a.h'])}, {},
             'libraries use each other in a cycle: a -> b -> c -> a'),
            ({'a': (['x/'], []), 'b': (['x/'], [])}, {}, 'x/ belongs to both a and b'),
            ({'a': (['x/'], ['zolt_nothing'])}, {}, 'a uses zolt_nothing, which is no library and no header'),
            ({'a': (['x/'], ['w/none.h'])}, {}, 'a uses w/none.h, which is no library and no header'),
            ({'a': (['x/'], [])}, {'y/h.h': ['x/a.h']}, 'the header y/h.h uses x/a.h, which is no header piece'),
        ]
        for libraries, headers, problem in cases:
            with self.subTest(problem=problem):
                self.assertEqual(table_of(libraries, headers).problems, ['layers.toml: ' + problem])

    def test_a_library_links_the_owners_of_what_it_uses_but_no_header_piece(self):
        table = table_of({'a': (['x/'], []), 'b': (['y/'], ['x/a.h', 'h/p.h'])}, {'h/p.h': []})
        self.assertEqual(table.links('b'), {'a'})

    def test_layers_stack_on_the_highest_use(self):
        table = table_of({'a': (['x/'], []), 'b': (['y/'], ['a']), 'c': (['z/'], ['a', 'b', 'h/p.h'])},
                         {'h/p.h': []})
        self.assertEqual(table.layers(), [['a', 'h/p.h'], ['b'], ['c']])


class CMakeAgreement(unittest.TestCase):
    TABLE = table_of({'zolt_a': (['a/'], []), 'zolt_b': (['b/'], ['zolt_a']), 'prog': (['apps/prog'], ['b/b.h'])})
    SOURCES = {'zolt_a': ['src/a/a.cpp'], 'zolt_b': ['src/b/b.cpp'], 'prog': ['apps/prog.cpp']}
    GRAPH = {'zolt_a': set(), 'zolt_b': {'zolt_a'}, 'prog': {'zolt_b'}}
    DISK = ['src/a/a.cpp', 'src/b/b.cpp', 'apps/prog.cpp']

    def differences(self, graph=None, sources=None, disk=None):
        return check_libraries.differences(self.TABLE, graph or self.GRAPH, sources or self.SOURCES,
                                           disk or self.DISK)

    def test_a_tree_as_its_table_says_passes(self):
        self.assertEqual(self.differences(), [])

    def test_each_difference_is_told(self):
        cases = [
            ({**self.GRAPH, 'prog': {'zolt_b', 'zolt_a'}}, None, None,
             'prog links zolt_a, which layers.toml does not let it use'),
            ({**self.GRAPH, 'zolt_b': set()}, None, None,
             'zolt_b does not link zolt_a, which layers.toml says it uses'),
            (None, {**self.SOURCES, 'zolt_a': ['src/a/a.cpp', 'src/b/c.cpp']}, self.DISK + ['src/b/c.cpp'],
             'src/b/c.cpp is built into zolt_a, but layers.toml puts it in zolt_b'),
            (None, {**self.SOURCES, 'zolt_c': ['src/c/c.cpp']}, self.DISK + ['src/c/c.cpp'],
             'zolt_c: a target of CMake without an entry in layers.toml'),
            (None, {k: v for k, v in self.SOURCES.items() if k != 'prog'}, self.DISK[:2],
             'prog: an entry of layers.toml that CMake does not build'),
            (None, None, self.DISK + ['src/a/dead.cpp'], 'src/a/dead.cpp is built into no target'),
        ]
        for graph, sources, disk, problem in cases:
            with self.subTest(problem=problem):
                self.assertEqual(self.differences(graph, sources, disk), [problem])

    def test_a_link_cycle_is_told(self):
        table = table_of({'zolt_a': (['a/'], ['zolt_b']), 'zolt_b': (['b/'], ['zolt_a'])})
        graph = {'zolt_a': {'zolt_b'}, 'zolt_b': {'zolt_a'}}
        sources = {'zolt_a': ['src/a/a.cpp'], 'zolt_b': ['src/b/b.cpp']}
        self.assertEqual(check_libraries.differences(table, graph, sources, ['src/a/a.cpp', 'src/b/b.cpp']),
                         ['libraries link in a cycle: zolt_a -> zolt_b -> zolt_a'])


class LibraryGraphs(unittest.TestCase):
    def test_cycles_are_found_and_trees_pass(self):
        cases = [
            ({'a': {'b'}, 'b': {'c'}, 'c': set()}, None),
            ({'a': {'b', 'c'}, 'b': {'c'}, 'c': set()}, None),
            ({'a': {'b'}, 'b': {'a'}}, ['a', 'b', 'a']),
            ({'x': {'a'}, 'a': {'b'}, 'b': {'c'}, 'c': {'a'}}, ['a', 'b', 'c', 'a']),
        ]
        for graph, cycle in cases:
            with self.subTest(graph=graph):
                self.assertEqual(check_layers.find_cycle(graph), cycle)

    def test_the_link_graph_keeps_the_projects_targets(self):
        dot = '\n'.join([
            'digraph "zolt206" {',
            '    "node0" [ label = "zolt_lines", shape = octagon ];',
            '    "node1" [ label = "zolt_pc", shape = octagon ];',
            '    "node2" [ label = "PkgConfig::NCURSESW", shape = pentagon ];',
            '    "node3" [ label = "pcpsim", shape = egg ];',
            '    "node0" -> "node1" [ style = dotted ] // zolt_lines -> zolt_pc',
            '    "node0" -> "node2" [ style = dotted ] // zolt_lines -> PkgConfig::NCURSESW',
            '    "node3" -> "node0" // pcpsim -> zolt_lines',
            '}'])
        self.assertEqual(check_libraries.link_graph(dot, {'zolt_lines', 'zolt_pc', 'pcpsim'}),
                         {'zolt_lines': {'zolt_pc'}, 'zolt_pc': set(), 'pcpsim': {'zolt_lines'}})


if __name__ == '__main__':
    unittest.main()
