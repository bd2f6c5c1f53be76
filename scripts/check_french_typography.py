#!/usr/bin/env python3
"""Checks the French string tables' typography: every ":" ";" "!" and "?" that ends a phrase has a
no-break space (U+00A0) before it, never a plain blank, a narrow no-break space (the report face
has no glyph for it) or nothing. Punctuation directly followed by another character is left
alone: clock times ("08:56"), addresses ("https://"), placeholders ("%d:%02d").
A percent sign after a figure or a placeholder ("50%", "%d%%") takes the same no-break space, and
an hour of the day is written "5 h" (no-break space), never "5am" or "5 pm".

Usage: check_french_typography.py <strings folder> [TABLE ...]   (tables default to FR_FR FR_CA)
Prints one line per fault (fragment, id, the text around it) and exits 1 when there is one.
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

MARKS = ":;!?"
NO_BREAK = "\u00a0"


def faults_in(text):
    """The positions in `text` of marks that end a phrase without a no-break space before them."""
    found = []
    for i, c in enumerate(text):
        if c not in MARKS:
            continue
        following = text[i + 1] if i + 1 < len(text) else ""
        if following and not following.isspace() and following not in MARKS + ")\u00bb\"'":
            continue  # inside a time, an address or a placeholder
        if i > 0 and text[i - 1] in MARKS:
            continue  # the second of "?!" or "!!" follows the first
        if i == 0 or text[i - 1] != NO_BREAK:
            found.append(i)
    return found


# A placeholder the program fills ("%d", "%@", "%1$@", "%.1f", "%ld"); "%%" is a percent sign. The
# tables use no blank flag ("% d"), so "50 % de" reads as a percent sign.
PLACEHOLDER = re.compile(r"%(?:\d+\$)?[-+0#]*\d*(?:\.\d+)?(?:l|ll|h)?[@dDiuUxXfeEgGsScCp]")
# A percent sign after a figure or placeholder with nothing, a blank or a narrow space between.
GLUED_PERCENT = re.compile(r"(?:\d|" + PLACEHOLDER.pattern + r")[ \u202f]?(%%|%(?!" + PLACEHOLDER.pattern[1:] + r"))")
# An hour with "am" or "pm", or "h" after a figure without the no-break space.
ENGLISH_HOUR = re.compile(r"\d\s?[ap]\.?m\b", re.IGNORECASE)
LOOSE_HOUR = re.compile(r"\d[ \u202f]h\b")


def figure_faults_in(text):
    """The positions in `text` of a glued percent sign or an hour not written the French way."""
    found = [m.start(1) for m in GLUED_PERCENT.finditer(text)]
    found += [m.start() for m in ENGLISH_HOUR.finditer(text)]
    found += [m.start() for m in LOOSE_HOUR.finditer(text)]
    return sorted(found)


def check_table(folder):
    faults = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".xml"):
            continue
        root = ET.parse(os.path.join(folder, name)).getroot()
        for entry in root.iter("String"):
            text = entry.findtext("Value") or ""
            for i in faults_in(text) + figure_faults_in(text):
                around = text[max(0, i - 20):i + 10].replace(NO_BREAK, "~")
                faults.append(f"{os.path.basename(folder)}/{name}: {entry.findtext('Id')}: ...{around}...")
    return faults


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    tables = argv[2:] or ["FR_FR", "FR_CA"]
    faults = []
    for table in tables:
        faults += check_table(os.path.join(argv[1], table))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
