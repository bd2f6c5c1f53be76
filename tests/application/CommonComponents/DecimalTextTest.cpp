// Numbers as text in a real decimal-comma locale, set the way the toolkit sets it at start, and
// in the C locale: a typed text is worth the same in both, a number kept in a file is written
// the same in both, and a number shown to a person takes the user's decimal character (ICU's
// default locale), never the process's.
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "CommaLocale.h"
#include "DecimalText.h"

namespace {

using vantrel_test::CommaLocaleScope;

void icuDefault(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale(name), status);
}

// Runs `check` in the C locale and then in the comma locale.
template <class Check>
void inBothLocales(Check check) {
  {
    SCOPED_TRACE("C locale");
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ".");
    check();
  }
  CommaLocaleScope comma;
  ASSERT_EQ(comma.error(), "");
  SCOPED_TRACE("de_DE.UTF-8");
  check();
}

TEST(DecimalText, ATypedNumberIsWorthTheSameInEveryProcessLocale) {
  struct Case {
    const char* text;
    char decimal;
    double value;
  };
  const Case cases[] = {
      {"5,5", ',', 5.5},   {"5.5", '.', 5.5},  {"10,0", ',', 10.0}, {"3,9", ',', 3.9}, {",5", ',', 0.5},
      {"12,", ',', 12},    {" 7,2", ',', 7.2}, {"070", '.', 70},    {"", ',', 0},     {"x5", '.', 0},
      {"5.5", ',', 5},     // a point is no decimal character of a comma user's
      {"5,5", '.', 5},     // nor a comma of a point user's
      {"1,2,3", ',', 1.2}, {"99.95", '.', 99.95},
  };
  inBothLocales([&] {
    for (const Case& c : cases) {
      EXPECT_EQ(DecimalText::leadingValue(c.text, c.decimal), c.value) << "\"" << c.text << "\" with " << c.decimal;
    }
  });
}

TEST(DecimalText, ANumberIsWrittenWithTheCallersDecimalCharacterRoundedAsPrintfInTheCLocale) {
  const double values[] = {5.5, 0.05, 0.25, 2.675, 99.95, 1e6 + 0.5, -0.04, 144, 81.4999};
  std::vector<std::string> printed;
  for (double v : values) {
    for (int decimals : {0, 1, 2}) {
      char text[64];
      std::snprintf(text, sizeof text, "%.*f", decimals, v);
      printed.push_back(text);
    }
  }
  inBothLocales([&] {
    size_t i = 0;
    for (double v : values) {
      for (int decimals : {0, 1, 2}) {
        const std::string& expected = printed[i++];
        EXPECT_EQ(DecimalText::fixed(v, decimals, '.'), expected) << v << " with " << decimals;
        std::string comma = expected;
        std::replace(comma.begin(), comma.end(), '.', ',');
        EXPECT_EQ(DecimalText::fixed(v, decimals, ','), comma) << v << " with " << decimals;
      }
    }
  });
}

// Texts of the string table with decimals of their own, in either character, read with the
// person's; other points and commas stay.
TEST(DecimalText, TheDecimalsOfATextAreWrittenWithTheGivenCharacter) {
  struct Case {
    const char* text;
    char decimal;
    const char* written;
  };
  const Case cases[] = {
      {"Reading above 19.4 mmol/L", ',', "Reading above 19,4 mmol/L"},
      {"Mesure sup\xC3\xA9rieure \xC3\xA0 19,4 mmol/L", '.', "Mesure sup\xC3\xA9rieure \xC3\xA0 19.4 mmol/L"},
      {"outside 6.1-10.0 mmol/L.", ',', "outside 6,1-10,0 mmol/L."},
      {"between 3.9 and 7.2 mmol/L.", ',', "between 3,9 and 7,2 mmol/L."},
      {"between 3,9 and 7,2.", ',', "between 3,9 and 7,2."},
      {"0,5 IE", '.', "0.5 IE"},
      {"Done. 5 results, 3 days.", ',', "Done. 5 results, 3 days."},
      {".5 or 5. or 5,", ',', ".5 or 5. or 5,"},
      {"", ',', ""},
  };
  inBothLocales([&] {
    for (const Case& c : cases) EXPECT_EQ(DecimalText::inText(c.text, c.decimal), c.written) << c.text;
  });
  CommaLocaleScope comma;
  ASSERT_EQ(comma.error(), "");
  EXPECT_EQ(DecimalText::shownInText("Reading above 19.4 mmol/L"), "Reading above 19,4 mmol/L");
  icuDefault("en_US");
  EXPECT_EQ(DecimalText::shownInText("Messwert \xC3\xBC" "ber 19,4 mmol/L"), "Messwert \xC3\xBC" "ber 19.4 mmol/L");
}

TEST(DecimalText, AShownNumberTakesTheUsersDecimalCharacterNotTheProcesss) {
  CommaLocaleScope comma;
  ASSERT_EQ(comma.error(), "");
  EXPECT_EQ(DecimalText::shown(5.5, 1), "5,5");
  EXPECT_EQ(DecimalText::shown(8, 1), "8,0");
  // The process keeps its decimal comma; the user's locale has a point.
  icuDefault("en_US");
  EXPECT_EQ(std::string(std::localeconv()->decimal_point), ",");
  EXPECT_EQ(DecimalText::shown(5.5, 1), "5.5");
  EXPECT_EQ(DecimalText::shown(12.25, 2), "12.25");
}

}  // namespace
