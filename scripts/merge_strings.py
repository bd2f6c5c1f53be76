#!/usr/bin/env python3
"""Joins the string-table fragments of one language into the table the programs read.

Usage: merge_strings.py FRAGMENT_FOLDER OUTPUT_FILE [ENGLISH_FRAGMENT_FOLDER]

Each area of the application keeps its texts in a fragment of its own (a <Strings> list of
<String><Id>..</Id><Value>..</Value></String> lines), so areas never edit one shared file. The table is
written sorted by id, and only when it changed. An id given twice, or a value that is not well-formed
XML, stops the build with the fragment's name.

With ENGLISH_FRAGMENT_FOLDER the table is a translation and is checked against the English texts: it
must hold every English id and no other, and each text must keep the English text's placeholders (in
their order, since the program fills them by position; for an id the folder's
placeholders-reordered.txt names, one the program fills in another order for that language, the
same placeholders in any order), its percent signs, its menu ampersands and its glucose units.
A table of another language than English must also translate every text: a text left as the English
text stops the build unless the fragment folder's same-as-english.txt names its id, one line per id:
the id, a blank and why the text stays (a product name, a unit, a word that language shares). An id
on that list whose text is not the English text, or that English does not have, stops it too, so the
list stays true. Every fault is listed by id before the build stops.
"""
import glob
import os
import re
import sys
import xml.etree.ElementTree as ET

# printf and platform ("%@") placeholders, "%%" included so that a lost percent sign shows.
PLACEHOLDER = re.compile(r"%(?:[0-9]+\$)?[-+ #0]*[0-9]*(?:\.[0-9]+)?(?:hh|h|ll|l|L|z|j|t)?[diouxXeEfFgGcsp@%]")
UNITS = ("mg/dL", "mmol/L")
SAME_AS_ENGLISH = "same-as-english.txt"
# Texts the program fills in another order for the table's language (Turkish names the period
# first): their placeholders are checked as a set, none lost and none of another kind.
REORDERED = "placeholders-reordered.txt"


def read_fragments(folder):
    """id -> (fragment name, the line as written, the text) of every fragment in the folder."""
    entries = {}
    fragments = sorted(glob.glob(os.path.join(folder, "*.xml")))
    if not fragments:
        sys.exit(f"{folder}: no string fragments")
    for fragment in fragments:
        try:
            root = ET.parse(fragment).getroot()
        except ET.ParseError as error:
            sys.exit(f"{fragment}: {error}")
        with open(fragment, encoding="utf-8") as f:
            lines = [line.strip() for line in f if line.strip().startswith("<String>")]
        elements = root.findall("String")
        if len(lines) != len(elements):
            sys.exit(f"{fragment}: write each <String> on one line of its own")
        for line, element in zip(lines, elements):
            match = re.fullmatch(r"\s*([0-9]+)\s*", element.findtext("Id") or "")
            if not match:
                sys.exit(f"{fragment}: a string without a numeric id: {line}")
            key = int(match.group(1))
            if key in entries:
                sys.exit(f"{fragment}: string id {key} is also given in {entries[key][0]}")
            entries[key] = (os.path.basename(fragment), line, element.findtext("Value") or "")
    return entries


def markers(text):
    """What a translation must keep: placeholders in order, the number of percent signs (a language
    may set its sign before the figure: Turkish "%37"), the number of ampersands, the units."""
    found = PLACEHOLDER.findall(text)
    return ([p for p in found if p != "%%"], found.count("%%"), text.count("&"),
            [unit for unit in UNITS for _ in range(text.count(unit))])


def read_id_list(folder, language, name):
    """The ids a list of the folder names, each with its reason, and the faults of the list itself."""
    path = os.path.join(folder, name)
    ids, faults = set(), []
    if not os.path.exists(path):
        return ids, faults
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.strip():
                continue
            match = re.fullmatch(r"([0-9]+)[ \t]+(\S.*)", line.strip())
            if not match:
                faults.append(f"{language}: {name} line {number}: write the id, a blank and the reason: {line.strip()}")
                continue
            key = int(match.group(1))
            if key in ids:
                faults.append(f"{language}: {name} line {number}: string id {key} is listed twice")
            ids.add(key)
    return ids, faults


def is_english(language):
    return language.split("_")[0] == "EN"


def translation_faults(language, entries, english, same_as_english=None, list_faults=(), reordered=frozenset()):
    """Faults of a translation; with same_as_english (a set of ids) its texts must differ from English."""
    faults = list(list_faults)
    missing = sorted(set(english) - set(entries))
    if missing:
        faults.append(f"{language}: no text for {len(missing)} English string id(s): " + " ".join(map(str, missing)))
    unknown = sorted(set(entries) - set(english))
    if unknown:
        faults.append(f"{language}: string ids not in the English table: " + " ".join(map(str, unknown)))
    for key in sorted(set(entries) & set(english)):
        ours, theirs = markers(entries[key][2]), markers(english[key][2])
        if key in reordered:
            ours, theirs = (sorted(ours[0]),) + ours[1:], (sorted(theirs[0]),) + theirs[1:]
        for what, mine, reference in zip(("placeholders", "percent signs", "ampersands", "units"), ours, theirs):
            if mine != reference:
                faults.append(f"{language}: string id {key} ({entries[key][0]}): {what} {mine} differ from "
                              f"the English {reference}")
    if same_as_english is not None:
        for key in sorted(set(entries) & set(english)):
            same = entries[key][2].strip() == english[key][2].strip()
            if same and key not in same_as_english:
                faults.append(f"{language}: string id {key} ({entries[key][0]}) is the English text "
                              f"\"{english[key][2]}\": translate it, or name it in {SAME_AS_ENGLISH} with the reason")
            elif not same and key in same_as_english:
                faults.append(f"{language}: string id {key} is in {SAME_AS_ENGLISH} but its text is not the English text")
        for key in sorted(same_as_english - set(english)):
            faults.append(f"{language}: string id {key} in {SAME_AS_ENGLISH} is not in the English table")
    return faults


def main(folder, output, english_folder=None):
    entries = read_fragments(folder)
    language = os.path.basename(os.path.normpath(folder))
    if english_folder:
        same_as_english, list_faults = None, []
        if not is_english(language):
            same_as_english, list_faults = read_id_list(folder, language, SAME_AS_ENGLISH)
        reordered, reorder_faults = read_id_list(folder, language, REORDERED)
        faults = translation_faults(language, entries, read_fragments(english_folder), same_as_english,
                                    list_faults + reorder_faults, reordered)
        if faults:
            sys.exit("\n".join(faults))
    text = ['<?xml version="1.0" encoding="UTF-8"?>',
            f"<!-- {language} texts of the application, by string id. -->",
            "<Strings>"]
    text += ["  " + entries[key][1] for key in sorted(entries)]
    text += ["</Strings>", ""]
    text = "\n".join(text)
    if os.path.exists(output):
        with open(output, encoding="utf-8") as f:
            if f.read() == text:
                return
    os.makedirs(os.path.dirname(output), exist_ok=True)
    with open(output + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(output + ".tmp", output)


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    main(*sys.argv[1:])
