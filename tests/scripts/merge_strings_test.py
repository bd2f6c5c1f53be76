#!/usr/bin/env python3
"""The string-table joiner run as the build runs it, on small English and translated fragments."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../scripts/merge_strings.py")

ENGLISH = {
    1399: "January",
    1430: "You tested %d%s %s often than in the period before.",
    1500: "%d%% of your %s readings were above your target range of %d-%d mg/dL.",
    1459: "&amp;File",
    1844: "Page %d of %d",
}
SPANISH = {
    1399: "enero",
    1430: "Se hizo pruebas con un %d%s %s de frecuencia que en el período anterior.",
    1500: "El %d%% de sus lecturas del período de %s estuvo por encima de su rango objetivo de %d-%d mg/dL.",
    1459: "&amp;Archivo",
    1844: "Página %d de %d",
}


def fragment(folder, name, texts):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<Strings>\n')
        for key, value in texts.items():
            f.write(f"  <String><Id>{key}</Id><Value>{value}</Value></String>\n")
        f.write("</Strings>\n")


class TranslationChecks(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = self.folder.name
        self.english = os.path.join(self.root, "EN_US")
        self.spanish = os.path.join(self.root, "ES_US")
        self.output = os.path.join(self.root, "lang", "ES_US_App_Strings.xml")
        # The English texts split over two fragments, as the areas keep them.
        keys = sorted(ENGLISH)
        fragment(self.english, "a.xml", {k: ENGLISH[k] for k in keys[:2]})
        fragment(self.english, "b.xml", {k: ENGLISH[k] for k in keys[2:]})

    def tearDown(self):
        self.folder.cleanup()

    def join(self, texts, same_as_english=None, folder=None):
        folder = folder or self.spanish
        fragment(folder, "all.xml", texts)
        listed = os.path.join(folder, "same-as-english.txt")
        if same_as_english is not None:
            with open(listed, "w", encoding="utf-8") as f:
                f.write(same_as_english)
        elif os.path.exists(listed):
            os.remove(listed)
        return subprocess.run([sys.executable, SCRIPT, folder, self.output, self.english],
                              capture_output=True, text=True)

    def test_a_complete_translation_is_joined(self):
        run = self.join(SPANISH)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(self.output, encoding="utf-8") as f:
            table = f.read()
        self.assertIn("<String><Id>1844</Id><Value>Página %d de %d</Value></String>", table)
        self.assertEqual(table.count("<String>"), len(SPANISH))

    def test_faults_stop_the_build_naming_the_ids(self):
        cases = [
            ("missing ids", {k: v for k, v in SPANISH.items() if k not in (1399, 1844)},
             ["no text for 2 English string id(s): 1399 1844"]),
            ("an id English lacks", {**SPANISH, 9999: "extra"}, ["string ids not in the English table: 9999"]),
            ("a placeholder of another kind", {**SPANISH, 1844: "Página %s de %d"}, ["string id 1844", "placeholders"]),
            ("placeholders in another order", {**SPANISH, 1430: "Se hizo pruebas %s a menudo, un %d%s."},
             ["string id 1430", "placeholders"]),
            ("a lost percent sign", {**SPANISH, 1500: SPANISH[1500].replace("%%", "")}, ["string id 1500"]),
            ("a lost menu ampersand", {**SPANISH, 1459: "Archivo"}, ["string id 1459", "ampersands"]),
            ("another unit", {**SPANISH, 1500: SPANISH[1500].replace("mg/dL", "mg/dl")}, ["string id 1500", "units"]),
        ]
        for name, texts, messages in cases:
            with self.subTest(name):
                run = self.join(texts)
                self.assertNotEqual(run.returncode, 0)
                for message in messages:
                    self.assertIn(message, run.stderr)

    def test_every_fault_is_listed_and_the_last_good_table_stays(self):
        self.assertEqual(self.join(SPANISH).returncode, 0)
        with open(self.output, encoding="utf-8") as f:
            good = f.read()
        run = self.join({**SPANISH, 1844: "Página %d", 1459: "Archivo"})
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("string id 1459", run.stderr)
        self.assertIn("string id 1844", run.stderr)
        with open(self.output, encoding="utf-8") as f:
            self.assertEqual(f.read(), good)

    def test_a_text_left_in_english_needs_its_reason_on_the_list(self):
        untranslated = {**SPANISH, 1844: ENGLISH[1844], 1459: ENGLISH[1459]}
        cases = [
            ("no list", untranslated, None, ["string id 1459", "string id 1844", "is the English text"]),
            ("one of two listed", untranslated, "1459 menu word kept\n", ["string id 1844"]),
            ("listed without a reason", untranslated, "1459\n1844 page count\n", ["line 1"]),
            ("listed twice", untranslated, "1459 menu\n1844 page\n1459 menu\n", ["1459 is listed twice"]),
            ("a listed id translated after all", SPANISH, "1844 page count\n",
             ["string id 1844 is in same-as-english.txt but its text is not the English text"]),
            ("a listed id English lacks", SPANISH, "9999 gone\n", ["string id 9999", "not in the English table"]),
            ("blanks around the text", {**SPANISH, 1399: " January "}, None, ["string id 1399"]),
        ]
        for name, texts, listed, messages in cases:
            with self.subTest(name):
                run = self.join(texts, listed)
                self.assertNotEqual(run.returncode, 0)
                for message in messages:
                    self.assertIn(message, run.stderr)
        if "string id 1459" in self.join(untranslated, "1459 menu word kept\n").stderr:
            self.fail("a listed id is reported")
        run = self.join(untranslated, "1459 the desktop's menu word\n\n1844   page count, written alike\n")
        self.assertEqual(run.returncode, 0, run.stderr)

    def test_a_listed_text_may_take_its_placeholders_in_another_order_and_no_other_may(self):
        # Turkish puts the sign before the figure, and a listed text takes the period first.
        turkish = {**SPANISH, 1500: "Okumalarınızın %%%d kadarı %s döneminde %d-%d mg/dL hedefinin üstündeydi.",
                   1430: "%s döneminde %d%s daha sık test yaptınız."}
        os.makedirs(self.spanish, exist_ok=True)
        listed = os.path.join(self.spanish, "placeholders-reordered.txt")
        cases = [
            ("not listed", "", ["string id 1430", "placeholders"]),
            ("listed", "1430 the program gives the period first\n", []),
            ("listed without a reason", "1430\n", ["placeholders-reordered.txt line 1"]),
        ]
        for name, reorder, messages in cases:
            with self.subTest(name):
                with open(listed, "w", encoding="utf-8") as f:
                    f.write(reorder)
                run = self.join(turkish)
                self.assertEqual(run.returncode != 0, bool(messages), run.stderr)
                for message in messages:
                    self.assertIn(message, run.stderr)
                self.assertNotIn("string id 1500", run.stderr)
        with open(listed, "w", encoding="utf-8") as f:
            f.write("1430 the program gives the period first\n")
        run = self.join({**turkish, 1430: "%s döneminde %d daha sık test yaptınız."})
        self.assertIn("string id 1430", run.stderr, "a placeholder lost in a listed text is still told")
        run = self.join({**turkish, 1500: turkish[1500].replace("%%", "")})
        self.assertIn("string id 1500", run.stderr, "a lost percent sign is still told")
        os.remove(listed)

    def test_an_english_table_may_keep_english_texts(self):
        run = self.join(dict(ENGLISH), folder=os.path.join(self.root, "EN_GB"))
        self.assertEqual(run.returncode, 0, run.stderr)
        run = self.join(dict(ENGLISH), folder=os.path.join(self.root, "DE_DE"))
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("DE_DE: string id 1399", run.stderr)

    def test_english_alone_is_joined_unchecked(self):
        run = subprocess.run([sys.executable, SCRIPT, self.english, os.path.join(self.root, "EN.xml")],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)


if __name__ == "__main__":
    unittest.main()
