// The notes box: observations wrapped into the box, found again only when the user asked for
// reports, ruled lines down the page, and the blank form of the meter-settings page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CReportSettingVO.h"
#include "CairoProbe.h"
#include "GlobalVariableClass.h"
#include "Notes.h"
#include "ReportPageTestSupport.h"
#include "ReportTestSupport.h"
#include "Utf8Text.h"

namespace {

using reporttest::DeviceBuilder;
using vantrel_test::PictureProbe;

TEST(NotesWrap, LinesBreakAtTheLastBlankOrAtTheWidth) {
  const std::string forty = "Readings were above your target in most ";  // 40 characters
  ASSERT_EQ(forty.size(), 40u);
  EXPECT_EQ(Notes::wrap(forty, 40), std::vector<std::string>{forty});
  // 41 characters: cut at the last blank within the first 40; the rest begins with that blank.
  const std::string fortyOne = "Readings were above your target in mostly";
  EXPECT_EQ(Notes::wrap(fortyOne, 40), (std::vector<std::string>{"Readings were above your target in", " mostly"}));
  // On screen 42 characters fit.
  EXPECT_EQ(Notes::wrap(fortyOne, 42).size(), 1u);
  // No blank to break at: cut at the width, and the loop ends.
  const std::string word(60, 'x');
  EXPECT_EQ(Notes::wrap(word, 40), (std::vector<std::string>{std::string(40, 'x'), std::string(20, 'x')}));
  // A continuation whose only blank is its first character is cut at the width too.
  const std::string spaced = std::string(30, 'a') + " " + std::string(60, 'b');
  const auto lines = Notes::wrap(spaced, 40);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(30, 'a'));
  EXPECT_EQ(lines[1], " " + std::string(39, 'b'));
  EXPECT_EQ(lines[2], std::string(21, 'b'));
  // Characters, not bytes: 40 Greek letters fit one line.
  std::string greek;
  for (int i = 0; i < 40; ++i) greek += "ω";
  EXPECT_EQ(Notes::wrap(greek, 40).size(), 1u);
  for (const std::string& line : Notes::wrap(greek + " " + greek, 40)) EXPECT_TRUE(utf8text::isValid(line));
}

class NotesBox : public ::testing::Test {
 protected:
  void SetUp() override {
    vantrel_test::useBuiltReportBundle();
    vantrel_test::setReportToday(reporttest::kTodayYear, reporttest::kTodayMonth, reporttest::kTodayDay);
    CReportSettingVO::Instance().getGlucoseTargets()->setCustomRange(70, 180);
    CReportSettingVO::Instance().getGlucoseTargets()->setHypoThreshold(70);
    CReportSettingVO::Instance().getGlucoseTargets()->setTargetRangeType(0);
  }
  // Draws a notes box at (600, 10.5) on a 843 x 597 picture (half a point down, so that the
  // thin rules fall on whole pixels).
  void draw(Notes& notes, PictureProbe& probe, int type = 6110) {
    x_ = 600;
    y_ = 10.5;
    notes.setViewRect(0, 0, 843, 597);
    notes.setReportType(type);
    notes.setStartDate(reporttest::reportDate(-13));
    notes.setEndDate(reporttest::reportDate(0));
    notes.setx(&x_);
    notes.sety(&y_);
    notes.setbw(false);
    notes.sPDF(true);
    notes.render(probe.cr());
  }
  double x_ = 0, y_ = 0;
};

TEST_F(NotesBox, ObservationsAreFoundAgainOnlyWhenReportsWereAskedFor) {
  DeviceBuilder builder;
  for (int day = -13; day <= 0; ++day) builder.glucose(reporttest::dayFromToday(day), 12, 0, 250);
  Notes notes;
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  state.setIsViewClicked(true);
  PictureProbe first(843, 597);
  draw(notes, first);
  const std::vector<std::string> found = notes.observations();
  ASSERT_FALSE(found.empty());
  EXPECT_FALSE(state.isViewClicked());

  // New data, but nobody asked for reports: the same observations are drawn again.
  DeviceBuilder other;
  PictureProbe second(843, 597);
  draw(notes, second);
  EXPECT_EQ(notes.observations(), found);

  state.setIsViewClicked(true);
  PictureProbe third(843, 597);
  draw(notes, third);
  EXPECT_NE(notes.observations(), found);
}

TEST_F(NotesBox, WithoutObservationsTheRulesRunDownThePageInTheHeadingColour) {
  // A box that has found nothing yet (the rule engine always adds its closing advice).
  Notes notes;
  GlobalVariableClass::sharedGlobalVariableClass().setIsViewClicked(false);
  PictureProbe probe(843, 597);
  draw(notes, probe);
  EXPECT_TRUE(notes.observations().empty());
  // The heading 35 below the box's top, the first rule 24 below it, one every 23 points while
  // above 597 - 46; each rule 4 below its line and 220 long.
  const long blue = 0x2178c2;  // (0.129, 0.471, 0.761)
  double line = 10.5 + 35 + 24;
  int rules = 0;
  while (line < 597 - 46) {
    EXPECT_GT(probe.count(blue, 600, static_cast<int>(line + 4) - 1, 220, 3), 150) << line;
    line += 23;
    ++rules;
  }
  EXPECT_EQ(rules, 21);
  EXPECT_EQ(probe.count(blue, 600, static_cast<int>(line + 4) - 1, 220, 3), 0);
  EXPECT_NEAR(y_, line, 1e-9);
}

TEST_F(NotesBox, TheMeterSettingsFormHasEightBlankEntriesThenRulesToTheBottom) {
  Notes notes;
  PictureProbe probe(843, 597);
  draw(notes, probe, 6115);
  // Heading at (605, 10.5) without moving first; entries 30 apart, ruled in black, 295 long
  // (the picture ends at 843).
  double line = 10.5 + 24 + 17 - 5;
  for (int entry = 0; entry < 8; ++entry) {
    EXPECT_GT(probe.count(0x000000, 600, static_cast<int>(line + 4) - 1, 295, 3), 200) << entry;
    line += 30;
  }
  EXPECT_EQ(probe.count(0x2178c2, 600, 40, 295, 557), 0);
  EXPECT_GE(y_, 597);
}

}  // namespace
