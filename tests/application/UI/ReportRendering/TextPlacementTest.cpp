// Texts on report pages: cuts that keep characters whole, widths measured in the font drawn,
// lines wrapped to a width, number alignment in text rows, and the span registry that keeps
// logbook texts apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CairoProbe.h"
#include "CommaLocale.h"
#include "LocationData.h"
#include "ReportRenderingTestStrings.h"
#include "Snapshot_Info.h"
#include "TableLanguage.h"
#include "TextMeasurer.h"
#include "Utf8Text.h"
#include "textRenderer.h"

namespace {

using vantrel_test::PdfProbe;
using vantrel_test::PictureProbe;

class TextPlacement : public ::testing::Test {
 protected:
  void SetUp() override {
    renderingtest::useStrings();
    folder_ = vantrel_test::testArtefactFolder("TextPlacement");
  }
  std::string folder_;
};

TEST_F(TextPlacement, ByteCutsKeepCharactersWhole) {
  struct Case {
    std::string text;
    size_t bytes;
    std::string cut;
  } cases[] = {
      {"Ingrid", 3, "Ing"},
      {"Åsa", 1, ""},                // Å takes two bytes: nothing of it is kept
      {"aÅb", 2, "a"},
      {"aÅb", 3, "aÅ"},
      {"δοκιμή", 5, "δο"},           // Greek: two bytes a letter
      {"x€y", 3, "x"},               // € takes three bytes
      {"Ölçüm sonuçları", 127, "Ölçüm sonuçları"},
  };
  for (const Case& c : cases) {
    const std::string cut = utf8text::cut(c.text, c.bytes);
    EXPECT_EQ(cut, c.cut) << c.text << " " << c.bytes;
    EXPECT_TRUE(utf8text::isValid(cut));
  }
  EXPECT_EQ(utf8text::length("Ölçüm"), 5u);
  EXPECT_EQ(utf8text::substr("Ölçüm sonuç", 2, 3), "çüm");
  EXPECT_EQ(utf8text::firstCharacter("Åsa"), "Å");
  EXPECT_EQ(utf8text::upper("straße ñ"), "STRASSE Ñ");
  // Meter bytes that are not UTF-8 are read as Windows-1252.
  EXPECT_EQ(utf8text::drawable("Caf\xe9"), "Café");
}

// In a Turkish session a text is upper-cased by the rules of its table's language: an English
// table's labels keep their dotless capitals, a Turkish table's "i" becomes "İ".
TEST_F(TextPlacement, TextsAreUpperCasedByTheirTablesLanguageNotTheSessions) {
  vantrel_test::MadeLocaleScope turkish("tr_TR");
  ASSERT_EQ(turkish.error(), "");
  struct Case {
    const char* table;
    const char* text;
    const char* upper;
  } cases[] = {
      {"EN_US", "Report period", "REPORT PERIOD"},
      {"EN_US", "Printed:", "PRINTED:"},
      {"EN_US", "Vantrel Obrixa", "VANTREL OBRIXA"},
      {"TR_TR", "Rapor dönemi", "RAPOR DÖNEMİ"},
      {"TR_TR", "Yazdırılma tarihi:", "YAZDIRILMA TARİHİ:"},
      {"EL_EL", "Περίοδος αναφοράς", "ΠΕΡΙΟΔΟΣ ΑΝΑΦΟΡΑΣ"},
  };
  for (const Case& c : cases) {
    vantrel_test::TableLanguage table(c.table);
    ASSERT_TRUE(table.ok()) << c.table;
    EXPECT_EQ(utf8text::upper(c.text), c.upper) << c.text << " of " << c.table;
  }
}

TEST_F(TextPlacement, LongTextsInARowStayDrawable) {
  // A Greek text of 200 bytes is cut to 127 without splitting a letter, and cairo draws it.
  std::string greek;
  while (greek.size() < 200) greek += "αβγδε ";
  const Snapshot_Info info(greek, greek, greek);
  EXPECT_LE(info.szText1.size(), 127u);
  EXPECT_GE(info.szText1.size(), 126u);
  EXPECT_TRUE(utf8text::isValid(info.szText1));
  PdfProbe pdf(folder_ + "/greek.pdf");
  textRenderer row;
  row.setViewRect(0, 0, 843, 597);
  row.fnRenderText(pdf.cr(), 50, 100, 10, 9, 300, 500, info, false, false);
  EXPECT_EQ(cairo_status(pdf.cr()), CAIRO_STATUS_SUCCESS);
  const auto read = pdf.finish();
  EXPECT_NE(read.text(1).find("αβγδε"), std::string::npos);
}

TEST_F(TextPlacement, WidthsAreMeasuredInTheFontAndSizeDrawn) {
  PdfProbe pdf(folder_ + "/widths.pdf");  // unhinted, so widths scale exactly with the size
  cairo_t* cr = pdf.cr();
  cairo_set_font_size(cr, 10);
  const double at10 = TextMeasurer::advance(cr, "Readings 123");
  EXPECT_NEAR(TextMeasurer::advance(cr, "Readings 123", 20), 2 * at10, 0.01);
  EXPECT_NEAR(TextMeasurer::advance(cr, "Readings 123", 7), 0.7 * at10, 0.01);
  // The context's own size is left as it was.
  cairo_font_extents_t extents{};
  cairo_font_extents(cr, &extents);
  cairo_font_extents_t ten{};
  cairo_set_font_size(cr, 10);
  cairo_font_extents(cr, &ten);
  EXPECT_DOUBLE_EQ(extents.height, ten.height);
  // The face counts: bold is wider.
  cairo_select_font_face(cr, "Helvetica", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  EXPECT_GT(TextMeasurer::advance(cr, "Readings 123"), at10);
}

TEST_F(TextPlacement, WrappedLinesFitTheirWidthAndLoseNoCharacter) {
  PdfProbe pdf(folder_ + "/wrap.pdf");
  cairo_t* cr = pdf.cr();
  const double size = 8;
  const auto width = [&](const char* text) { return TextMeasurer::advance(cr, text, size); };
  struct Case {
    std::string text;
    double width;
    std::vector<std::string> lines;
  } cases[] = {
      {"Hypo treated w juice", width("Hypo treated"), {"Hypo treated", "w juice"}},
      {"Hypo treated w juice", width("Hypo treated w juice"), {"Hypo treated w juice"}},
      {"Carbohydratecounting", width("Carbohydrate"), {"Carbohydrate", "counting"}},
      {"  Sick   day ", 1000, {"Sick day"}},  // runs of blanks are one break
      {"", 1000, {}},
      {" ", 1000, {}},
      {"Åbc", 0, {"Å", "b", "c"}},  // too narrow for any character: one a line, none lost
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = TextMeasurer::wrap(cr, c.text, c.width, size);
    EXPECT_EQ(lines, c.lines) << c.text << " in " << c.width;
    for (const std::string& line : lines)
      if (utf8text::length(line) > 1) { EXPECT_LE(width(line.c_str()), c.width) << line; }
  }
}

TEST_F(TextPlacement, RowsAlignNumbersOnTheFieldOfFiveCharacters) {
  PdfProbe pdf(folder_ + "/rows.pdf");
  cairo_t* cr = pdf.cr();
  textRenderer row;
  row.setViewRect(0, 0, 843, 597);
  // At size 9 a number's right edge is where "000.0" would end, less 5 points.
  cairo_set_font_size(cr, 9);
  const double field = TextMeasurer::advance(cr, "000.0");
  row.fnRenderText(cr, 100, 100, 9, 8, 200, 260, Snapshot_Info("Average", "12.5", "mg/dL"), false, false);
  row.fnRenderText(cr, 100, 120, 9, 8, 200, 260, Snapshot_Info("Share", "12.5 %", "42"), true, false);
  row.fnRenderText(cr, 100, 140, 9, 8, 200, 260, Snapshot_Info("Dash", "-", "_"), true, false);
  row.fnRenderText(cr, 100, 160, 9, 8, 200, 260, Snapshot_Info("Wide", "123456.7", ""), true, false);
  const auto read = pdf.finish();
  ASSERT_TRUE(read.ok()) << read.error();

  const auto number = read.find("12.5");
  ASSERT_TRUE(number);
  EXPECT_NEAR(number->xMax, 300 + field - 5, 0.3);
  EXPECT_NEAR(number->fontSize(), 9, 0.05);
  const auto unit = read.find("mg/dL");  // a word: at its column, in the unit size
  ASSERT_TRUE(unit);
  EXPECT_NEAR(unit->xMin, 360, 0.3);
  EXPECT_NEAR(unit->fontSize(), 8, 0.05);
  const auto notNumber = read.findPhrase("12.5 %");  // not a number text: at its column
  ASSERT_TRUE(notNumber);
  EXPECT_NEAR(notNumber->xMin, 300, 0.3);
  const auto digits = read.find("42");  // a unit made of digits: aligned, in the label size
  ASSERT_TRUE(digits);
  EXPECT_NEAR(digits->xMax, 360 + field - 5, 0.3);
  EXPECT_NEAR(digits->fontSize(), 9, 0.05);
  const auto dash = read.find("-");
  ASSERT_TRUE(dash);
  EXPECT_GT(dash->xMin, 300 + 10);
  const auto wide = read.find("123456.7");  // wider than the field: stays at its column
  ASSERT_TRUE(wide);
  EXPECT_NEAR(wide->xMin, 300, 0.3);
}

TEST_F(TextPlacement, TheRegistryKeepsTextsApart) {
  PictureProbe probe(10, 10);
  cairo_t* cr = probe.cr();
  cairo_set_font_size(cr, 8);
  LocationData spans;
  EXPECT_EQ(spans.getLastX(), 0);  // nothing recorded yet
  EXPECT_EQ(spans.getLastY(), 0);
  EXPECT_EQ(spans.checkExtents(cr, "7:15", 10, 100), 0);
  const double end = spans.getLastX();
  EXPECT_NEAR(end, 10 + TextMeasurer::advance(cr, "  7:15 "), 1e-9);
  EXPECT_EQ(spans.getLastY(), 100);
  // A text starting inside the recorded span is refused with that span's end.
  EXPECT_EQ(spans.checkExtents(cr, "7:45", 20, 100), end);
  // The same text on another line is free.
  EXPECT_EQ(spans.checkExtents(cr, "7:45", 20, 112), 0);
  // A text that ends at or before the recorded span's end collides too, on its line.
  EXPECT_EQ(spans.checkExtents(cr, "x", -30, 100), end);
  EXPECT_EQ(spans.getYPoint(15, 100), 100);
}

TEST_F(TextPlacement, AFullRegistryRefusesFurtherTexts) {
  PictureProbe probe(10, 10);
  cairo_t* cr = probe.cr();
  LocationData spans;
  for (int i = 0; i < LocationData::kCapacity; ++i) ASSERT_EQ(spans.checkExtents(cr, "t", 0, i), 0) << i;
  // Span 226 is free of the others but there is no room to record it: it is reported taken.
  const double refused = spans.checkExtents(cr, "t", 0, 1000);
  EXPECT_GT(refused, 0);
  EXPECT_EQ(spans.getLastY(), LocationData::kCapacity - 1);
  spans.resetCurrentIndex();
  EXPECT_EQ(spans.checkExtents(cr, "t", 0, 1000), 0);
}

}  // namespace
