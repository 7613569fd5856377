"""The layering checks themselves: a small tree per case, checked against the
project's own table, and the cycle search on small graphs."""
import pathlib
import sys
import tempfile
import tomllib
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import check_layers  # noqa: E402
import check_libraries  # noqa: E402

RULES = tomllib.loads(pathlib.Path(__file__).with_name('layers.toml').read_text())


def problems_for(file, line):
    """What the check says of a tree holding one file with one include line."""
    with tempfile.TemporaryDirectory() as root:
        path = pathlib.Path(root) / file
        path.parent.mkdir(parents=True)
        path.write_text(f'// a file\n{line}\n')
        return check_layers.check_file(path, pathlib.Path(root), RULES)


class IncludeRules(unittest.TestCase):
    ALLOWED = [
        ('src/screen/menu.cpp', '#include "shell/flags.h"'),
        ('src/screen/menu.cpp', '#include "screen/video.h"'),
        ('src/screen/menu.cpp', '#include <string_view>'),
        ('src/netsim/world.h', '#include "platform/line.h"'),
        ('src/netsim/text.cpp', '#include "codec/cp437.h"'),
        ('src/netsim/scenario_toml.cpp', '#include <toml++/toml.h>'),
        ('src/platform/linux/lines/tty.cpp', '#include <termios.h>'),
        ('src/platform/dosfs.cpp', '#include <sys/stat.h>'),
        ('src/dialers/city_dialer.cpp', '#include "directory/dirlist.h"'),
        ('src/terminal/terminal.cpp', '#include "dialers/handoff.h"'),
        ('src/shell/program.cpp', '#include "dialers/bbs_dialer.h"'),
        ('apps/zolt206.cpp', '#include "platform/linux/linux.h"'),
    ]
    REFUSED = [
        ('src/screen/menu.cpp', '#include "dialers/city_dialer.h"'),
        ('src/screen/menu.cpp', '#include "directory/dirlist.h"'),
        ('src/screen/menu.cpp', '#include "shell/program.h"'),
        ('src/directory/browser.cpp', '#include "dialers/bbs_dialer.h"'),
        ('src/netsim/world.h', '#include "platform/linux/lines/internal.h"'),
        ('src/netsim/world.h', '#include "platform/pc.h"'),
        ('src/netsim/world.h', '#include "platform/sim/sim.h"'),
        ('src/config/user_config.cpp', '#include "platform/machine.h"'),
        ('src/config/user_config.cpp', '#include <termios.h>'),
        ('src/serial/driver.cpp', '#  include <sys/ioctl.h>'),
        ('src/shell/program.cpp', '#include <unistd.h>'),
        ('src/terminal/dos_shell.cpp', '#include <poll.h>'),
        ('src/screen/video.cpp', '#include <ncurses.h>'),
        ('src/diag/report.cpp', '#include <dlfcn.h>'),
        ('src/dirtool/convert.cpp', '#include <arpa/inet.h>'),
        ('src/screen/video.cpp', '#include <toml++/toml.h>'),
        ('apps/zolt206.cpp', '#include "platform/linux/keys.h"'),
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

    def test_a_folder_the_table_does_not_know_fails(self):
        problems = problems_for('src/newthing/a.cpp', '#include <string>')
        self.assertEqual(problems, ['src/newthing/a.cpp: folder newthing/ has no entry in the layering table'])


class LibraryCycles(unittest.TestCase):
    def test_cycles_are_found_and_trees_pass(self):
        cases = [
            ({'a': {'b'}, 'b': {'c'}, 'c': set()}, None),
            ({'a': {'b', 'c'}, 'b': {'c'}, 'c': set()}, None),
            ({'a': {'b'}, 'b': {'a'}}, ['a', 'b', 'a']),
            ({'x': {'a'}, 'a': {'b'}, 'b': {'c'}, 'c': {'a'}}, ['a', 'b', 'c', 'a']),
        ]
        for graph, cycle in cases:
            with self.subTest(graph=graph):
                self.assertEqual(check_libraries.find_cycle(graph), cycle)

    def test_the_link_graph_keeps_the_projects_libraries(self):
        dot = '\n'.join([
            'digraph "zolt206" {',
            '    "node0" [ label = "zolt_lines", shape = octagon ];',
            '    "node1" [ label = "zolt_pc", shape = octagon ];',
            '    "node2" [ label = "PkgConfig::NCURSESW", shape = pentagon ];',
            '    "node0" -> "node1" [ style = dotted ] // zolt_lines -> zolt_pc',
            '    "node0" -> "node2" [ style = dotted ] // zolt_lines -> PkgConfig::NCURSESW',
            '}'])
        self.assertEqual(check_libraries.link_graph(dot), {'zolt_lines': {'zolt_pc'}, 'zolt_pc': set()})


if __name__ == '__main__':
    unittest.main()
