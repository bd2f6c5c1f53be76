// The daily-statistics date popup: its first dates, typed dates in the user's order, the
// calendar, and the range messages, with today fixed (also in a zone 13 hours east of UTC).
#include "CalenderPopUpModel.h"
#include "GlobalVariableClass.h"
#include "ReportConfigTestSupport.h"
#include "WallClock.h"
#include "ZoneScope.h"

namespace reportconfigtest {
namespace {

using Field = CalenderPopUpModel::Field;

class CalenderPopUpModelTest : public ReportConfigTest {
 protected:
  CalenderPopUpModel popUp(const CMRXDate& today = CMRXDate(3, 14, 2013)) {
    return CalenderPopUpModel(*settings_, ShortDateFormat(GlobalVariableClass::sharedGlobalVariableClass()), today);
  }
  static void type(CalenderPopUpModel& model, Field field, const std::string& text) {
    model.controlTextDidBeginEditing(field);
    model.controlTextDidChange(field, text);
    model.controlTextDidEndEditing(field);
  }
};

TEST_F(CalenderPopUpModelTest, FirstDatesComeFromTheDailyReportTheTimeFrameOrToday) {
  settings_->getTimeFrame()->setStartDate(CMRXDate(2, 1, 2013));
  settings_->getTimeFrame()->setEndDate(CMRXDate(2, 14, 2013));
  setReports(*settings_, {makeReport(ReportType::Snapshot), makeDaily(CMRXDate(3, 1, 2013), CMRXDate(3, 14, 2013))});
  EXPECT_EQ(popUp().text(Field::Start), "3/1/2013");
  EXPECT_EQ(popUp().text(Field::End), "3/14/2013");

  setReports(*settings_, {makeReport(ReportType::Snapshot)});
  EXPECT_EQ(popUp().text(Field::Start), "2/1/2013");
  EXPECT_EQ(popUp().text(Field::End), "2/14/2013");

  settings_->getTimeFrame()->setEndDate(CMRXDate(0, 14, 2013));  // an end date without a month
  const CalenderPopUpModel model = popUp(CMRXDate(3, 10, 2013));
  EXPECT_EQ(model.text(Field::Start), "3/10/2013");
  EXPECT_EQ(model.text(Field::End), "3/10/2013");
  EXPECT_TRUE(model.isValidate());
  EXPECT_FALSE(model.alertShown());
}

TEST_F(CalenderPopUpModelTest, TypedDatesAreTestedFromTheEighthCharacter) {
  CalenderPopUpModel model = popUp();
  model.controlTextDidBeginEditing(Field::Start);
  EXPECT_TRUE(model.isRed(Field::Start));  // red while being typed
  model.controlTextDidChange(Field::Start, "3/5/201");
  EXPECT_TRUE(model.isRed(Field::Start));
  EXPECT_EQ(model.theStartDate()->m_iday, 14);  // untested: the date is as it was
  model.controlTextDidChange(Field::Start, "3/5/2013");
  EXPECT_FALSE(model.isRed(Field::Start));
  model.controlTextDidEndEditing(Field::Start);
  EXPECT_EQ(model.theStartDate()->Compare(CMRXDate(3, 5, 2013)), 0);
  EXPECT_TRUE(model.updateDates());
}

TEST_F(CalenderPopUpModelTest, ImpossibleDatesAndBrokenRangesAreRefused) {
  struct Case {
    const char *start, *end;
    bool startRed, endRed;
    int message;  // 0: no message (an unreadable date)
  } cases[] = {
      {"2/30/2013", "3/14/2013", true, false, 0},
      {"2/29/2013", "3/14/2013", true, false, 0},
      {"3/1/2013", "13/1/2013", false, true, 0},
      {"1/5/1999", "3/14/2013", true, false, 0},
      {"3/10/2013", "3/5/2013", false, true, 1790},
      {"3/15/2013", "3/15/2013", true, false, 1510},   // start after today, told first
      {"3/14/2013", "3/15/2013", false, true, 1511},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " - " + c.end);
    CalenderPopUpModel model = popUp();
    type(model, Field::Start, c.start);
    type(model, Field::End, c.end);
    EXPECT_FALSE(model.updateDates());
    EXPECT_FALSE(model.isValidate());
    EXPECT_EQ(model.isRed(Field::Start), c.startRed);
    EXPECT_EQ(model.isRed(Field::End), c.endRed);
    if (c.message) {
      EXPECT_TRUE(model.alertShown());
      EXPECT_EQ(model.alertMessageId(), c.message);
    }
  }
  // The valid edges: one day, ending today; a leap day.
  for (auto [start, end] : {std::pair{"3/1/2013", "3/1/2013"}, {"3/14/2013", "3/14/2013"}, {"2/29/2012", "3/1/2012"}}) {
    CalenderPopUpModel model = popUp();
    type(model, Field::Start, start);
    type(model, Field::End, end);
    EXPECT_TRUE(model.updateDates()) << start << " - " << end;
    EXPECT_FALSE(model.alertShown());
  }
}

TEST_F(CalenderPopUpModelTest, ANewRangeIsJudgedWholeNotAgainstTheOldEnd) {
  setReports(*settings_, {makeDaily(CMRXDate(2, 1, 2013), CMRXDate(2, 5, 2013))});
  CalenderPopUpModel model = popUp();
  // Typing the start first puts it after the old end for a moment.
  model.controlTextDidBeginEditing(Field::Start);
  model.controlTextDidChange(Field::Start, "3/1/2013");
  EXPECT_TRUE(model.alertShown());
  EXPECT_EQ(model.alertMessageId(), 1790);
  type(model, Field::End, "3/14/2013");
  EXPECT_TRUE(model.updateDates());  // the first Done takes the new range
  EXPECT_EQ(model.theStartDate()->Compare(CMRXDate(3, 1, 2013)), 0);
  EXPECT_EQ(model.theEndDate()->Compare(CMRXDate(3, 14, 2013)), 0);
}

TEST_F(CalenderPopUpModelTest, TheCalendarShowsTheTypedDateOrTodayAndWritesWhatIsPicked) {
  CalenderPopUpModel model = popUp();
  model.controlTextDidChange(Field::Start, "3/2/2013");
  EXPECT_EQ(model.SelectCalenderOne().Compare(CMRXDate(3, 2, 2013)), 0);
  EXPECT_EQ(model.calendarShown(), CalenderPopUpModel::Calendar::Start);
  model.datePickerActionOne(CMRXDate(3, 1, 2013));
  EXPECT_EQ(model.text(Field::Start), "3/1/2013");
  EXPECT_EQ(model.calendarShown(), CalenderPopUpModel::Calendar::None);

  model.controlTextDidChange(Field::End, "nonsense");
  EXPECT_EQ(model.SelectCalenderTwo().Compare(CMRXDate(3, 14, 2013)), 0);  // today
  model.datePickerActionTwo(CMRXDate(2, 20, 2013));  // before the start
  EXPECT_EQ(model.text(Field::End), "2/20/2013");
  EXPECT_TRUE(model.alertShown());
  EXPECT_EQ(model.alertMessageId(), 1790);
  EXPECT_FALSE(model.isValidate());
  model.SelectCalenderTwo();
  model.datePickerActionTwo(CMRXDate(3, 14, 2013));
  EXPECT_FALSE(model.alertShown());
  EXPECT_TRUE(model.updateDates());

  // Day, month, year with dots: the picked date is written with "/" and reads back.
  GlobalVariableClass::sharedGlobalVariableClass().setDateFormatIndex("dd.MM.yy");
  CalenderPopUpModel dotted = popUp();
  dotted.SelectCalenderOne();
  dotted.datePickerActionOne(CMRXDate(3, 1, 2013));
  EXPECT_EQ(dotted.text(Field::Start), "01/03/2013");
  EXPECT_EQ(dotted.text(Field::End), "14/03/2013");
  EXPECT_TRUE(dotted.updateDates());
  EXPECT_EQ(dotted.theStartDate()->Compare(CMRXDate(3, 1, 2013)), 0);
}

TEST_F(CalenderPopUpModelTest, AZoneThirteenHoursEastOfUtcMovesNoDate) {
  vantrel::testing::ZoneScope zone("Etc/GMT-13");
  setWallClockForTesting(kMarch14Noon - 30 * 60);  // 11:30 UTC: 00:30 on 15 March there
  setReports(*settings_, {makeDaily(CMRXDate(3, 1, 2013), CMRXDate(3, 14, 2013))});
  // A formatter of moments puts noon UTC of 1 March on 2 March here; the popup works on days.
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  ASSERT_EQ(state.dateFormatterToString(1362139200), "3/2/2013");
  CalenderPopUpModel model = popUp(CMRXDate::today());
  EXPECT_EQ(model.text(Field::Start), "3/1/2013");
  EXPECT_EQ(model.text(Field::End), "3/14/2013");
  type(model, Field::End, "3/15/2013");  // today there
  EXPECT_TRUE(model.updateDates());
  type(model, Field::End, "3/16/2013");
  EXPECT_FALSE(model.updateDates());
  EXPECT_EQ(model.alertMessageId(), 1511);
}

}  // namespace
}  // namespace reportconfigtest
