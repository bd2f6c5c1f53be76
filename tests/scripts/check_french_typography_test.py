#!/usr/bin/env python3
"""The French typography check: on small tables that show each fault and each text it must leave
alone, and on the shipped French tables, which must pass."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(HERE, "../../scripts/check_french_typography.py")
STRINGS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(SCRIPT))), "resources", "strings")
NB = "\u00a0"


def check(strings, *tables):
    run = subprocess.run([sys.executable, SCRIPT, strings, *tables], capture_output=True, text=True, timeout=60)
    return run.returncode, run.stdout + run.stderr


class SmallTables(unittest.TestCase):
    CASES = [
        # text, faults expected
        ("Heure du lecteur :", 1),                # a plain blank
        ("Heure du lecteur\u202f:", 1),           # a narrow no-break space: the report face lacks it
        ("Heure du lecteur:", 1),                 # nothing
        ("Bienvenue! Configurez", 1),
        ("Remplacer ?", 1),
        ("ces rapports ; elles", 1),
        ("Noir &amp;&amp;blanc", 0),              # ampersands are no semicolons
        ("Heure du lecteur" + NB + ":", 0),
        ("Vraiment" + NB + "?" + NB + "!", 0),
        ("à 08:56", 0),                           # a clock time
        ("https://vantrel.example/aide", 0),      # an address
        ("%d:%02d", 0),                           # placeholders
        ("Plage" + NB + ": %@ et suite" + NB + "?", 0),
        ("Plage : %@ ; suite ?", 3),
        ("50% de vos mesures", 1),                # a percent sign glued to its figure
        ("50 % de vos mesures", 1),               # or after a plain blank
        ("%d%% de vos mesures", 1),               # or to its placeholder
        ("%.1f\u202f%%", 1),
        ("50" + NB + "% et %d" + NB + "%%", 0),
        ("%d%@ de vos mesures", 0),               # the program fills the second with its sign
        ("%d-%d mg/dL", 0),
        ("5am - 11am", 2),                        # hours of the day, the English way
        ("de 5 pm", 1),
        ("5 h - 11 h", 2),                        # "h" after a plain blank
        ("5" + NB + "h - 11" + NB + "h", 0),
        ("am", 0),                                # the meter's 12-hour clock sign alone
        ("Programme à 8 heures", 0),
    ]

    def test_each_case(self):
        for text, faults in self.CASES:
            with self.subTest(text=text), tempfile.TemporaryDirectory() as root:
                os.makedirs(os.path.join(root, "FR_XX"))
                with open(os.path.join(root, "FR_XX", "area.xml"), "w", encoding="utf-8") as f:
                    f.write(f"<Strings>\n  <String><Id>1</Id><Value>{text}</Value></String>\n</Strings>\n")
                code, out = check(root, "FR_XX")
                self.assertEqual(len([line for line in out.splitlines() if line.strip()]), faults, out)
                self.assertEqual(code, 1 if faults else 0, out)


class ShippedTables(unittest.TestCase):
    def test_both_french_tables_pass(self):
        code, out = check(STRINGS)
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
