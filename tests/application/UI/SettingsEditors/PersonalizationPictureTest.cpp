// The personalisation screen built for a meter that holds a picture of its own, with something
// damaged or of the wrong kind standing where that picture is written: the picture is either
// kept or the person is told in an alert; the screen works on either way.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "AlertBox.h"
#include "AppConfig.h"
#include "AppHarness.h"
#include "Controller.h"
#include "CustomThemeBitmap.h"
#include "CustomThemeFiles.h"
#include "DamagedFileCases.h"
#include "DeviceDataMutex.h"
#include "GlobalVariableClass.h"
#include "MeterNavigationID.h"
#include "PersonalizationView.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;
namespace {

namespace fs = std::filesystem;

constexpr int kPersonalizationTag = 14;
constexpr int kMeterCategory = 1;
constexpr int kMeterTheme = 7;

std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }

// A regular file's bytes; "" for anything else.
std::string readAll(const std::string& path) {
  if (!fs::is_regular_file(fs::symlink_status(path))) return "";
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A white picture of the frame's size as the meter holds it.
std::string meterPicture() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 160, 165);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::string bitmap = CustomThemeBitmap::greyScale16(CustomThemeBitmap::bmp24(surface));
  cairo_surface_destroy(surface);
  return bitmap;
}

class PersonalizationPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.launch();
    app_.skipSplash();
    AppHarness::giveTheScreensAMeter();
    picture_ = meterPicture();
    ASSERT_EQ(picture_.size(), CustomThemeBitmap::kFileSize);
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    stDeviceObject& meter = *GlobalVariableClass::sharedGlobalVariableClass().readMeterData();
    std::copy(picture_.begin(), picture_.end(), meter.sz_CustomThemeData_$custthm);
    meter.nCustomThemeSize_$custthm = static_cast<int32_t>(picture_.size());
    meter.nActiveThemeNumber_$actthm = kMeterTheme;
  }

  PersonalizationView* openPersonalization() {
    GlobalVariableClass::sharedGlobalVariableClass().setBViewCanChange(true);
    GlobalVariableClass::sharedGlobalVariableClass().setIApplicationMode(0);
    MeterNavigationID::sharedManager().setActionTagID(kPersonalizationTag);
    Controller::sharedController().execute(kMeterCategory, kPersonalizationTag);
    AppHarness::runPending();
    return AppHarness::currentPiece<PersonalizationView>();
  }

  static bool onScreen(AlertBox& alert) {
    for (kit::Window* window : AppHarness::visibleWindows())
      if (window == alert.alertWindow()) return true;
    return false;
  }

  AppHarness app_;
  std::string picture_;
};

// Each damage left at either file or at the user's folder: the meter's picture is kept, or an
// alert says it is not (a folder standing at a file cannot be written over, and the folder must
// be a real folder); the meter's theme is still marked, and a tile still takes a click.
TEST_F(PersonalizationPictureTest, APictureThatCannotBeKeptIsToldAndTheScreenWorksOn) {
  std::string folder = CustomThemeFiles::folder();
  folder.pop_back();  // no final '/': the damage stands at the folder's own name
  struct Target {
    std::string path;
    bool isFolder;
  };
  const Target targets[] = {{CustomThemeFiles::bitmapPath(), false},
                            {CustomThemeFiles::previewPath(), false},
                            {folder, true}};
  for (const Target& target : targets) {
    for (const auto& c : vantrel_test::damagedFileCases()) {
      SCOPED_TRACE(target.path + ": " + c.name);
      fs::remove_all(folder);
      if (!target.isFolder) {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all);
      }
      if (!c.leave(target.path, picture_)) continue;  // root writes any file: nothing is unwritable to it
      const bool writable = target.isFolder ? c.kind == fs::file_type::directory : c.kind != fs::file_type::directory;
      PersonalizationView* view = openPersonalization();
      ASSERT_NE(view, nullptr) << AppHarness::screenModelName();
      AlertBox* alert = view->notKeptAlert();
      const bool kept = readAll(CustomThemeFiles::bitmapPath()) == picture_ &&
                        fs::is_regular_file(fs::symlink_status(CustomThemeFiles::previewPath()));
      EXPECT_EQ(kept, alert == nullptr) << "either kept or told";
      EXPECT_EQ(alert == nullptr, writable);
      EXPECT_TRUE(view->tile(kMeterTheme).reportSelected()) << "the meter's theme is marked";
      if (alert != nullptr) {
        EXPECT_TRUE(onScreen(*alert));
        EXPECT_TRUE(alert->isOpen());
        EXPECT_EQ(alert->alertMessageLabel()->stringValue(), text(PersonalizationView::kNotKeptText));
        EXPECT_NE(alert->customMessageLabel()->stringValue().find(CustomThemeFiles::folder()), std::string::npos);
        AppHarness::writePNG(*alert->alertWindow(), "picture-not-kept");
        ASSERT_TRUE(AppHarness::click(*alert->firstButton()));
        EXPECT_TRUE(AppHarness::waitUntil([&] { return !alert->isOpen(); }));
      }
      ASSERT_TRUE(AppHarness::click(view->tile(3)));
      EXPECT_TRUE(view->tile(3).reportSelected()) << "a tile takes a click";
    }
  }
  fs::remove_all(folder);
}

}  // namespace
