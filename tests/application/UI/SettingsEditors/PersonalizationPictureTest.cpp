// The personalisation screen built for a meter that holds a picture of its own, and the crop
// window's Set Picture, with something damaged or of the wrong kind standing where the picture is
// written: the picture is either kept or the person is told in an alert; the screen, and the crop
// window with its picture, work on either way.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "AlertBox.h"
#include "AppBundle.h"
#include "AppConfig.h"
#include "Application.h"
#include "AppHarness.h"
#include "Controller.h"
#include "CropWindowDriver.h"
#include "CustomThemeBitmap.h"
#include "CustomThemeFiles.h"
#include "DamagedFileCases.h"
#include "DeviceDataMutex.h"
#include "GlobalVariableClass.h"
#include "HeadlessBackend.h"
#include "MeterNavigationID.h"
#include "PersonalizationView.h"
#include "PictureNotKeptAlert.h"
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
  PersonalizationPictureTest() = default;
  explicit PersonalizationPictureTest(AppHarness::Options options) : app_(options), virtualClock_(options.virtualClock) {}

  void SetUp() override {
    app_.launch();
    if (virtualClock_) {
      app_.skipSplash();
    } else {
      ASSERT_TRUE(AppHarness::waitUntil([this] { return app_.splashWindow() == nullptr; }, 60000)) << "the splash stays";
    }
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

  // The meter holds no picture of its own: building the screen writes nothing.
  static void forgetMeterPicture() {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    stDeviceObject& meter = *GlobalVariableClass::sharedGlobalVariableClass().readMeterData();
    std::fill(meter.sz_CustomThemeData_$custthm, meter.sz_CustomThemeData_$custthm + 4, '\0');
    meter.nCustomThemeSize_$custthm = 0;
    meter.nActiveThemeNumber_$actthm = 3;
  }

  // Something damaged or of the wrong kind at hs17.bmp, hs18.png or the user's folder, each in
  // turn; `check` gets the case's name and whether the files can be written there.
  void forEachDamage(const std::function<void(const std::string& name, bool writable)>& check) {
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
        const std::string name = target.path + ": " + c.name;
        SCOPED_TRACE(name);
        fs::remove_all(folder);
        if (!target.isFolder) {
          fs::create_directories(folder);
          fs::permissions(folder, fs::perms::owner_all);
        }
        if (!c.leave(target.path, picture_)) continue;  // root writes any file: nothing is unwritable to it
        // A folder standing at a file cannot be written over, and the folder must be a real folder.
        check(name, target.isFolder ? c.kind == fs::file_type::directory : c.kind != fs::file_type::directory);
      }
    }
    fs::remove_all(folder);
  }

  static bool bothFilesKept() {
    return fs::is_regular_file(fs::symlink_status(CustomThemeFiles::bitmapPath())) &&
           fs::is_regular_file(fs::symlink_status(CustomThemeFiles::previewPath()));
  }

  static bool onScreen(AlertBox& alert) {
    for (kit::Window* window : AppHarness::visibleWindows())
      if (window == alert.alertWindow()) return true;
    return false;
  }

  AppHarness app_;
  const bool virtualClock_ = true;
  std::string picture_;
};

// The crop window runs a modal loop, which the test works through a script on timers: the
// application's timers run on the real clock here.
class SetPictureTest : public PersonalizationPictureTest {
 protected:
  SetPictureTest() : PersonalizationPictureTest(AppHarness::Options{.virtualClock = false}) {}
};

// Each damage left at either file or at the user's folder: the meter's picture is kept, or an
// alert says it is not (a folder standing at a file cannot be written over, and the folder must
// be a real folder); the meter's theme is still marked, and a tile still takes a click.
TEST_F(PersonalizationPictureTest, APictureThatCannotBeKeptIsToldAndTheScreenWorksOn) {
  forEachDamage([&](const std::string&, bool writable) {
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
  });
}

// Set Picture in the crop window with each damage at either file or at the user's folder: the
// picture is kept and the window ends with it on the My Picture tile, or an alert says it is not
// kept (with the folder to check) and the window stays with its picture, for another try or Cancel.
TEST_F(SetPictureTest, APictureThatCannotBeKeptIsToldAndTheWindowStaysWithIt) {
  forgetMeterPicture();
  const std::string photo = app_.root().path() + "/photo.jpg";
  fs::copy_file(AppBundle::resourcePath() + "/image/hs1.JPG", photo, fs::copy_options::overwrite_existing);
  auto& backend = dynamic_cast<kit::HeadlessBackend&>(kit::Application::shared().backend());
  backend.setPanelHandler([&photo](const kit::FilePanelRequest&) {
    kit::FilePanelResult chosen;
    chosen.ok = true;
    chosen.paths = {photo};
    return chosen;
  });
  forEachDamage([&](const std::string& name, bool writable) {
    PersonalizationView* view = openPersonalization();
    ASSERT_NE(view, nullptr) << AppHarness::screenModelName();
    ASSERT_EQ(view->notKeptAlert(), nullptr) << "the screen wrote nothing";
    struct {
      bool ended = false, told = false, onScreen = false, closedByItsButton = false, setPictureAfter = false;
      std::string message, detail;
    } seen;
    vantrel_test::CropWindowDriver driver(
        [view] { return view->cropViewController(); },
        {{"chose", nullptr, [](CropViewController& crop) { AppHarness::click(crop.chooseButton()); }},
         {"set", [](CropViewController& crop) { return crop.setPictureButton().isEnabled(); },
          [&](CropViewController& crop) {
            AppHarness::click(crop.setPictureButton());
            seen.ended = !crop.isOpen();
            AlertBox* alert = crop.pictureNotKeptAlert();
            if (alert == nullptr) return;
            seen.told = alert->isOpen();
            seen.onScreen = onScreen(*alert);
            seen.message = alert->alertMessageLabel()->stringValue();
            seen.detail = alert->customMessageLabel()->stringValue();
            AppHarness::writePNG(*alert->alertWindow(), "set-picture-not-kept");
            AppHarness::click(*alert->firstButton());
            seen.closedByItsButton = !alert->isOpen();
            seen.setPictureAfter = crop.isOpen() && crop.setPictureButton().isEnabled() && crop.cropView().hasImage();
            AppHarness::click(crop.cancelButton());
          }}});
    view->iconMyPictureEditClicked();  // the tile's edit control: opens the window whatever is there
    ASSERT_EQ(driver.done(), (std::vector<std::string>{"chose", "set"})) << name;
    EXPECT_FALSE(view->cropViewController()->isOpen());
    EXPECT_EQ(bothFilesKept(), writable);
    EXPECT_EQ(seen.ended, writable) << "the window ends only with the picture kept";
    EXPECT_EQ(seen.told, !writable) << "either kept or told";
    EXPECT_EQ(!view->tile(PersonalizationView::kMyPictureTheme).bDrawTextOnly(), writable) << "the tile shows the picture set";
    if (writable) return;
    EXPECT_TRUE(seen.onScreen);
    EXPECT_EQ(seen.message, text(PictureNotKeptAlert::kSetPictureText));
    EXPECT_NE(seen.detail.find(CustomThemeFiles::folder()), std::string::npos) << seen.detail;
    EXPECT_TRUE(seen.closedByItsButton);
    EXPECT_TRUE(seen.setPictureAfter) << "the window and its picture stay for another try";
    EXPECT_TRUE(view->tile(3).reportSelected()) << "Cancel gives the choice back to the tile chosen before";
  });
}

}  // namespace
