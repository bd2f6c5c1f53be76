#!/usr/bin/env python3
"""Joins the string-table fragments of one language into the table the programs read.

Usage: merge_strings.py FRAGMENT_FOLDER OUTPUT_FILE

Each area of the application keeps its English texts in a fragment of its own (a <Strings> list of
<String><Id>..</Id><Value>..</Value></String> lines), so areas never edit one shared file. The table is
written sorted by id, and only when it changed. An id given twice, or a value that is not well-formed
XML, stops the build with the fragment's name.
"""
import glob
import os
import re
import sys
import xml.etree.ElementTree as ET


def main(folder, output):
    entries = {}
    for fragment in sorted(glob.glob(os.path.join(folder, "*.xml"))):
        try:
            root = ET.parse(fragment).getroot()
        except ET.ParseError as error:
            sys.exit(f"{fragment}: {error}")
        with open(fragment, encoding="utf-8") as f:
            lines = [line.strip() for line in f if line.strip().startswith("<String>")]
        if len(lines) != len(root.findall("String")):
            sys.exit(f"{fragment}: write each <String> on one line of its own")
        for line in lines:
            match = re.search(r"<Id>\s*([0-9]+)\s*</Id>", line)
            if not match:
                sys.exit(f"{fragment}: a string without a numeric id: {line}")
            key = int(match.group(1))
            if key in entries:
                sys.exit(f"{fragment}: string id {key} is also given in {entries[key][0]}")
            entries[key] = (os.path.basename(fragment), line)
    text = ['<?xml version="1.0" encoding="UTF-8"?>',
            "<!-- English texts of the application, by string id. Other languages fall back to these. -->",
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
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
