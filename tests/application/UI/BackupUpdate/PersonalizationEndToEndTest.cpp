// The personalisation editor as a person uses it, against a real devhubd and a simulated meter:
// the meter's theme marked when the screen opens, a click on a tile choosing it, and what the
// meter holds after Save to meter (read back from the simulator).
#include <gtest/gtest.h>

#include <mutex>

#include "CustomThemeFiles.h"
#include "DeviceDataMutex.h"
#include "MeterScreensEndToEnd.h"
#include "PersonalizationView.h"

using namespace meter_screens_test;

namespace {

class PersonalizationEndToEnd : public MeterScreensEndToEnd {
 protected:
  void adjust(DosaltoMeterModel& meter) override {
    meter.activeTheme = 5;
    meter.customTheme.clear();
  }
  PersonalizationView& openPersonalization() {
    navigate(text(1102));
    EXPECT_TRUE(waitFor([] { return AppHarness::currentPiece<PersonalizationView>() != nullptr; }))
        << AppHarness::screenModelName();
    return *AppHarness::currentPiece<PersonalizationView>();
  }
  static std::vector<int> selectedThemes(PersonalizationView& view) {
    std::vector<int> selected;
    for (int theme = 0; theme < PersonalizationView::kTileCount; ++theme)
      if (view.tile(theme).reportSelected()) selected.push_back(theme);
    return selected;
  }
  static std::vector<int> sentCommands() {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    const stDeviceObject& priv = *state().readMeterData();
    return std::vector<int>(priv.nCommandNumberToBeSent, priv.nCommandNumberToBeSent + priv.nNumberOfCommands);
  }
};

TEST_F(PersonalizationEndToEnd, AStockPictureClickedReachesTheMeter) {
  PersonalizationView& view = openPersonalization();
  EXPECT_EQ(selectedThemes(view), std::vector<int>{5}) << "the meter's theme is marked";
  EXPECT_TRUE(CustomThemeFiles::existingBitmapPath().empty()) << "no picture on the meter, none made";
  EXPECT_FALSE(anyMissingText(AppHarness::labelTexts(app_.mainWindow().contentView())));
  AppHarness::writePNG(app_.mainWindow(), "1-opened");

  AppHarness::click(view.tile(12));
  AppHarness::click(view.tile(12));
  EXPECT_EQ(selectedThemes(view), std::vector<int>{12}) << "a click on the chosen tile keeps it";
  EXPECT_TRUE(state().dirty);
  // My Picture without a picture keeps the choice.
  AppHarness::click(view.tile(PersonalizationView::kMyPictureTheme));
  EXPECT_EQ(selectedThemes(view), std::vector<int>{12});
  AppHarness::writePNG(app_.mainWindow(), "2-chosen");
  saveAndWaitForConnected();
  EXPECT_EQ(sentCommands(), std::vector<int>{kMeterCmmdSetActiveTheme});
  EXPECT_EQ(meterModel().activeTheme, 12);
}

}  // namespace
