// The meter box: its clock and date texts, the rows it shows for each status, how the name and
// the ID take more lines and the box grows, and its clock following the UI copy once a minute.
#include <gtest/gtest.h>

#include <cstring>

#include "AppConfig.h"
#include "AppHarness.h"
#include "GlobalVariableClass.h"
#include "MeterControl.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;

namespace {

// Expected texts are looked up by id, so the checks compare against whatever the loaded text table
// holds and no translated wording is fixed here.
std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }

// The boxes read their values from the one shared stDeviceObject, which tests also change midway.
// SetUp therefore writes the name, ID, serial, clock and date again before each test.
class MeterControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.launch();
    app_.skipSplash();
    stDeviceObject& u = stDeviceObject::sharedDevObj();
    // 1 marks the meter as set up. With 0 the box shows kNotSetUp whatever status the caller asks
    // for.
    u.nFrstStrtUpSeq_$frststrt = 1;
    u.nHour_$time = 7;
    u.nMinutes_$time = 3;
    u.nMonth_$date = 3;
    u.nDate_$date = 5;
    u.nYear_$date = 13;
    std::strcpy(u.sz_FirstName_$ptname, "Maria");
    std::strcpy(u.sz_MiddleName_$ptname, "E");
    std::strcpy(u.sz_SecondName_$ptname, "Lindqvist");
    std::strcpy(u.sz_PatientID_$ptid, "PT-20451");
    std::strcpy(u.sz_SerialNumber, "DOS4812073365");
  }
  // Fields of the shared object that a test wants to see in the new box have to be changed before
  // this call.
  static std::shared_ptr<MeterControl> box(int status, kit::Rect rect = {400, 100, 250, 420}) {
    auto made = std::make_shared<MeterControl>();
    // The rectangle goes in first: createMeterBox takes no rectangle of its own, and the box's
    // final frame is worked out from this one.
    made->setMeterControlMainBoxRect(rect);
    made->createMeterBox(846, status);
    return made;
  }
  // A row can be absent in three ways: never created, not attached to a parent, or hidden.
  // Checking isHidden() alone would miss the first two.
  static bool shown(const kit::View* row) { return row != nullptr && row->superview() != nullptr && !row->isHidden(); }
  AppHarness app_;
};

// The static text functions work on plain values, so this test needs no box and no meter fields.
TEST(MeterControlTexts, ClockAndDateAsTheMeterShowsThem) {
  vantrel::testing::AppHarness app;
  struct Clock {
    int hour, minute;
    bool twelve;
    std::string shown;
  };
  const std::string am = " " + text(1837), pm = " " + text(1838);
  // On the 12-hour clock both 0 and 12 read as 12 and later hours lose twelve: 21:07 becomes 09:07
  // with the pm text. Hours keep two digits in both forms, and the 24-hour form has no suffix.
  const Clock clocks[] = {{0, 5, true, "12:05" + am},  {12, 0, true, "12:00" + pm}, {9, 5, true, "09:05" + am},
                          {21, 7, true, "09:07" + pm}, {13, 40, true, "01:40" + pm}, {7, 3, false, "07:03"},
                          {23, 59, false, "23:59"}};
  for (const Clock& c : clocks) EXPECT_EQ(MeterControl::clockText(c.hour, c.minute, c.twelve), c.shown) << c.hour << ":" << c.minute;
  EXPECT_EQ(MeterControl::dateText(3, 5, 13), text(1700) + " 5, 2013");
  // March is text 1700 and December 1709, nine months and nine ids apart. The year 5 must come out
  // as 2005, not 20 followed by a lone 5.
  EXPECT_EQ(MeterControl::dateText(12, 31, 5), text(1709) + " 31, 2005");
  // A month the meter should never hold indexes no month name.
  EXPECT_EQ(MeterControl::dateText(0, 1, 13), "0 1, 2013");
  EXPECT_EQ(MeterControl::dateText(13, 1, 13), "13 1, 2013");
  // A negative month needs its own case, because a check for zero and for months above 12 alone
  // would let it through. The number itself stands where the name would.
  EXPECT_EQ(MeterControl::dateText(-2, 1, 13), "-2 1, 2013");
  struct Lines {
    double width, piece;
    int lines;
  };
  // The width is divided by the line width and rounded up, with one line as the minimum: 155 / 155
  // gives 1, 156 / 155 gives 2 and 500 / 236, about 2.1, gives 3.
  for (const Lines& l : {Lines{0, 155, 1}, Lines{155, 155, 1}, Lines{156, 155, 2}, Lines{320, 155, 3}, Lines{500, 236, 3}}) {
    EXPECT_EQ(MeterControl::linesFor(l.width, l.piece), l.lines) << l.width;
  }
}

TEST_F(MeterControlTest, NormalBoxShowsNameIdClockDateModelSerialAndButton) {
  auto b = box(MeterControl::kNormal);
  EXPECT_EQ(b->shownStatus(), MeterControl::kNormal);
  EXPECT_EQ(b->meter_Status()->stringValue(), text(1171));
  EXPECT_EQ(b->label_PatientName()->stringValue(), "Maria E Lindqvist");
  EXPECT_EQ(b->label_PatientID()->stringValue(), text(1209) + "#: PT-20451");
  // SetUp leaves the clock type alone, so this expects the 24-hour form to be in effect after
  // launch.
  EXPECT_EQ(b->label_MeterTime()->stringValue(), text(1178) + ": 07:03");
  EXPECT_EQ(b->label_MeterDate()->stringValue(), text(1173) + ": " + text(1700) + " 5, 2013");
  EXPECT_EQ(b->label_MeterType()->stringValue(), text(1179) + " " + text(1106));
  EXPECT_EQ(b->label_Serial()->stringValue(), text(1262) + " DOS4812073365");
  for (const kit::View* row : {static_cast<kit::View*>(b->label_PatientName()), static_cast<kit::View*>(b->label_PatientID()),
                               static_cast<kit::View*>(b->label_MeterTime()), static_cast<kit::View*>(b->label_MeterDate()),
                               static_cast<kit::View*>(b->label_MeterType()), static_cast<kit::View*>(b->label_Serial()),
                               static_cast<kit::View*>(b->profile_Button())}) {
    EXPECT_TRUE(shown(row));
  }
  EXPECT_FALSE(shown(b->label_WelcomeMessage()));
  EXPECT_FALSE(shown(b->outOfSyncImageView()));
  EXPECT_EQ(b->profile_Button()->title(), text(1092));
  // The button grows by 8 points per byte of its title but never drops below 90: 11 bytes would
  // give 88 and so 90, while 12 give 96.
  EXPECT_EQ(b->profile_Button()->frame().width, std::max(90.0, 8.0 * text(1092).size()));
  EXPECT_EQ(b->pictureName(), "MeterPng.png");
  // A one-line name keeps the owner's height; only the width grows by 10.
  EXPECT_EQ(b->ConnectedMeter()->frame(), kit::Rect(400, 100, 260, 420));
  // The rows step down by ten points plus the ten-point measure.
  const double step = GlobalVariableClass::sharedGlobalVariableClass().tenPixelMeasure() + 10;
  // y grows upward, so each lower row has the smaller y.
  EXPECT_DOUBLE_EQ(b->label_MeterTime()->frame().y, b->label_PatientID()->frame().y - step);
  EXPECT_DOUBLE_EQ(b->label_MeterDate()->frame().y, b->label_MeterTime()->frame().y - step);
  EXPECT_DOUBLE_EQ(b->label_Serial()->frame().y, b->label_MeterType()->frame().y - step);
  int clicks = 0;
  b->setActionForprofile_Button([&] { ++clicks; });
  b->profile_Button()->performClick();
  EXPECT_EQ(clicks, 1);
}

TEST_F(MeterControlTest, StatusesAndANeverSetUpMeter) {
  auto outOfSync = box(MeterControl::kClockOutOfSync);
  EXPECT_EQ(outOfSync->meter_Status()->stringValue(), text(1279));
  EXPECT_TRUE(shown(outOfSync->outOfSyncImageView()));
  const kit::Rect sign = outOfSync->outOfSyncImageView()->frame();
  EXPECT_EQ(outOfSync->meter_Status()->frame().x, sign.maxX() + GlobalVariableClass::sharedGlobalVariableClass().tenPixelMeasure());
  EXPECT_EQ(outOfSync->meter_Status()->frame().width, 250);

  // Never set up: the welcome message, model and serial, no button, whatever was asked for.
  stDeviceObject::sharedDevObj().nFrstStrtUpSeq_$frststrt = 0;
  for (int asked : {MeterControl::kNormal, MeterControl::kClockOutOfSync}) {
    auto b = box(asked);
    EXPECT_EQ(b->shownStatus(), MeterControl::kNotSetUp);
    // The heading is the normal one even when the out-of-sync status was asked for.
    EXPECT_EQ(b->meter_Status()->stringValue(), text(1171));
    EXPECT_TRUE(shown(b->label_WelcomeMessage()));
    EXPECT_EQ(b->label_WelcomeMessage()->stringValue(), text(1305));
    EXPECT_TRUE(shown(b->label_MeterType()));
    EXPECT_TRUE(shown(b->label_Serial()));
    EXPECT_FALSE(shown(b->label_PatientName()));
    EXPECT_FALSE(shown(b->label_MeterTime()));
    EXPECT_FALSE(shown(b->profile_Button()));
    EXPECT_FALSE(shown(b->outOfSyncImageView()));
    const double step = GlobalVariableClass::sharedGlobalVariableClass().tenPixelMeasure() + 10;
    // The name, ID and clock rows leave no gap: model and serial follow directly under the welcome
    // message.
    EXPECT_DOUBLE_EQ(b->label_MeterType()->frame().y, b->label_WelcomeMessage()->frame().y - step);
    EXPECT_DOUBLE_EQ(b->label_Serial()->frame().y, b->label_MeterType()->frame().y - step);
  }
}

TEST_F(MeterControlTest, LongNamesAndIdsTakeMoreLinesAndTheBoxGrowsDownwards) {
  stDeviceObject& u = stDeviceObject::sharedDevObj();
  std::strcpy(u.sz_FirstName_$ptname, "Maximiliana-Theodora");
  std::strcpy(u.sz_MiddleName_$ptname, "Q");
  std::strcpy(u.sz_SecondName_$ptname, "Vandenberghe-Oosterhuizen");  // more than 155 points wide
  std::strcpy(u.sz_PatientID_$ptid, "0123456789012345678901234567890123456789012345678901234567890");
  auto b = box(MeterControl::kNormal);
  // Name lines are 20 points high, so the label's height gives the line count used for the
  // expected frame below.
  const int nameLines = static_cast<int>(b->label_PatientName()->frame().height / 20);
  EXPECT_GE(nameLines, 2);
  // Each extra line adds 22 points of height and takes 22 from y, so the top edge stays put. With
  // two lines y is 78 and the height 442, and the top is still at 520.
  EXPECT_EQ(b->ConnectedMeter()->frame(), kit::Rect(400, 100 - 22 * (nameLines - 1), 260, 420 + 22 * (nameLines - 1)));
  EXPECT_GE(b->label_PatientID()->frame().height, 30) << "an ID wider than 236 points takes more 15-point lines";
  EXPECT_EQ(static_cast<int>(b->label_PatientID()->frame().height) % 15, 0);
  // An empty ID still shows its label in one line.
  std::strcpy(u.sz_PatientID_$ptid, "");
  auto empty = box(MeterControl::kNormal);
  // An empty ID has no width but still gets the one-line minimum of 15 points.
  EXPECT_EQ(empty->label_PatientID()->frame().height, 15);
  EXPECT_EQ(empty->label_PatientID()->stringValue(), text(1209) + "#: ");
}

TEST_F(MeterControlTest, TheClockRowFollowsTheUiCopyOnceAMinuteUntilTheTimerStops) {
  auto b = box(MeterControl::kNormal);
  // Changing the minute does not touch the label by itself; the row catches up when the box's
  // timer fires.
  stDeviceObject::sharedDevObj().nMinutes_$time = 4;
  app_.advance(59000);
  EXPECT_EQ(b->label_MeterTime()->stringValue(), text(1178) + ": 07:03") << "not before the minute";
  // Together with the 59000 before it this makes 60000 milliseconds, exactly one timer period.
  app_.advance(1000);
  EXPECT_EQ(b->label_MeterTime()->stringValue(), text(1178) + ": 07:04");
  b->stopScreenTimers();
  EXPECT_EQ(b->timerMeter(), nullptr);
  stDeviceObject::sharedDevObj().nMinutes_$time = 5;
  app_.advance(60000);
  // A full minute has passed with the minute at 5, so an unchanged text shows that the timer
  // really stopped and was not merely forgotten by the box.
  EXPECT_EQ(b->label_MeterTime()->stringValue(), text(1178) + ": 07:04");
}

}  // namespace
