/*
 * Checks how the application turns meter values, texts, dates and languages into what a user sees,
 * and texts and units back into what a meter stores. Tables of inputs and expected results drive
 * much of it. The calls go to one shared GlobalVariableClass object and the shared stDeviceObject,
 * so a unit, language, name or date pattern set in one test is still there in the next. Locale and
 * time zone belong to the whole process and are therefore held by scope objects. The drawing tests
 * paint into an image in memory and compare rows of ink, because exact pixels depend on the
 * installed font.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "CReportSettingVO.h"
#include "GlobalVariableClass.h"
#include "ZoneScope.h"
#include "stDeviceObject.h"

namespace {

// Runs a test in a fixed ICU locale and restores US English afterwards.
class LocaleScope {
 public:
  // ICU keeps one default locale for the process, and formatting code that names no locale picks
  // it up.
  explicit LocaleScope(const char* name) { set(name); }
  // Goes back to en_US and not to the locale set before, so scopes must not be nested: when an
  // inner one ends, the locale of the outer one is gone too.
  ~LocaleScope() { set("en_US"); }

 private:
  static void set(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name), status);
  }
};

// GoogleTest builds a new fixture for each test, but both members reach shared objects, so the
// unit chosen last outlives the test. Call meterShowsMmol before a conversion that depends on the
// unit.
class Units : public ::testing::Test {
 protected:
  // 0 stands for mmol/L and 1 for mg/dL; convertMgdlToMmol and convertMmmolToMgdl follow this
  // field.
  void meterShowsMmol(bool mmol) { stDeviceObject::sharedDevObj().nGluUnits_$gunits = mmol ? 0 : 1; }
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
};

// The values fit a division by 18, half a tenth added and the rest cut toward zero. 100 gives
// 5.556, then 5.606, so 5.6. -20 gives -1.111, then -1.061, so -1.0, where rounding to the nearest
// tenth would give -1.1.
TEST_F(Units, MgdlToMmolCutsTenthsTowardZero) {
  struct Case {
    int mgdl;
    float mmol;
  } cases[] = {{100, 5.6f}, {99, 5.5f}, {90, 5.0f}, {0, 0.0f}, {180, 10.0f}, {1, 0.1f}, {600, 33.3f}, {-20, -1.0f}};
  for (const Case& c : cases) {
    // Comes before the unit is set in this round: from the second row on the meter still shows
    // mg/dL here, and the result must be mmol/L all the same.
    EXPECT_FLOAT_EQ(state.convertMgdl_Mmol(c.mgdl), c.mmol) << c.mgdl;
    meterShowsMmol(true);
    EXPECT_FLOAT_EQ(state.convertMgdlToMmol(c.mgdl), c.mmol) << c.mgdl;
    meterShowsMmol(false);
    // For a meter in mg/dL the number passes through unconverted, merely as a float.
    EXPECT_FLOAT_EQ(state.convertMgdlToMmol(c.mgdl), static_cast<float>(c.mgdl)) << c.mgdl;
  }
}

// In mmol/L the product with 18 is rounded: 5.6 gives 100.8 and so 101. In mg/dL the decimals are
// cut, 99.9 to 99 and -3.7 to -3. There and back is not exact: 100 mg/dL is shown as 5.6 and
// returns as 101.
TEST_F(Units, DisplayUnitsBackToMgdl) {
  struct Case {
    bool mmol;
    float value;
    int mgdl;
  } cases[] = {{true, 5.5f, 99}, {true, 5.6f, 101}, {true, 10.0f, 180}, {true, 0.0f, 0},
               {false, 99.9f, 99}, {false, 140.0f, 140}, {false, -3.7f, -3}};
  for (const Case& c : cases) {
    meterShowsMmol(c.mmol);
    EXPECT_EQ(state.convertMmmolToMgdl(c.value), c.mgdl) << c.value;
  }
  meterShowsMmol(true);
  // Casting a float beyond the range of int is undefined behaviour in C++, so the range has to be
  // tested before the cast.
  EXPECT_EQ(state.convertMmmolToMgdl(1e30f), 0);  // out of range gives no garbage
}

// The float version rounds to 0 or 1 decimals; 2 and -1 give 0 instead of an unrounded value.
// Halves move away from zero on both sides: -2.5 becomes -3, and -0.25, which a float holds
// exactly, becomes -0.3.
TEST_F(Units, RoundingHalfAwayFromZero) {
  struct Case {
    float value;
    int decimals;
    float rounded;
  } cases[] = {{-2.5f, 0, -3.0f}, {2.5f, 0, 3.0f}, {2.49f, 0, 2.0f}, {5.55f, 1, 5.6f},
               {-0.25f, 1, -0.3f}, {7.0f, 1, 7.0f}, {3.14f, 2, 0.0f}, {9.9f, -1, 0.0f}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(GlobalVariableClass::RoundDecimalNumber(c.value, c.decimals), c.rounded) << c.value << " " << c.decimals;
  // Zero stays a plain zero (a negative zero would be written "-0").
  EXPECT_FALSE(std::signbit(GlobalVariableClass::RoundDecimalNumber(0.0f, 0)));
  // Asks for the sign bit because a comparison treats 0.0 and -0.0 as equal.
  EXPECT_FALSE(std::signbit(GlobalVariableClass::RoundDecimalNumber(0.0f, 1)));

  struct DoubleCase {
    double value;
    int digits;
    double rounded;
  } doubles[] = {{1.005, 2, 1.0}, {1.25, 1, 1.3}, {-1.25, 1, -1.3}, {12.345, 0, 12.0}, {-0.4, 0, 0.0}};
  // The double nearest to 1.005 lies just below it, so two digits give 1.0 and not 1.01. 1.25 is
  // held exactly, a true half, and goes to 1.3.
  for (const DoubleCase& c : doubles)
    EXPECT_DOUBLE_EQ(GlobalVariableClass::RoundDouble(c.value, c.digits), c.rounded) << c.value;
}

TEST(NumberText, LocaleDecimalsAndGrouping) {
  struct Case {
    const char* locale;
    double value;
    int kind;
    const char* text;
  } cases[] = {
      {"en_US", 7, 0, "7"},        {"en_US", 7, 1, "7.0"},      {"de_DE", 7, 1, "7,0"},     {"en_US", 5, 2, "5.0"},
      {"en_US", 5.56, 1, "5.6"},   {"de_DE", 5.56, 1, "5,6"},   {"en_US", 4.96, 1, "5.0"},  {"en_US", 1.123, 2, "1.12"},
      {"en_US", 1234.0, 0, "1,234"}, {"de_DE", 1234.5, 1, "1.234,5"}, {"en_US", -2.5, 0, "-3"}, {"en_US", 7, 3, ""},
      {"en_US", 0, 0, "0"},        {"en_US", 0, 1, "0.0"},      {"en_US", -0.2, 0, "0"},    {"en_US", -0.04, 1, "0.0"},
  };
  for (const Case& c : cases) {
    // Built anew in each round, so a row formats under its own locale and the next one starts from
    // en_US.
    LocaleScope scope(c.locale);
    EXPECT_EQ(GlobalVariableClass::convert(c.value, c.kind), c.text) << c.locale << " " << c.value << " kind " << c.kind;
  }
}

// The application side is UTF-8, the meter side has one byte per character: C3 A9 becomes E9, and
// the three bytes of the euro sign become 80.
TEST(Windows1252, TextsTravelBothWays) {
  EXPECT_EQ(GlobalVariableClass::convertStringToChar("Jos\xC3\xA9"), "Jos\xE9");
  EXPECT_EQ(GlobalVariableClass::convertStringToChar("\xE2\x82\xAC 5"), "\x80 5");  // euro sign
  EXPECT_EQ(GlobalVariableClass::convertCharToString("Jos\xE9"), "Jos\xC3\xA9");
  EXPECT_EQ(GlobalVariableClass::convertCharToString("\x80"), "\xE2\x82\xAC");
  // A byte Windows-1252 leaves undefined gives no text.
  EXPECT_EQ(GlobalVariableClass::convertCharToString("ab\x81"), "");
  // A null pointer has to be caught first, since building a std::string from it is undefined
  // behaviour.
  EXPECT_EQ(GlobalVariableClass::convertCharToString(nullptr), "");
  // A fixed-width field without its NUL stops at its width.
  const char field[3] = {'A', 'B', 'C'};
  // The array holds 3 bytes and no terminator; without the width the read would run past its end.
  EXPECT_EQ(GlobalVariableClass::convertCharToString(field, sizeof field), "ABC");
}

TEST(Windows1252, OneForeignCharacterDoesNotEmptyTheText) {
  // "Łukasz" and a Greek letter: only the characters outside Windows-1252 are replaced.
  EXPECT_EQ(GlobalVariableClass::convertStringToChar("\xC5\x81ukasz"), "?ukasz");
  // CE B1 is one character in UTF-8, so a single question mark takes the place of both bytes.
  EXPECT_EQ(GlobalVariableClass::convertStringToChar("Ann \xCE\xB1"), "Ann ?");
  EXPECT_EQ(GlobalVariableClass::convertStringToChar(""), "");
}

// The width counts the terminator, so 21 bytes hold 20 characters. The long German word has 22
// after conversion and loses its last two. The result is true when the text was stored as given; a
// replaced character, a removed line end or a cut makes it false.
TEST(Windows1252, MeterFieldsTakeTheConvertedTextCutWithoutLineEnds) {
  // Some literals in the rows are split after a hex escape, because C++ would read a following b
  // as one more hex digit.
  struct Case {
    const char* text;
    size_t width;
    std::string stored;
    bool exact;
  } cases[] = {
      {"J\xC3\xA4\xC3\xA4skel\xC3\xA4inen", 59, "J\xE4\xE4skel\xE4inen", true},
      {"\xC5\x81ukasz", 59, "?ukasz", false},                // visibly replaced, and told
      {"Caf\xC3\xA9\r\n$deltags,0", 21, "Caf\xE9$deltags,0", false},  // no line end reaches a meter
      {"\xC3\x9C" "bungs\xC3\xBC" "berwachungszeit", 21, "\xDC" "bungs\xFC" "berwachungsze", false},  // 20 characters
      {"", 9, "", true},
  };
  for (const Case& c : cases) {
    // Larger than the widest case, 59, so the byte behind the field can be looked at as well.
    char field[64];
    // A known filler shows which bytes were written; zeros already there could pass for padding.
    memset(field, 'x', sizeof field);
    EXPECT_EQ(GlobalVariableClass::storeMeterText(field, c.width, c.text), c.exact) << c.text;
    // Reading it as a C string needs a NUL inside the field, so even a cut text must leave room
    // for one.
    EXPECT_EQ(std::string(field), c.stored) << c.text;
    // Padding has to reach the end of the field, or the rest of a longer earlier text would stay
    // behind the new one.
    for (size_t i = c.stored.size(); i < c.width; ++i) ASSERT_EQ(field[i], '\0') << "padded with NULs: " << c.text;
    EXPECT_EQ(field[c.width], 'x') << "nothing written past the field";
  }
}

// stringReformat swaps just the first match for %@, so the second 12 stays. annotatedLabelText
// leaves 29 characters alone; at 30 it keeps the first 28 and adds three dots.
TEST(Texts, SmallTextHelpers) {
  EXPECT_TRUE(GlobalVariableClass::IsStringDataEmpty(""));
  EXPECT_TRUE(GlobalVariableClass::IsStringDataEmpty(" \t "));
  EXPECT_FALSE(GlobalVariableClass::IsStringDataEmpty(" x "));
  EXPECT_EQ(GlobalVariableClass::stringReformat("Save 12 of 12", "12"), "Save %@ of 12");
  EXPECT_EQ(GlobalVariableClass::stringReformat("Save", "12"), "Save");
  const std::string twentyNine(29, 'a');
  EXPECT_EQ(GlobalVariableClass::annotatedLabelText(twentyNine), twentyNine);
  EXPECT_EQ(GlobalVariableClass::annotatedLabelText(twentyNine + "b"), std::string(28, 'a') + "...");
}

// 18 characters stay on one line; at 19 a blank turns into the line end. Lines are not filled as
// far as possible: "blue yellow cyan" has 16 characters and would fit, yet the break comes after
// "blue yellow".
TEST(Texts, WrapLabelsForTheNavigationPanel) {
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  struct Case {
    const char* text;
    const char* wrapped;
  } cases[] = {
      {"exactly eighteen c", "exactly eighteen c"},
      {"blue yellow cyan go", "blue yellow\ncyan go"},
      {"Glucose Targets Preferences", "Glucose Targets\nPreferences"},
  };
  for (const Case& c : cases) EXPECT_EQ(state.wrapLables(c.text), c.wrapped) << c.text;
}

// With the placeholder as first name the whole name line is empty, although a last name is set. A
// middle name of blanks goes together with its separating space. An initial is a whole character
// and not a byte, so both bytes of C3 89 are kept.
TEST(Texts, PatientLinesOfTheReports) {
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  CNameVO& name = *CReportSettingVO::Instance().getName();
  struct Case {
    const char *first, *middle, *last, *id;
    bool hide;
    const char *nameLine, *idLine;
  } cases[] = {
      {"Anna", "", "Berg", "12", true, "A B", ""},  // hidden: the initials and no ID
      {"Anna", "Maria", "Berg", "12", false, "Anna Maria Berg", "ID#12"},
      {"Anna", " ", "Berg", " ", false, "Anna Berg", ""},
      {"First Name", "", "Berg", "Patient ID", false, "", ""},  // the placeholder texts count as empty
      {"\xC3\x89lise", "", "", "", true, "\xC3\x89", ""},
      {"", "", "", "PT-20451", true, "", ""},
  };
  for (const Case& c : cases) {
    // The name object is shared, so a round sets all five values; one left out would carry over
    // from the row before.
    name.setFirstName(c.first);
    name.setMiddleName(c.middle);
    name.setLastName(c.last);
    name.setPatientID(c.id);
    name.setHideName(c.hide);
    EXPECT_EQ(state.getPatientName(), c.nameLine) << c.first;
    EXPECT_EQ(state.getPatientID(), c.idLine) << c.id;
  }
}

// A code sets an application language and a layout language, which can differ: TR_TR gives 18 but
// shares layout 1 with DE_DE. Letter case counts, so tr_TR falls back to 9 just as the unknown
// XX_YY does.
TEST(Languages, CodesGiveApplicationAndLayoutLanguages) {
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  struct Case {
    const char* code;
    int application, layout;
  } cases[] = {{"DE_DE", 1, 1}, {"EN_US", 9, 9}, {"FR_CA", 8, 8}, {"TR_TR", 18, 1},
               {"DA_DA", 10, 1}, {"tr_TR", 9, 9}, {"XX_YY", 9, 9}, {"", 9, 9}};
  for (const Case& c : cases) {
    state.stringFileforLanguage(c.code);
    EXPECT_EQ(state.iRealApplicationLanguage(), c.application) << c.code;
    EXPECT_EQ(state.iApplicationLanguage(), c.layout) << c.code;
  }
  EXPECT_EQ(GlobalVariableClass::meterLanguage(0), "en_US");
  // 0 and 9 lead to the same code, so the number cannot be won back from it.
  EXPECT_EQ(GlobalVariableClass::meterLanguage(9), "en_US");
  EXPECT_EQ(GlobalVariableClass::meterLanguage(4), "de_DE");
  EXPECT_EQ(GlobalVariableClass::meterLanguage(8), "es_MX");
  EXPECT_EQ(GlobalVariableClass::getFullAppLanguageName("FR_CA"), "French");
  EXPECT_EQ(GlobalVariableClass::getFullAppLanguageName("PL_PL"), "English");
}

// Holds while no meter is linked, so a test that sets up a link must undo it. The size check fails
// when a model is added or removed and has to be changed along with the list.
TEST(MeterFamily, WithoutAMeterLinkNoKetonesAndTheStandardFamily) {
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  EXPECT_FALSE(state.supportsKetones());
  EXPECT_EQ(state.getMeterFamilyName(), "Dosalto");
  EXPECT_EQ(GlobalVariableClass::legacyModelsWithoutKetones().size(), 16u);
}

// Positions count from 0 in the split pattern: in "y-MM-dd" the year is 0 and the day 2. Repeated
// letters make no difference. A pattern without separators cannot be split; its positions are all
// 0 and tell no order.
TEST(DateOrder, ShortDatePatternsGiveSeparatorAndPositions) {
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  struct Case {
    const char* pattern;
    const char* separator;
    int day, month, year;
  } cases[] = {{"dd.MM.yy", ".", 0, 1, 2}, {"M/d/yy", "/", 1, 0, 2}, {"y-MM-dd", "-", 2, 1, 0},
               {"d/M/yyyy", "/", 0, 1, 2}, {"yyyyMMdd", "", 0, 0, 0}};
  for (const Case& c : cases) {
    state.setDateFormatIndex(c.pattern);
    EXPECT_EQ(state.dateSeparator(), c.separator) << c.pattern;
    EXPECT_EQ(state.daysIndex(), c.day) << c.pattern;
    EXPECT_EQ(state.monthIndex(), c.month) << c.pattern;
    EXPECT_EQ(state.yearIndex(), c.year) << c.pattern;
  }
}

// The pattern decides order and padding, MM giving 02 and M giving 2, but not the separator: the
// dots of "dd.MM.yy" still come out as slashes.
TEST(DateOrder, DatesInTheUsersOrderWithAFourDigitYear) {
  vantrel::testing::ZoneScope zone("UTC");
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  const time_t moment = 1360843200;  // 14 February 2013, noon UTC
  state.setDateFormatIndex("dd.MM.yy");
  const std::string text = state.dateFormatterToString(moment);
  EXPECT_EQ(text, "14/02/2013");
  // The parts return as year, month, day whatever the order in the text. A text such as 02/03/2013
  // does not reveal its own order, so the pattern in force must be the one it was written with.
  EXPECT_EQ(state.getDtFormatForAllLanguage(text), (std::vector<std::string>{"2013", "02", "14"}));
  state.setDateFormatIndex("M/d/yy");
  EXPECT_EQ(state.dateFormatterToString(moment), "2/14/2013");
  {
    vantrel::testing::ZoneScope farEast("Pacific/Kiritimati");  // UTC+14: already the 15th there
    // Noon plus 14 hours is 02:00 on the next day: the local day is written, not the UTC day.
    EXPECT_EQ(state.dateFormatterToString(moment), "2/15/2013");
  }
  // The pattern sits in the shared object and would stay for later tests, so the one set above is
  // dropped here.
  state.setDateFormatIndex();
}

// Arguments run hour, minute, second, day, month, two-digit year and the switch to a 12-hour
// clock, which turns 14 into 02 PM. In ICU patterns y is the calendar year and Y the year the week
// belongs to; they can differ around New Year.
TEST(DateOrder, LongDateTimeUsesTheCalendarYear) {
  LocaleScope scope("en_US");
  // 30 December 2013 falls in week 1 of 2014: the text must still say 2013.
  EXPECT_EQ(GlobalVariableClass::currentDateTime(14, 5, 9, 30, 12, 13, false), "14:05:09 Monday, December 30, 2013");
  EXPECT_EQ(GlobalVariableClass::currentDateTime(14, 5, 9, 30, 12, 13, true), "02:05:09 PM Monday, December 30, 2013");
}

// These are the values the shared object starts with, so a test that changes one has to put it
// back.
TEST(AppState, InitialValues) {
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  EXPECT_EQ(&state, &GlobalVariableClass::sharedGlobalVariableClass());
  // The plain font has size 20 and the bold one 23, so callers cannot read the size from the
  // method name.
  EXPECT_EQ(state.textFontWithSize23(), (AppFont{"Helvetica", 20}));
  EXPECT_EQ(state.textFontBoldWithSize23(), (AppFont{"Helvetica Bold", 23}));
  EXPECT_EQ(state.headerFont().size, 28);
  EXPECT_EQ(state.progressBarViewRectGlobal(), (AppRect{0, 0, 650, 210}));
  EXPECT_EQ(state.alertBoxWidth(), 500);
  EXPECT_EQ(state.alertBoxHeight(), 180);
  EXPECT_EQ(state.twentyPixelMeasure(), 0);
  EXPECT_TRUE(state.bViewCanChange());
  EXPECT_TRUE(state.bShowLearnMoreButton());
  EXPECT_FALSE(state.bMeterUpdated());
  EXPECT_EQ(state.headerTextColor(), AppColor::rgb255(120, 174, 5));
  // Compares a part of the path, since the folder in front of the macOS bundle differs between
  // machines.
  EXPECT_NE(state.imageFolderPath().find("/Contents/Resources/image/"), std::string::npos);
  EXPECT_NE(state.languageFolderPath().find("/Contents/Resources/lang/"), std::string::npos);
}

}  // namespace

#include <cairo.h>

namespace {

// Number of pixel rows from the first to the last row that holds ink (0 for a blank image).
int inkSpan(cairo_surface_t* surface) {
  // Cairo may hold back drawing, so the flush must come before the pixels are read directly.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Rows may be padded, so the step to the next row is the stride and not width * 4.
  const int stride = cairo_image_surface_get_stride(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  int first = -1, last = -1;
  for (int row = 0; row < height; ++row) {
    bool ink = false;
    // An ARGB32 pixel is a 32-bit number with alpha on top, which makes alpha the fourth byte on a
    // little-endian machine. A new image is fully transparent, so even black text shows up by its
    // alpha.
    for (int column = 0; column < width && !ink; ++column) ink = data[row * stride + column * 4 + 3] != 0;
    if (ink) {
      if (first < 0) first = row;
      last = row;
    }
  }
  // Both ends count: rows 10 to 19 give 10. Blank rows between text lines are included, so the
  // span grows with the number of lines.
  return first < 0 ? 0 : last - first + 1;
}

struct Canvas {
  Canvas() : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 200)), context(cairo_create(surface)) {
    cairo_select_font_face(context, "Helvetica", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_source_rgb(context, 0, 0, 0);
  }
  ~Canvas() {
    cairo_destroy(context);
    cairo_surface_destroy(surface);
  }
  // Must stay declared before context: members are initialised in order of declaration, and
  // cairo_create needs the finished surface.
  cairo_surface_t* surface;
  cairo_t* context;
};

TEST(DrawCairoText, WrapsIntoTheRectangle) {
  // Paints on a new canvas in each call, so ink from one text never counts for another.
  const auto span = [](const char* text, int width, int height) {
    Canvas canvas;
    EXPECT_TRUE(GlobalVariableClass::DrawCairoTextToRect(canvas.context, text, 5, 5, width, height, 12)) << text;
    // Cairo drawing calls return no error; the first one stays in the context and has to be asked
    // for.
    EXPECT_EQ(cairo_status(canvas.context), CAIRO_STATUS_SUCCESS);
    return inkSpan(canvas.surface);
  };
  const char* longText = "several words that will not fit on one narrow line";
  // Serves as the yardstick below, as line height varies with the font. Tall letters and a y below
  // the baseline make the word cover nearly the full ink height of a line.
  const int oneLine = span("Shortly", 200, 100);
  // With no ink, 2 * oneLine would be 0 and the next comparison would prove little, so the test
  // stops here.
  ASSERT_GT(oneLine, 0);
  EXPECT_GT(span(longText, 120, 150), 2 * oneLine);  // three lines or more
  EXPECT_LT(span(longText, 120, 20), 2 * oneLine);   // stops at the bottom of a low box
  // A word without blanks stays on one line even when wider than the box; the 2 extra rows allow
  // for different letter shapes.
  EXPECT_LE(span("Unbreakablewordwithoutanyblanksatall", 60, 100), oneLine + 2);
}

// One canvas serves the three refusals, so a single look shows that none left ink. That look must
// come before the real drawing below.
TEST(DrawCairoText, RefusesEmptyRectanglesAndSurvivesMeterText) {
  Canvas canvas;
  EXPECT_FALSE(GlobalVariableClass::DrawCairoTextToRect(canvas.context, "x", 0, 0, 0, 10, 12));
  EXPECT_FALSE(GlobalVariableClass::DrawCairoTextToRect(canvas.context, "x", 0, 0, 10, -1, 12));
  EXPECT_FALSE(GlobalVariableClass::DrawCairoTextToRect(canvas.context, "x", 0, 0, 10, 10, 0));
  EXPECT_EQ(inkSpan(canvas.surface), 0);
  // Windows-1252 bytes from a meter field: drawn, and the context stays usable.
  EXPECT_TRUE(GlobalVariableClass::DrawCairoTextToRect(canvas.context, "Jos\xE9 M\xFCller", 5, 5, 200, 50, 12));
  // Cairo expects UTF-8. Raw Windows-1252 bytes would put the context into an error state that
  // lasts, and later drawing would do nothing, so they must be converted first.
  EXPECT_EQ(cairo_status(canvas.context), CAIRO_STATUS_SUCCESS);
  EXPECT_GT(inkSpan(canvas.surface), 0);
  // Only blanks, in a box too narrow: ends without looping.
  EXPECT_TRUE(GlobalVariableClass::DrawCairoTextToRect(canvas.context, "                              x", 5, 5, 3, 50, 12));
}

TEST(FittedText, CutsWithDotsToTheFieldWidth) {
  // Every character is 5 points wide at any size.
  const auto measure = [](const std::string& text, double) { return 5.0 * static_cast<double>(text.size()); };
  EXPECT_EQ(GlobalVariableClass::fittedFieldText("abcdef", 40, 20, measure), "abcdef");  // 30 + 10 <= 40
  // 41 wide: the shortest prefix with width + 10 >= 41 has 7 characters; 4 of them and "...".
  EXPECT_EQ(GlobalVariableClass::fittedFieldText("abcdefghijkl", 41, 20, measure), "abcd...");
  // One character already reaches the limit, 5 + 10 >= 12. Taking three from a prefix of one must
  // stop at 0, which leaves the dots alone.
  EXPECT_EQ(GlobalVariableClass::fittedFieldText("abcdefghijkl", 12, 20, measure), "...");
  double seenSize = 0;
  GlobalVariableClass::fittedFieldText("x", 100, 20, [&](const std::string&, double size) {
    seenSize = size;
    return 0.0;
  });
  // The measuring function is asked about size 13 although 20 is handed in, so it must use the
  // size it receives.
  EXPECT_DOUBLE_EQ(seenSize, 13.0);
}

TEST(NumberText, DecimalSeparatorOfTheLocale) {
  {
    LocaleScope scope("de_DE");
    // The result is a character code: 44 is the comma and 46 the full stop.
    EXPECT_EQ(GlobalVariableClass::decimalSeparatorChar(), 44);
  }
  LocaleScope scope("en_GB");
  EXPECT_EQ(GlobalVariableClass::decimalSeparatorChar(), 46);
}

}  // namespace
