#!/usr/bin/env python3
"""Holds the one package list (scripts/packages.sh) to what the tree uses.

Every program, Python module, pkg-config module and system file that a test, script, benchmark or
the build names must come from a package on the list, from one that a listed package depends on
(Depends, Pre-Depends), or from the base system every Debian machine has (essential and required
packages, git and sudo; those two may be absent, as a root session needs no sudo). Where a name
is looked up (dpkg -S) it must be on this machine: run it after the list is installed (test.sh
does).

What it reads, under the root:
- shell scripts (test.sh, run.sh, .ci/run, *.sh): the word in each command's place, also after
  exec, sudo, env, setpriv, xvfb-run and the like, and inside $( );
- Python files: imports, the program of subprocess calls and shutil.which, the #! line;
- C and C++ files: absolute paths in string literals, the program that popen, system and a
  child process start;
- CMake files: COMMAND and find_program programs, pkg_check_modules modules;
- in all of them, absolute paths below /usr, /bin, /sbin and /lib (the suite's own files aside).

usage: check_packages.py [--root DIR] [--list FILE]
Prints one line per finding (what, where it is named, why); exit status 1 when there is any.
"""
import argparse
import ast
import collections
import os
import re
import shutil
import subprocess
import sys

# Folders and files read, relative to the root.
SCANNED = ['test.sh', 'run.sh', '.ci', 'scripts', 'tests', 'bench', 'tools', 'cmake', 'CMakeLists.txt']
# CMake files of the whole tree: the build's own tools and libraries count too.
CMAKE_NAMES = ('CMakeLists.txt',)
SKIPPED_FOLDERS = {'.git', 'build', '__pycache__', 'corpus'}
# The suite's own programs and files: installed by its package or built, never by the list.
OWN = re.compile(r'vantrel|obrixa|merinth|devhubd|meterwake|metersim|guidefetch')
SYSTEM_PATH = '/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin'
ABSOLUTE = re.compile(r'(?<![\w.$}/-])/(?:usr|bin|sbin|lib|lib64|libexec)/[\w.+@/-]*[\w+]')
# What a person brings to a fresh machine: git to clone, sudo to run the scripts when not root
# (a root session may well have no sudo at all).
BASE_PACKAGES = ('git', 'sudo')

BASH_WORDS = set('''. : [ [[ ]] alias bg bind break builtin caller case cd command compgen complete compopt
    continue declare dirs disown echo enable eval exec exit export false fc fg for function getopts hash
    help history if in jobs kill let local logout mapfile popd printf pushd pwd read readarray readonly
    return select set shift shopt source suspend test time times trap true type typeset ulimit umask
    unalias unset until wait while done fi esac then do else elif { } !'''.split())
# Programs that run the program named after their own options; the options listed take a value.
WRAPPERS = {
    'exec': set(), 'command': set(), 'nohup': set(), 'nice': {'-n'}, 'stdbuf': set(), 'chroot': set(),
    'sudo': {'-u', '-g', '-C', '-D', '-h', '-p', '-r', '-t', '-U'},
    'env': {'-u', '-C', '-S'},
    'setpriv': {'--reuid', '--regid', '--groups', '--inh-caps', '--ambient-caps', '--bounding-set',
                '--securebits', '--selinux-label', '--apparmor-profile', '--pdeathsig'},
    'runuser': {'-u', '-g', '-G', '-c', '-s', '-w'},
    'xvfb-run': {'-s', '-n', '-e', '-f', '-p', '--server-args', '--server-num', '--error-file', '--auth-file'},
    'unshare': {'--propagation', '--setgroups', '--map-user', '--map-group', '--root', '--wd', '-R', '-w',
                '--kill-child'},
    'timeout': {'-s', '-k', '--signal', '--kill-after'},
    'taskset': set(),
}


class Uses:
    """What the tree names, each with the places it is named."""

    def __init__(self):
        self.programs = collections.defaultdict(set)
        self.paths = collections.defaultdict(set)
        self.modules = collections.defaultdict(set)
        self.pkgconfig = collections.defaultdict(set)
        self.targets = set()  # programs the build makes
        self.problems = []

    def program(self, word, where):
        if not word or '$' in word or OWN.search(word):
            return
        if word.startswith('/'):
            self.path(word, where)
        elif re.fullmatch(r'[A-Za-z][\w.+-]*', word):
            self.programs[word].add(where)

    def path(self, path, where):
        if not OWN.search(path) and not any(c in path for c in '*?[$'):
            self.paths[path].add(where)

    def absolute_paths(self, text, where):
        for path in ABSOLUTE.findall(text):
            self.path(path, where)


# ---- shell

def strip_shell_comments(text):
    out, quote, i = [], None, 0
    while i < len(text):
        c = text[i]
        if quote:
            if c == '\\' and quote == '"':
                out.append(text[i:i + 2])
                i += 2
                continue
            if c == quote:
                quote = None
        elif c in '"\'':
            quote = c
        elif c == '\\':
            out.append(text[i:i + 2])
            i += 2
            continue
        elif c == '#' and (i == 0 or text[i - 1] in ' \t\n;'):
            while i < len(text) and text[i] != '\n':
                i += 1
            continue
        out.append(c)
        i += 1
    return ''.join(out)


def command_substitutions(text):
    """The bodies of $( ) and of backticks, and the text with each (and each $(( ))) replaced by a word."""
    bodies, out, i = [], [], 0
    while i < len(text):
        if text.startswith('$((', i):
            end = text.find('))', i)
            end = len(text) if end < 0 else end + 2
            out.append('ARITH')
            i = end
        elif text.startswith('$(', i):
            depth, j = 1, i + 2
            while j < len(text) and depth:
                depth += {'(': 1, ')': -1}.get(text[j], 0)
                j += 1
            bodies.append(text[i + 2:j - 1])
            out.append('SUBST')
            i = j
        elif text[i] == '`':
            j = text.find('`', i + 1)
            j = len(text) if j < 0 else j
            bodies.append(text[i + 1:j])
            out.append('SUBST')
            i = j + 1
        else:
            out.append(text[i])
            i += 1
    return bodies, ''.join(out)


SHELL_TOKEN = re.compile(r'''\n|;;|&&|\|\||[;&|(){}]|\d*[<>]+&?\d*-?|(?:[^\s;&|()<>'"]|'[^']*'|"(?:\\.|[^"\\])*")+''')


def shell_commands(text):
    """The words in command places: the first word of each command, and the program a wrapper runs."""
    bodies, text = command_substitutions(text)
    words = []
    for body in bodies:
        words += shell_commands(body)
    tokens = SHELL_TOKEN.findall(text)
    at_start, wrapper, skip_value, in_array = True, None, False, False
    for number, token in enumerate(tokens):
        if in_array:
            in_array = token != ')'
            continue
        if token == '(' and number > 0 and tokens[number - 1].endswith('='):
            in_array = True  # an array's values, not commands
            continue
        if token in ('\n', ';', ';;', '&', '&&', '|', '||', '(', ')', '{', '}'):
            at_start, wrapper, skip_value = True, None, False
            continue
        if re.fullmatch(r'\d*[<>]+&?\d*-?', token):
            skip_value = True  # the redirection's target follows
            continue
        if skip_value:
            skip_value = False
            continue
        if wrapper is not None:
            if token.startswith('-'):
                skip_value = token.split('=')[0] in WRAPPERS[wrapper] and '=' not in token
                continue
            if re.match(r'^\w+=', token) or (wrapper in ('timeout', 'nice') and re.fullmatch(r'[\d.]+\w?', token)):
                continue
            if wrapper == 'taskset' and re.fullmatch(r'[\d,x-]+', token):
                continue
            words.append(token)
            wrapper = token if token in WRAPPERS else None
            continue
        if not at_start:
            continue
        if re.match(r'^\w+(\[[^]]*\])?\+?=', token):
            continue  # an assignment before the command
        if token in ('then', 'do', 'else', 'elif', 'if', 'while', 'until', '!', 'time'):
            continue
        at_start = False
        words.append(token)
        if token in WRAPPERS:
            wrapper = token
    return words


def shell_functions(text):
    return set(re.findall(r'^\s*(?:function\s+)?([\w-]+)\s*\(\)', text, re.M))


def scan_shell(text, where, uses, functions):
    code = strip_shell_comments(text)
    uses.absolute_paths(code, where)
    for word in shell_commands(code):
        if word.startswith(("'", '"')) or word in BASH_WORDS or word in functions or word in ('SUBST', 'ARITH'):
            continue
        uses.program(word, where)


# ---- Python

SUBPROCESS_CALLS = {'run', 'Popen', 'call', 'check_call', 'check_output'}


def scan_python(text, where, uses, own_modules):
    uses.absolute_paths(text, where)
    first = text.split('\n', 1)[0]
    if first.startswith('#!'):
        interpreter = first[2:].split()
        uses.program(interpreter[1] if interpreter[0].endswith('/env') and len(interpreter) > 1 else interpreter[0], where)
    try:
        tree = ast.parse(text)
    except SyntaxError as error:
        uses.problems.append('%s: cannot be read as Python (%s)' % (where, error))
        return
    for node in ast.walk(tree):
        if isinstance(node, ast.Import):
            names = [alias.name for alias in node.names]
        elif isinstance(node, ast.ImportFrom) and node.level == 0 and node.module:
            names = [node.module]
        else:
            names = []
        for name in names:
            top = name.split('.')[0]
            if top not in own_modules:
                uses.modules[top].add(where)
        if isinstance(node, ast.Call) and isinstance(node.func, ast.Attribute):
            owner = node.func.value.id if isinstance(node.func.value, ast.Name) else ''
            argument = node.args[0] if node.args else None
            if owner == 'subprocess' and node.func.attr in SUBPROCESS_CALLS and isinstance(argument, (ast.List, ast.Tuple)):
                argument = argument.elts[0] if argument.elts else None
            elif not (owner == 'shutil' and node.func.attr == 'which'):
                continue
            if isinstance(argument, ast.Constant) and isinstance(argument.value, str):
                uses.program(argument.value, where)


# ---- C and C++

CPP_PATH_LITERAL = re.compile(r'(?<![\w)]\s)(?<![\w)])"(/(?:usr|bin|sbin|lib|lib64)/[^"\s]*)"')
CPP_SHELL_CALL = re.compile(r'\b(?:popen|system|execlp|execvp)\(\s*(?:"([^"\s]+)|([A-Za-z_]\w*))')
CPP_CHILD_START = re.compile(r'(?:\.|::)(?:start|run)\(\s*"([^"/\s]+)"')


def scan_cpp(text, where, uses):
    for path in CPP_PATH_LITERAL.findall(text):
        uses.path(path, where)
    for literal, variable in CPP_SHELL_CALL.findall(text):
        if variable:
            # The command built in a variable: the first word of the literal it starts with.
            found = re.search(r'\b%s\s*(?:=|\()\s*(?:std::string\()?"([^"\s]+)' % re.escape(variable), text)
            literal = found.group(1) if found else ''
        uses.program(literal, where)
    for word in CPP_CHILD_START.findall(text):
        uses.program(word, where)


# ---- CMake

def scan_cmake(text, where, uses):
    code = re.sub(r'#[^\n]*', '', text)
    uses.targets |= set(re.findall(r'\b(?:add_executable|vantrel_add_\w+)\s*\(\s*([\w.+-]+)', code))
    uses.absolute_paths(code, where)
    for word in re.findall(r'\bCOMMAND\s+([^\s)"]+)', code):
        if not word.startswith('$'):
            uses.program(word, where)
    for arguments in re.findall(r'\bfind_program\s*\(([^)]*)\)', code, re.I):
        words = arguments.split()
        names = words[2:words.index('PATHS')] if 'PATHS' in words else words[1:]
        for name in names:
            if name not in ('NAMES', 'REQUIRED', 'NO_DEFAULT_PATH'):
                uses.program(name, where)
    for arguments in re.findall(r'\bpkg_check_modules\s*\(([^)]*)\)', code, re.I):
        for word in arguments.split()[1:]:
            if word not in ('REQUIRED', 'QUIET', 'IMPORTED_TARGET', 'GLOBAL', 'NO_CMAKE_PATH', 'NO_CMAKE_ENVIRONMENT_PATH'):
                uses.pkgconfig[re.split(r'[<>=]', word)[0]].add(where)


# ---- the tree

def tree_files(root):
    for entry in SCANNED:
        path = os.path.join(root, entry)
        if os.path.isfile(path):
            yield path
        for folder, subfolders, names in os.walk(path):
            subfolders[:] = sorted(s for s in subfolders if s not in SKIPPED_FOLDERS)
            for name in sorted(names):
                yield os.path.join(folder, name)
    for folder, subfolders, names in os.walk(root):
        subfolders[:] = sorted(s for s in subfolders if s not in SKIPPED_FOLDERS)
        for name in names:
            if name in CMAKE_NAMES and os.path.relpath(folder, root).split(os.sep)[0] not in SCANNED:
                yield os.path.join(folder, name)


def kind_of(path):
    name = os.path.basename(path)
    if name in CMAKE_NAMES or name.endswith('.cmake'):
        return 'cmake'
    if name.endswith(('.cpp', '.h', '.hpp', '.c', '.cc')):
        return 'cpp'
    if name.endswith('.py'):
        return 'python'
    if name.endswith('.sh'):
        return 'shell'
    try:
        with open(path, encoding='utf-8') as file:
            first = file.readline()
    except (UnicodeDecodeError, OSError):
        return None
    if first.startswith('#!') and re.search(r'\b(ba|da)?sh\b', first):
        return 'shell'
    if first.startswith('#!') and 'python' in first:
        return 'python'
    return None


def scan_tree(root):
    files = [(path, kind_of(path)) for path in dict.fromkeys(tree_files(root))]
    files = [(path, kind) for path, kind in files if kind]
    texts = {}
    for path, _ in files:
        with open(path, encoding='utf-8', errors='replace') as file:
            texts[path] = file.read()
    functions = set()
    own_modules = set()
    for path, kind in files:
        if kind == 'shell':
            functions |= shell_functions(texts[path])
        if kind == 'python':
            own_modules.add(os.path.splitext(os.path.basename(path))[0])
    uses = Uses()
    for path, kind in files:
        where = os.path.relpath(path, root)
        if kind == 'shell':
            scan_shell(texts[path], where, uses, functions)
        elif kind == 'python':
            scan_python(texts[path], where, uses, own_modules)
        elif kind == 'cpp':
            scan_cpp(texts[path], where, uses)
        elif kind == 'cmake':
            scan_cmake(texts[path], where, uses)
    return uses


# ---- the packages

def listed_packages(list_file):
    run = subprocess.run(['bash', '-c', 'source "$1" >/dev/null; printf "%s\\n" "${VANTREL_PACKAGES[@]}"', 'list', list_file],
                         capture_output=True, text=True, check=True)
    return [line for line in run.stdout.split('\n') if line]


def dependency_names(field):
    """Each alternative named by a Depends field, without versions and architectures."""
    names = []
    for group in field.split(','):
        for alternative in group.split('|'):
            name = re.sub(r'\(.*?\)|\[.*?\]|<.*?>', '', alternative).strip().split(':')[0]
            if name:
                names.append(name)
    return names


def installed_packages():
    fields = '${Package}\t${db:Status-Abbrev}\t${Essential}\t${Priority}\t${Provides}\t${Depends}, ${Pre-Depends}\n'
    run = subprocess.run(['dpkg-query', '-W', '-f', fields], capture_output=True, text=True, check=True)
    packages, providers, base = {}, collections.defaultdict(set), set()
    for line in run.stdout.split('\n'):
        parts = line.split('\t')
        if len(parts) < 6 or not parts[1].startswith('ii'):
            continue
        name = parts[0]
        packages[name] = dependency_names(parts[5])
        for provided in dependency_names(parts[4]):
            providers[provided].add(name)
        if parts[2] == 'yes' or parts[3] == 'required':
            base.add(name)
    return packages, providers, base


def closure(starts, packages, providers):
    seen, todo = set(), list(starts)
    while todo:
        name = todo.pop()
        for real in ({name} if name in packages else set()) | providers.get(name, set()):
            if real not in seen:
                seen.add(real)
                todo.extend(packages[real])
    return seen


def path_owners(paths):
    """The packages that hold each path (usr-merged names tried both ways), by path."""
    def aliases(path):
        names = [path, os.path.realpath(path)]
        for name in list(names):
            names.append(name[4:] if name.startswith('/usr/') else '/usr' + name)
        return list(dict.fromkeys(names))
    asked = sorted({alias for path in paths for alias in aliases(path)})
    owners = collections.defaultdict(set)
    for start in range(0, len(asked), 200):
        run = subprocess.run(['dpkg-query', '-S', *asked[start:start + 200]], capture_output=True, text=True)
        for line in run.stdout.split('\n'):
            if ': ' not in line or line.startswith(('diversion ', 'local diversion')):
                continue
            names, path = line.split(': ', 1)
            if path in asked:
                owners[path] |= {name.strip().split(':')[0] for name in names.split(',')}
    return {path: set().union(*(owners[alias] for alias in aliases(path))) for path in paths}


def python_module_files(names):
    """The file that /usr/bin/python3 imports each module from: '' for a built-in, None when absent."""
    run = subprocess.run(['/usr/bin/python3', '-I', '-c',
                          'import importlib.util, sys\n'
                          'for name in sys.argv[1:]:\n'
                          '    s = importlib.util.find_spec(name)\n'
                          '    print(s.origin or list(s.submodule_search_locations)[0] if s else "-")', *names],
                         capture_output=True, text=True, check=True)
    found = {}
    for name, origin in zip(names, run.stdout.split('\n')):
        found[name] = None if origin == '-' else '' if origin in ('built-in', 'frozen') else origin
    return found


def pkgconfig_file(module):
    run = subprocess.run(['pkg-config', '--path', module], capture_output=True, text=True)
    return run.stdout.strip() if run.returncode == 0 else None


def check(root, list_file, out):
    uses = scan_tree(root)
    listed = listed_packages(list_file)
    packages, providers, base = installed_packages()
    findings = list(uses.problems)
    for target in uses.targets:
        uses.programs.pop(target, None)
    missing = [name for name in listed if name not in packages]
    if missing:
        findings.append('listed but not installed here (install the list first): ' + ' '.join(missing))
    brought = closure(listed, packages, providers) | closure(base | set(BASE_PACKAGES), packages, providers)

    files = {}  # path -> (what, where)
    for word, where in uses.programs.items():
        found = shutil.which(word, path=SYSTEM_PATH)
        if found is None and word in BASE_PACKAGES:
            continue
        if found is None:
            findings.append('program %s: not found on this machine (named in %s)' % (word, ', '.join(sorted(where))))
        else:
            files[found] = ('program ' + word, where)
    for path, where in uses.paths.items():
        if os.path.isfile(path) or os.path.islink(path):
            files[path] = ('file ' + path, where)
        elif not os.path.isdir(path):
            findings.append('file %s: not on this machine (named in %s)' % (path, ', '.join(sorted(where))))
    modules = python_module_files(sorted(uses.modules))
    for module, where in uses.modules.items():
        found = modules[module]
        if found is None:
            findings.append('Python module %s: not found on this machine (imported in %s)' % (module, ', '.join(sorted(where))))
        elif found:
            files[found] = ('Python module ' + module, where)
    for module, where in uses.pkgconfig.items():
        found = pkgconfig_file(module)
        if found is None:
            findings.append('pkg-config module %s: not found on this machine (named in %s)' % (module, ', '.join(sorted(where))))
        else:
            files[found] = ('pkg-config module ' + module, where)

    owners = path_owners(list(files))
    for path, (what, where) in sorted(files.items()):
        if not owners[path]:
            findings.append('%s (%s): no package holds it (named in %s)' % (what, path, ', '.join(sorted(where))))
        elif not owners[path] & brought:
            findings.append('%s (%s): from %s, which scripts/packages.sh does not bring (named in %s)'
                            % (what, path, ' or '.join(sorted(owners[path])), ', '.join(sorted(where))))
    for line in findings:
        print(line, file=out)
    return findings


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--root', default=os.path.dirname(here))
    parser.add_argument('--list', default=os.path.join(here, 'packages.sh'))
    arguments = parser.parse_args()
    findings = check(arguments.root, arguments.list, sys.stdout)
    if findings:
        print('check_packages: %d finding(s): add the packages to scripts/packages.sh' % len(findings))
        return 1
    print('check_packages: every program, module and file named comes from the package list')
    return 0


if __name__ == '__main__':
    sys.exit(main())
