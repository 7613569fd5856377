"""Holds the include rules of layers.toml: every #include in src/ and apps/
must be allowed for its folder. Prints each offending line and fails."""
import pathlib
import re
import sys
import tomllib

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCES = ('.h', '.hpp', '.cpp', '.cc')


def folder_of(path, root):
    rel = path.relative_to(root).parent.as_posix()
    return rel[len('src/'):] if rel.startswith('src/') else rel


def quoted_allowed(folder, header, rules):
    target = header.rsplit('/', 1)[0] if '/' in header else folder
    if target == folder:
        return True
    return any(header == entry or target == entry for entry in rules['include'][folder])


def system_allowed(folder, header, rules):
    if folder in rules['system']['machine']:
        return True
    if header in rules['system'].get('libraries', {}).get(folder, []):
        return True
    # The C++ standard library's headers have no extension and no folder.
    return '.' not in header and '/' not in header


def check_file(path, root, rules):
    folder = folder_of(path, root)
    rel = path.relative_to(root).as_posix()
    if folder not in rules['include']:
        return [f'{rel}: folder {folder}/ has no entry in the layering table']
    problems = []
    for number, line in enumerate(path.read_text(encoding='utf-8').splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        quote, header = match.groups()
        allowed = quoted_allowed if quote == '"' else system_allowed
        if not allowed(folder, header, rules):
            problems.append(f'{rel}:{number}: {folder}/ may not include {quote}{header}'
                            f'{">" if quote == "<" else quote}')
    return problems


def main():
    root = pathlib.Path(sys.argv[1])
    table = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else pathlib.Path(__file__).with_name('layers.toml')
    rules = tomllib.loads(table.read_text(encoding='utf-8'))
    files = sorted(p for top in ('src', 'apps') for p in (root / top).rglob('*') if p.suffix in SOURCES)
    problems = [problem for path in files for problem in check_file(path, root, rules)]
    for problem in problems:
        print(problem)
    print(f'{len(files)} files checked, {len(problems)} includes against the layering table')
    return 1 if problems or not files else 0


if __name__ == '__main__':
    sys.exit(main())
