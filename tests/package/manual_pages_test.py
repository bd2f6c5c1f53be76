#!/usr/bin/env python3
"""The manual pages against the programs they describe.

usage: manual_pages_test.py BIN-FOLDER SOURCE-ROOT

Each page renders without a groff warning; every option its OPTIONS section lists is written in
its SYNOPSIS as it is there (a "-p port" that renders "-pport" is caught); each program's -h ends
with status 0, writes nothing on standard error and names exactly the options of its page (-h
and --help themselves aside), an argument it writes right after its option ("-p<n>") written so
in the page too ("-pn"); every setting the programs read from the environment is described
in some page's ENVIRONMENT section.
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

PAGES = {'devhubd': 8, 'vantrel-obrixa': 1, 'meterwake': 1, 'guidefetch': 1, 'metersim': 1}
HELP_OPTIONS = {'-h', '--help'}
OPTION = re.compile(r'(?<![\w-])--?[A-Za-z][\w-]*')
# An option whose argument -h writes right after it ("-p<n>"): the page writes it so too ("-pn").
ATTACHED = re.compile(r'(?<![\w-])(--?[A-Za-z][\w-]*)<(\w+)>')
# A wide page with a deep indent: every tag stands on the line of its description, apart from
# it by at least two spaces, and nothing is hyphenated.
RENDER = ['groff', '-man', '-Tutf8', '-rLL=400n', '-rHY=0', '-rIN=60n', '-P-cbou']
SOURCE_FOLDERS = ('platform', 'MAL', 'application', 'guidefetch', 'tools')
SETTING = re.compile(r'"((?:VANTREL|GUIDEFETCH)_[A-Z_]+)"')

BIN, ROOT = None, None


def page_path(program):
    return os.path.join(ROOT, 'packaging', 'man', '%s.%d' % (program, PAGES[program]))


def sections(program):
    """The rendered page: its text by section name."""
    text = subprocess.run(RENDER + [page_path(program)], capture_output=True, text=True, check=True).stdout
    found, name = {}, None
    for line in text.split('\n'):
        if re.match(r'^[A-Z][A-Z ]+$', line):
            name = line
            found[name] = []
        elif name:
            found[name].append(line)
    return found


def tags(lines):
    """The tags of a section's tagged paragraphs, as rendered."""
    return [line.strip().split('  ')[0] for line in lines if re.match(r'^ {60}\S', line)]


def squeezed(lines):
    return ' '.join(' '.join(lines).split())


class ManualPages(unittest.TestCase):
    def test_every_page_renders_without_warnings(self):
        for program in PAGES:
            with self.subTest(program):
                run = subprocess.run(['groff', '-man', '-Tutf8', '-ww', '-z', page_path(program)],
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode, 0)
                self.assertEqual(run.stderr, '')

    def test_the_synopsis_writes_each_option_as_the_options_section_does(self):
        for program in PAGES:
            with self.subTest(program):
                page = sections(program)
                synopsis = squeezed(page['SYNOPSIS'])
                for tag in tags(page['OPTIONS']):
                    forms = [form.strip() for form in tag.split(', ')]
                    self.assertTrue(any(form in synopsis for form in forms),
                                    '%s(%d): the synopsis "%s" lacks "%s"' % (program, PAGES[program], synopsis, tag))

    def test_help_prints_only_its_help_and_names_the_options_of_the_page(self):
        for program in PAGES:
            with self.subTest(program), tempfile.TemporaryDirectory() as root:
                environment = dict(os.environ, VANTREL_ROOT=root, HOME=root)
                environment.pop('DISPLAY', None)
                run = subprocess.run([os.path.join(BIN, program), '-h'], capture_output=True, text=True,
                                     env=environment, stdin=subprocess.DEVNULL, timeout=60)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                self.assertEqual(run.stderr, '')
                self.assertNotEqual(run.stdout.strip(), '')
                in_help = set(OPTION.findall(run.stdout)) - HELP_OPTIONS
                attached = dict(ATTACHED.findall(run.stdout))
                page_tags = tags(sections(program)['OPTIONS'])
                for option, argument in attached.items():
                    written = [form.strip() for tag in page_tags for form in tag.split(', ')]
                    self.assertIn(option + argument, written, '%s(%d) does not write %s<%s> of -h as %s%s'
                                  % (program, PAGES[program], option, argument, option, argument))
                    page_tags = [re.sub(r'(?<![\w-])%s(?![\w-])' % re.escape(option + argument), option, tag)
                                 for tag in page_tags]
                in_page = {option for tag in page_tags for option in OPTION.findall(tag)}
                self.assertEqual(in_help - in_page, set(), 'options of -h that %s(%d) lacks' % (program, PAGES[program]))
                self.assertEqual(in_page - HELP_OPTIONS - in_help, set(), 'options of the page that -h lacks')

    def test_the_application_names_the_bundle_it_uses_from_the_build_tree(self):
        with tempfile.TemporaryDirectory() as root:
            environment = dict(os.environ, VANTREL_ROOT=root, HOME=root)
            environment.pop('VANTREL_BUNDLE', None)
            run = subprocess.run([os.path.join(BIN, 'vantrel-obrixa'), '-h'], capture_output=True, text=True,
                                 env=environment, stdin=subprocess.DEVNULL, timeout=60)
        named = re.search(r'(/[^,\n]*?\.app) \(strings', run.stdout)
        self.assertIsNotNone(named, run.stdout)
        self.assertTrue(os.path.isfile(os.path.join(named.group(1), 'Contents', 'Info.plist')), named.group(1))

    def test_every_setting_read_from_the_environment_is_described(self):
        described = set()
        for program in PAGES:
            for tag in tags(sections(program).get('ENVIRONMENT', [])):
                described |= {name.strip() for name in tag.split(',')}
        read = {}
        for folder in SOURCE_FOLDERS:
            for top, _, names in os.walk(os.path.join(ROOT, folder)):
                for name in names:
                    if name.endswith(('.cpp', '.h')):
                        path = os.path.join(top, name)
                        with open(path, encoding='utf-8', errors='replace') as source:
                            for setting in SETTING.findall(source.read()):
                                read.setdefault(setting, os.path.relpath(path, ROOT))
        self.assertIn('GUIDEFETCH_TIME_LIMIT', read)  # the scan sees the settings
        for setting, where in sorted(read.items()):
            with self.subTest(setting):
                self.assertIn(setting, described, 'read in %s, described in no manual page' % where)


if __name__ == '__main__':
    BIN, ROOT = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
