// The meter wizard's step bar: the current step's caption in bold green and its segment filled,
// the other captions black, "&&" in a caption shown as one "&", and a step outside the range
// highlighting nothing.
#include <gtest/gtest.h>

#include "AppConfig.h"
#include "AppHarness.h"
#include "CustomGuidedMeter.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "Window.h"

using vantrel::testing::AppHarness;

namespace {

bool isGreen(const kit::Color& c) { return c.green > 0.6 && c.red < 0.5 && c.blue < 0.1; }

class CustomGuidedMeterTest : public ::testing::Test {
 protected:
  void SetUp() override { app_.launch(); app_.skipSplash(); }
  void TearDown() override { CustomGuidedMeter::initializeStaticValue(0); }
  AppHarness app_;
};

TEST_F(CustomGuidedMeterTest, TheCurrentStepStandsOut) {
  const std::string secondCaption = AppConfig::sharedConfigFile().getValueOfKey(1306);
  ASSERT_NE(secondCaption.find("&&"), std::string::npos) << "the table's text carries the doubled sign";
  for (int step : {0, 1, 2, 3, -1}) {
    SCOPED_TRACE(step);
    CustomGuidedMeter::initializeStaticValue(step);
    kit::Window window(kit::Rect(0, 0, 800, 60), kit::Window::Titled);
    auto panel = std::make_shared<CustomGuidedMeter>(kit::Rect(10, 10, 778, 34));
    window.contentView().addSubview(panel);
    ASSERT_EQ(panel->captions().size(), 3u);
    EXPECT_EQ(panel->captions()[1]->stringValue().find("&&"), std::string::npos);
    EXPECT_NE(panel->captions()[1]->stringValue().find('&'), std::string::npos);
    for (int k = 0; k < 3; ++k) {
      const kit::Label& caption = *panel->captions()[k];
      EXPECT_EQ(isGreen(caption.textColor()), k == step) << k;
      EXPECT_NEAR(caption.frame().x, k * 778.0 / 3, 0.01);
    }
    const std::string png = AppHarness::writePNG(window, "step-" + std::to_string(step));
    // The middle of each segment's upper part (above the caption), in window coordinates.
    for (int k = 0; k < 3; ++k) {
      const kit::Point at = panel->convertToWindow({k * 778.0 / 3 + 130, 4});
      const kittest::Pixel p = AppHarness::pixelAt(window, at.x, at.y);
      const bool filled = p.near({217, 232, 178, 255}, 12);
      EXPECT_EQ(filled, k == step) << "segment " << k << ": " << p;
    }
    window.close();
  }
}

}  // namespace
