// Typed dates in the user's order, the range rule of the date editors and the glucose typing rule.
#include <gtest/gtest.h>

#include <string>

#include "DateRangeRule.h"
#include "GlobalVariableClass.h"
#include "GlucoseEntryRule.h"
#include "ShortDateFormat.h"

namespace {

struct TextCase {
  const char* text;
  int month, day, year;  // 0: refused
};

// Checks a list of texts against one format. A text that should be read but is refused ends the
// list there, because ASSERT_TRUE returns from this function; the calling test goes on.
void expectReadings(const ShortDateFormat& format, std::initializer_list<TextCase> cases) {
  for (const TextCase& c : cases) {
    const auto date = format.parse(c.text);
    if (c.month == 0) {
      // The date is dereferenced only when the check fails, and then it holds a value: the
      // streamed message is not evaluated for a text properly refused.
      EXPECT_FALSE(date) << c.text << " read as " << date->m_imonth << "/" << date->m_iday << "/" << date->m_iyear;
      continue;
    }
    ASSERT_TRUE(date) << c.text;
    EXPECT_EQ(date->m_imonth, c.month) << c.text;
    EXPECT_EQ(date->m_iday, c.day) << c.text;
    EXPECT_EQ(date->m_iyear, c.year) << c.text;
  }
}

TEST(ShortDateFormat, MonthDayYearWithSlashes) {
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  // The setting lives in an object shared by the tests, so each test sets its own pattern before
  // it builds a format from it.
  state.setDateFormatIndex("M/d/yy");
  const ShortDateFormat format(state);
  expectReadings(format, {
                             {"3/1/2013", 3, 1, 2013},
                             {"03/14/2013", 3, 14, 2013},
                             {"2/29/2012", 2, 29, 2012},   // a leap day
                             {"2/30/2013", 0, 0, 0},       // the day test: no 30 in February
                             {"2/30/2012", 0, 0, 0},
                             {"2/29/2013", 0, 0, 0},       // the strict reading: 2013 has no 29 February
                             {"4/31/2013", 0, 0, 0},
                             {"13/1/2013", 0, 0, 0},
                             {"0/1/2013", 0, 0, 0},
                             {"1/0/2013", 0, 0, 0},
                             {"1/32/2013", 0, 0, 0},
                             {"1/5/1999", 0, 0, 0},        // before 2000
                             {"3/1/13", 0, 0, 0},          // a two-digit year is 13
                             {"3/1/20130", 0, 0, 0},
                             {"3a/1/2013", 0, 0, 0},
                             {" 3/1/2013", 0, 0, 0},
                             {"3/1/2013/", 0, 0, 0},
                             {"3/1", 0, 0, 0},
                             {"", 0, 0, 0},
                             {"-3/1/2013", 0, 0, 0},
                         });
  // The year is written with four digits although the pattern has "yy", so the text can be read
  // back: a year written as 13 would be refused.
  EXPECT_EQ(format.format(CMRXDate(3, 1, 2013)), "3/1/2013");
  EXPECT_EQ(format.format(CMRXDate(12, 25, 2013)), "12/25/2013");
}

// The written text uses slashes whatever the user's separator is, so parsing has to take both. The
// order stays the user's in either case: 3/14/2013 means day 3 of month 14 and is refused.
TEST(ShortDateFormat, DayMonthYearWithDotsReadsItsOwnSlashTextBack) {
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  state.setDateFormatIndex("dd.MM.yy");
  const ShortDateFormat format(state);
  EXPECT_EQ(format.format(CMRXDate(3, 1, 2013)), "01/03/2013");  // written with "/" and a four-digit year
  expectReadings(format, {
                             {"01/03/2013", 3, 1, 2013},   // through the "/" fallback
                             {"14.3.2013", 3, 14, 2013},   // the user's own separator
                             {"29.02.2013", 0, 0, 0},
                             {"3/14/2013", 0, 0, 0},        // month 14
                             {"14-3-2013", 0, 0, 0},        // not the user's separator
                         });
}

TEST(ShortDateFormat, YearFirstAndUnreadableFormats) {
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  state.setDateFormatIndex("y-MM-dd");
  const ShortDateFormat format(state);
  EXPECT_EQ(format.format(CMRXDate(3, 1, 2013)), "2013/03/01");
  // The order decides, not the size of the numbers: in 03-01-2013 the year would be 3, so the text
  // is refused rather than rearranged.
  expectReadings(format, {{"2013-03-01", 3, 1, 2013}, {"2013/3/14", 3, 14, 2013}, {"03-01-2013", 0, 0, 0}});
  // A format whose order cannot be read is taken as month, day, year.
  const ShortDateFormat unknown("", -1, -1, -1);
  expectReadings(unknown, {{"3/14/2013", 3, 14, 2013}, {"3.14.2013", 0, 0, 0}});
  // Puts the shared pattern back to the month-first one, so that code run later in the process
  // does not inherit the year-first order.
  state.setDateFormatIndex("M/d/yy");
}

// The order matters only where two rules are broken at once: tomorrow to yesterday breaks both
// 1510 and 1790 and gives 1510. 1511 and 1790 need no order between them, since an end after today
// that lies before the start means that the start is after today too.
TEST(DateRangeRule, FirstBrokenRuleWinsAgainstToday) {
  // A fixed day stands for today, which keeps the results independent of the clock.
  const CMRXDate today(3, 14, 2013), yesterday(3, 13, 2013), tomorrow(3, 15, 2013), first(3, 1, 2013);
  struct Case {
    CMRXDate start, end;
    int message;
  } cases[] = {
      {first, today, 0},
      {today, today, 0},
      {first, first, 0},
      {tomorrow, tomorrow, 1510},       // the start after today is told first
      {tomorrow, yesterday, 1510},
      {today, yesterday, 1790},
      {today, tomorrow, 1511},
      {CMRXDate(12, 31, 2012), CMRXDate(1, 1, 2013), 0},
      {CMRXDate(1, 1, 2013), CMRXDate(12, 31, 2012), 1790},  // across a year end
  };
  for (const Case& c : cases) EXPECT_EQ(DateRangeRule::message(c.start, c.end, today), c.message);
  // The pointer form takes null for a date that is not given. Only the other date is then held
  // against today, and with neither there is nothing to object to.
  EXPECT_EQ(DateRangeRule::message(nullptr, &tomorrow, today), 1511);
  EXPECT_EQ(DateRangeRule::message(&tomorrow, nullptr, today), 1510);
  EXPECT_EQ(DateRangeRule::message(nullptr, nullptr, today), 0);
}

// A text is judged as it stands after each keystroke, so unfinished ones such as the empty text
// and ".5" must pass. Without mmol up to three digits are taken and no separator; with mmol up to
// two digits, then the user's separator and one decimal. So 100 passes without mmol and is refused
// with it.
TEST(GlucoseEntryRule, TypingInEachUnit) {
  struct Case {
    const char* text;
    bool mmol;
    char separator;
    bool accepted;
  } cases[] = {
      {"180", false, '.', true},  {"1800", false, '.', false}, {"12a", false, '.', false}, {"070", false, '.', true},
      {"5.5", false, '.', false}, {"", false, '.', true},      {"3.9", true, '.', true},    {"10.0", true, '.', true},
      {"10.05", true, '.', false}, {"100.0", true, '.', false}, {"100", true, '.', false},  {"3..", true, '.', false},
      {"3,9", true, '.', false},  {"3,9", true, ',', true},    {"3.9", true, ',', false},  {"5.55", true, '.', false},
      {".5", true, '.', true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GlucoseEntryRule::accepts(c.text, c.mmol, c.separator), c.accepted) << c.text << " mmol " << c.mmol;
  }
  // 5.6 has no exact binary form, so the comparison allows the few last places that a float may be
  // off.
  EXPECT_FLOAT_EQ(GlucoseEntryRule::value("5,6", ','), 5.6f);
  EXPECT_FLOAT_EQ(GlucoseEntryRule::value("5.6", '.'), 5.6f);
  EXPECT_FLOAT_EQ(GlucoseEntryRule::value("130", '.'), 130.f);
  // An empty text is worth 0, the same as a typed 0; a caller that must tell them apart has to
  // look at the text.
  EXPECT_FLOAT_EQ(GlucoseEntryRule::value("", '.'), 0.f);
  // Reading stops at the first character that is no digit: "0.5" gives 0, "12a" gives 12, and
  // "a12" gives 0 because no digit leads.
  EXPECT_EQ(GlucoseEntryRule::leadingWholeNumber("0.5"), 0);
  EXPECT_EQ(GlucoseEntryRule::leadingWholeNumber("12a"), 12);
  EXPECT_EQ(GlucoseEntryRule::leadingWholeNumber("a12"), 0);
}

}  // namespace
