// The personalisation screen built for a meter that holds a picture of its own, and the crop
// window's Set Picture, with something damaged or of the wrong kind standing where the picture is
// written, a folder that cannot be written or a disk without room: the picture is either kept or
// the person is told why in an alert, and both picture files stay as they were; the screen, and
// the crop window with its picture, work on either way.
#include <gtest/gtest.h>

#include <cairo.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "AlertBox.h"
#include "AppBundle.h"
#include "AppConfig.h"
#include "Application.h"
#include "AccessibleName.h"
#include "AppHarness.h"
#include "Controller.h"
#include "CropWindowDriver.h"
#include "CustomThemeBitmap.h"
#include "CustomThemeFiles.h"
#include "DamagedFileCases.h"
#include "DeviceDataMutex.h"
#include "GlobalVariableClass.h"
#include "HeadlessBackend.h"
#include "JpegEncoder.h"
#include "LocalizedFormat.h"
#include "MeterNavigationID.h"
#include "PersonalizationView.h"
#include "PictureNotKeptAlert.h"
#include "VantrelPath.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;
namespace {

namespace fs = std::filesystem;
using Outcome = CustomThemeFiles::Written::Outcome;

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

// What stands at `path`: its kind, and a regular file's size and a hash of its bytes.
std::string entryAt(const std::string& path) {
  const fs::file_type type = fs::symlink_status(path).type();
  const std::string bytes = readAll(path);
  return "kind " + std::to_string(static_cast<int>(type)) + ", " + std::to_string(bytes.size()) + " bytes #" +
         std::to_string(std::hash<std::string>{}(bytes));
}

// The user's folder as it stands: the entry at its own name, and each entry in it.
std::map<std::string, std::string> pictureFolder() {
  std::string folder = CustomThemeFiles::folder();
  folder.pop_back();
  std::map<std::string, std::string> entries = {{folder, entryAt(folder)}};
  std::error_code error;
  if (fs::is_directory(fs::symlink_status(folder)))
    for (const auto& entry : fs::directory_iterator(folder, error)) entries[entry.path().string()] = entryAt(entry.path().string());
  return entries;
}

// Files a write left under temporary names in the user's folder.
std::vector<std::string> leftovers() {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(CustomThemeFiles::folder(), error))
    if (vantrel::isAtomicWriteLeftover(entry.path().filename().string(), nullptr)) found.push_back(entry.path().string());
  return found;
}

// A surface of `width` x `height` in uniform grey `level` (0-1), or, with `noise`, each pixel
// a grey at random (a fixed sequence): a picture whose preview is larger than its bitmap.
cairo_surface_t* paintedSurface(int width, int height, double level, bool noise = false) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, level, level, level);
  cairo_paint(cr);
  cairo_destroy(cr);
  if (noise) {
    cairo_surface_flush(surface);
    std::mt19937 random(18);
    unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(data + y * cairo_image_surface_get_stride(surface));
      for (int x = 0; x < width; ++x) row[x] = (random() & 0xFFu) * 0x010101u;
    }
    cairo_surface_mark_dirty(surface);
  }
  return surface;
}

// A picture of the frame's size as the meter holds it: uniform grey `level` (0-1), or noise.
std::string meterPicture(double level = 1, bool noise = false) {
  cairo_surface_t* surface = paintedSurface(160, 165, level, noise);
  std::string bitmap = CustomThemeBitmap::greyScale16(CustomThemeBitmap::bmp24(surface));
  cairo_surface_destroy(surface);
  return bitmap;
}

// Locks `path` against any change, its removal and a rename onto it (the file system's
// immutable flag), or unlocks it; false where the file system or this user cannot.
bool lockFile(const std::string& path, bool locked) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = locked ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return done;
}

// Runs `write` with files limited to `bytes`, as a full disk stops them.
void withRoomFor(rlim_t bytes, const std::function<void()>& write) {
  rlimit before {};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  small.rlim_cur = bytes;
  // Beyond the limit a write fails with EFBIG where the signal is ignored.
  auto* const handler = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  write();
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, handler);
}

// Runs `write` with files limited to 1,024 bytes.
void withoutRoom(const std::function<void()>& write) { withRoomFor(1024, write); }

// Runs `write` with files limited to the bitmap's size: the bitmap can be staged, a larger
// preview cannot.
void roomForTheBitmapOnly(const std::function<void()>& write) { withRoomFor(CustomThemeBitmap::kFileSize, write); }

// A case of what stands in the user's folder when the picture is written, and what the person
// is then told: `told` selects the alert's detail (null: the files are written), filled with
// `path`.
struct PictureCase {
  std::string name;
  int PictureNotKeptAlert::Texts::* told = nullptr;
  std::string path;
  // Runs the step that writes the files under the case's conditions.
  std::function<void(const std::function<void()>&)> during = [](const std::function<void()>& write) { write(); };

  bool writable() const { return told == nullptr; }
  // The name of the case's picture of its alert.
  std::string picture(const std::string& alert) const {
    std::string file = alert + "-" + name;
    for (char& c : file)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
    return file;
  }
  std::string detail(const PictureNotKeptAlert::Texts& texts) const { return localizedFormat(text(texts.*told), {path}); }
};

class PersonalizationPictureTest : public ::testing::Test {
 protected:
  PersonalizationPictureTest() = default;
  explicit PersonalizationPictureTest(AppHarness::Options options) : app_(options) {}

  void SetUp() override {
    app_.launch();
    // The screen opened by a case is not replaced under it by the meter watch's start.
    ASSERT_TRUE(app_.waitUntilStartedWithoutMeter()) << "the splash stays or the meter watch does not settle";
    AppHarness::giveTheScreensAMeter();
    picture_ = meterPicture(1, true);
    ASSERT_EQ(picture_.size(), CustomThemeBitmap::kFileSize);
    ASSERT_GT(CustomThemeBitmap::pngPreview(picture_).size(), CustomThemeBitmap::kFileSize) << "a preview larger than its bitmap";
    setMeterPicture(picture_);
  }

  static void setMeterPicture(const std::string& picture) {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    stDeviceObject& meter = *GlobalVariableClass::sharedGlobalVariableClass().readMeterData();
    std::copy(picture.begin(), picture.end(), meter.sz_CustomThemeData_$custthm);
    meter.nCustomThemeSize_$custthm = static_cast<int32_t>(picture.size());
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

  static std::string folderPath() {
    std::string folder = CustomThemeFiles::folder();
    folder.pop_back();  // no final '/': the damage stands at the folder's own name
    return folder;
  }

  // The user's folder 0700 with a picture set before in both files.
  void keepEarlierPicture() {
    fs::create_directories(folderPath());
    fs::permissions(folderPath(), fs::perms::owner_all);
    ASSERT_TRUE(vantrel_test::writeBytes(CustomThemeFiles::bitmapPath(), earlier_));
    ASSERT_TRUE(vantrel_test::writeBytes(CustomThemeFiles::previewPath(), CustomThemeBitmap::pngPreview(earlier_)));
  }

  // Takes away what a case left, whatever it made unwritable.
  void clear() {
    const std::string parent = fs::path(folderPath()).parent_path().string();
    for (const std::string& file : {CustomThemeFiles::bitmapPath(), CustomThemeFiles::previewPath()}) lockFile(file, false);
    std::error_code ignored;
    if (fs::is_directory(fs::symlink_status(parent))) fs::permissions(parent, fs::perms::owner_all, ignored);
    if (fs::is_directory(fs::symlink_status(folderPath()))) fs::permissions(folderPath(), fs::perms::owner_all, ignored);
    fs::remove_all(parent);
  }

  // Each case in turn, from a picture set before: something damaged or of the wrong kind at
  // hs17.bmp, hs18.png or the user's folder, then what stops the files being written otherwise.
  // `check` gets the case; it runs the step that writes the files through the case's `during`.
  void forEachDamage(const std::function<void(const PictureCase&)>& check) {
    struct Target {
      std::string path;
      bool isFolder;
    };
    const Target targets[] = {{CustomThemeFiles::bitmapPath(), false},
                              {CustomThemeFiles::previewPath(), false},
                              {folderPath(), true}};
    for (const Target& target : targets) {
      for (const auto& c : vantrel_test::damagedFileCases()) {
        // A folder standing at a file cannot be written over, and the folder must be a real folder.
        const bool inTheWay = target.isFolder != (c.kind == fs::file_type::directory);
        const PictureCase damage{fs::path(target.path).filename().string() + ": " + c.name, inTheWay ? &PictureNotKeptAlert::Texts::inTheWay : nullptr,
                                 inTheWay ? target.path : ""};
        clear();
        if (target.isFolder) {
          fs::create_directories(fs::path(target.path).parent_path());
        } else {
          keepEarlierPicture();
          fs::remove(target.path);
        }
        if (!c.leave(target.path, picture_)) continue;  // root writes any file: nothing is unwritable to it
        runCase(damage, check);
      }
    }
    const std::string parent = fs::path(folderPath()).parent_path().string();
    const std::string bitmap = CustomThemeFiles::bitmapPath(), preview = CustomThemeFiles::previewPath();
    const PictureCase others[] = {
        {"a folder on the way is a file", &PictureNotKeptAlert::Texts::inTheWay, parent},
        {"the folder cannot be written", &PictureNotKeptAlert::Texts::folderNotWritable, folderPath()},
        {"the folder is missing and the one it goes in cannot be written", &PictureNotKeptAlert::Texts::folderNotWritable,
         parent},
        {"no room on the disk", &PictureNotKeptAlert::Texts::noRoom, "", withoutRoom},
        {"no room for the preview", &PictureNotKeptAlert::Texts::noRoom, "", roomForTheBitmapOnly},
        {"hs17.bmp is locked", &PictureNotKeptAlert::Texts::fileNotReplaceable, bitmap},
        {"hs18.png is locked", &PictureNotKeptAlert::Texts::fileNotReplaceable, preview},
        {"hs18.png is locked and there was no picture before", &PictureNotKeptAlert::Texts::fileNotReplaceable, preview},
        {"hs18.png is a folder and there was no picture before", &PictureNotKeptAlert::Texts::inTheWay, preview},
    };
    // The locks need root where the file system has them; each that cannot be left is said.
    const std::function<bool()> leave[] = {
        [&] { return fs::remove_all(parent) > 0 && vantrel_test::writeBytes(parent, "not a folder"); },
        [&] { return geteuid() != 0 && chmod(folderPath().c_str(), 0500) == 0; },
        [&] { return geteuid() != 0 && fs::remove_all(folderPath()) > 0 && chmod(parent.c_str(), 0500) == 0; },
        [] { return true; },
        [] { return true; },
        [&] { return lockFile(bitmap, true); },
        [&] { return lockFile(preview, true); },
        [&] { return fs::remove(bitmap) && lockFile(preview, true); },
        [&] { return fs::remove(bitmap) && fs::remove(preview) && fs::create_directory(preview); },
    };
    for (size_t i = 0; i < std::size(others); ++i) {
      clear();
      keepEarlierPicture();
      if (leave[i]()) {
        runCase(others[i], check);
      } else {
        std::cout << "[ not left ] " << others[i].name << ": not for this user or file system\n";  // root writes any folder
      }
    }
    clear();
  }

  // One case: what `check` does leaves the folder as it was when the files cannot be written,
  // and no temporary file either way.
  static void runCase(const PictureCase& damage, const std::function<void(const PictureCase&)>& check) {
    SCOPED_TRACE(damage.name);
    const auto before = pictureFolder();
    check(damage);
    if (!damage.writable()) {
      EXPECT_EQ(pictureFolder(), before) << "the files and what stands there are as they were";
    }
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
  }

  static bool onScreen(AlertBox& alert) {
    for (kit::Window* window : AppHarness::visibleWindows())
      if (window == alert.alertWindow()) return true;
    return false;
  }

  AppHarness app_;
  std::string picture_;
  // The picture set before each case (black, where the meter's is white).
  const std::string earlier_ = meterPicture(0);
};

// The crop window runs a modal loop, which the test works through a script on timers: the
// application's timers run on the real clock here.
class SetPictureTest : public PersonalizationPictureTest {
 protected:
  SetPictureTest() : PersonalizationPictureTest(AppHarness::Options{.virtualClock = false}) {}

  // The open panel answers with a photo of noise (greys at random), whose preview is larger than
  // its bitmap.
  void choosePhoto() {
    photo_ = app_.root().path() + "/photo.jpg";
    std::mt19937 random(18);
    vantrel_test::JpegEncoder::Settings settings;
    settings.quality = 100;
    settings.fullChroma = true;
    const std::string jpeg = vantrel_test::JpegEncoder::encode(400, 400, settings, [&](int, unsigned char* row) {
      for (int x = 0; x < 400; ++x) std::fill_n(row + 3 * x, 3, static_cast<unsigned char>(random()));
    });
    ASSERT_TRUE(vantrel_test::writeBytes(photo_, jpeg));
    auto& backend = dynamic_cast<kit::HeadlessBackend&>(kit::Application::shared().backend());
    backend.setPanelHandler([this](const kit::FilePanelRequest&) {
      kit::FilePanelResult chosen;
      chosen.ok = true;
      chosen.paths = {photo_};
      return chosen;
    });
  }

  // The crop window's script: the photo chosen, then, once Set Picture is on, `set`.
  static std::vector<vantrel_test::CropWindowDriver::Step> choseThenSet(std::function<void(CropViewController&)> set) {
    return {{"chose", nullptr, [](CropViewController& crop) { AppHarness::click(crop.chooseButton()); }},
            {"set", [](CropViewController& crop) { return crop.setPictureButton().isEnabled(); }, std::move(set)}};
  }

  std::string photo_;
};

// Each damage left at either file or at the user's folder, and each other stop: the meter's
// picture is kept with its preview, or an alert says why it is not and both files stay as they
// were; the meter's theme is still marked, and a tile still takes a click.
TEST_F(PersonalizationPictureTest, APictureThatCannotBeKeptIsToldWhyAndTheScreenWorksOn) {
  forEachDamage([&](const PictureCase& damage) {
    PersonalizationView* view = nullptr;
    damage.during([&] { view = openPersonalization(); });
    ASSERT_NE(view, nullptr) << AppHarness::screenModelName();
    AlertBox* alert = view->notKeptAlert();
    EXPECT_EQ(alert == nullptr, damage.writable()) << "either kept or told";
    EXPECT_TRUE(view->tile(kMeterTheme).reportSelected()) << "the meter's theme is marked";
    if (alert == nullptr) {
      EXPECT_TRUE(readAll(CustomThemeFiles::bitmapPath()) == picture_) << "the meter's picture was not kept";
      EXPECT_TRUE(readAll(CustomThemeFiles::previewPath()) == CustomThemeBitmap::pngPreview(picture_)) << "nor its preview";
    } else {
      EXPECT_TRUE(onScreen(*alert));
      EXPECT_TRUE(alert->isOpen());
      EXPECT_EQ(alert->alertMessageLabel()->stringValue(), text(PictureNotKeptAlert::kMeterPicture.title));
      EXPECT_EQ(alert->customMessageLabel()->stringValue(), damage.detail(PictureNotKeptAlert::kMeterPicture));
      AppHarness::writePNG(*alert->alertWindow(), damage.picture("picture-not-kept"));
      ASSERT_TRUE(AppHarness::click(*alert->firstButton()));
      EXPECT_TRUE(AppHarness::waitUntil([&] { return !alert->isOpen(); }));
    }
    ASSERT_TRUE(AppHarness::click(view->tile(3)));
    EXPECT_TRUE(view->tile(3).reportSelected()) << "a tile takes a click";
  });
}

// A picture on the meter that is no bitmap this computer reads (its first bytes "BM", the rest
// not): the alert says so, and the files of the picture set before stay as they were.
TEST_F(PersonalizationPictureTest, AMeterPictureThisComputerCannotReadIsToldSo) {
  std::string unreadable = picture_;
  std::fill(unreadable.begin() + 2, unreadable.begin() + 60, '\xEE');
  setMeterPicture(unreadable);
  keepEarlierPicture();
  const auto before = pictureFolder();
  PersonalizationView* view = openPersonalization();
  ASSERT_NE(view, nullptr) << AppHarness::screenModelName();
  AlertBox* alert = view->notKeptAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->alertMessageLabel()->stringValue(), text(PictureNotKeptAlert::kMeterPicture.title));
  EXPECT_EQ(alert->customMessageLabel()->stringValue(), text(PictureNotKeptAlert::kMeterPicture.notAPicture));
  EXPECT_EQ(pictureFolder(), before);
}

// Set Picture in the crop window with each damage at either file or at the user's folder, and
// each other stop: the picture is kept and the window ends with it on the My Picture tile, or an
// alert says why it is not kept, both files stay as they were, and the window stays with its
// picture, for another try or Cancel.
TEST_F(SetPictureTest, APictureThatCannotBeKeptIsToldWhyAndTheWindowStaysWithIt) {
  forgetMeterPicture();
  ASSERT_NO_FATAL_FAILURE(choosePhoto());
  forEachDamage([&](const PictureCase& damage) {
    PersonalizationView* view = openPersonalization();
    ASSERT_NE(view, nullptr) << AppHarness::screenModelName();
    ASSERT_EQ(view->notKeptAlert(), nullptr) << "the screen wrote nothing";
    struct {
      bool ended = false, told = false, onScreen = false, closedByItsButton = false, setPictureAfter = false;
      std::string message, detail;
    } seen;
    vantrel_test::CropWindowDriver driver(
        [view] { return view->cropViewController(); }, choseThenSet([&](CropViewController& crop) {
          damage.during([&] { AppHarness::click(crop.setPictureButton()); });
          seen.ended = !crop.isOpen();
          AlertBox* alert = crop.pictureNotKeptAlert();
          if (alert == nullptr) return;
          seen.told = alert->isOpen();
          seen.onScreen = onScreen(*alert);
          seen.message = alert->alertMessageLabel()->stringValue();
          seen.detail = alert->customMessageLabel()->stringValue();
          AppHarness::writePNG(*alert->alertWindow(), damage.picture("set-picture-not-kept"));
          AppHarness::click(*alert->firstButton());
          seen.closedByItsButton = !alert->isOpen();
          seen.setPictureAfter = crop.isOpen() && crop.setPictureButton().isEnabled() && crop.cropView().hasImage();
          AppHarness::click(crop.cancelButton());
        }));
    MyReportImageView& myPicture = view->tile(PersonalizationView::kMyPictureTheme);
    const std::shared_ptr<kit::Image> shownBefore = myPicture.imageUnselected();
    view->iconMyPictureEditClicked();  // the tile's edit control: opens the window whatever is there
    ASSERT_EQ(driver.done(), (std::vector<std::string>{"chose", "set"}));
    EXPECT_FALSE(view->cropViewController()->isOpen());
    EXPECT_EQ(seen.ended, damage.writable()) << "the window ends only with the picture kept";
    EXPECT_EQ(seen.told, !damage.writable()) << "either kept or told";
    EXPECT_EQ(myPicture.imageUnselected() != shownBefore, damage.writable()) << "the tile shows the picture set, else the one before";
    EXPECT_EQ(!myPicture.bDrawTextOnly(), myPicture.imageUnselected() != nullptr);
    if (damage.writable()) {
      const std::string bitmap = readAll(CustomThemeFiles::bitmapPath());
      EXPECT_EQ(bitmap.size(), CustomThemeBitmap::kFileSize);
      EXPECT_FALSE(bitmap == earlier_) << "the picture set is not the bitmap";
      EXPECT_TRUE(readAll(CustomThemeFiles::previewPath()) == CustomThemeBitmap::pngPreview(bitmap)) << "nor its preview";
      return;
    }
    EXPECT_TRUE(seen.onScreen);
    EXPECT_EQ(seen.message, text(PictureNotKeptAlert::kSetPicture.title));
    EXPECT_EQ(seen.detail, damage.detail(PictureNotKeptAlert::kSetPicture));
    EXPECT_TRUE(seen.closedByItsButton);
    EXPECT_TRUE(seen.setPictureAfter) << "the window and its picture stay for another try";
    EXPECT_TRUE(view->tile(3).reportSelected()) << "Cancel gives the choice back to the tile chosen before";
  });
}

// The crop window opens with the keyboard on its first control: Choose when there is no picture
// yet (the zoom is off), the zoom's first button when a picture set before shows.
TEST_F(SetPictureTest, TheCropWindowOpensWithTheKeyboardOnItsFirstControl) {
  forgetMeterPicture();
  struct Case {
    const char* what;
    bool pictureBefore;
    const char* first;
  };
  const Case cases[] = {{"no picture yet", false, "Choose"}, {"a picture set before", true, "Zoom out"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear();
    if (c.pictureBefore) {
      ASSERT_NO_FATAL_FAILURE(keepEarlierPicture());
    }
    PersonalizationView* view = openPersonalization();
    ASSERT_NE(view, nullptr) << AppHarness::screenModelName();
    std::string landed = "(nowhere)";
    vantrel_test::CropWindowDriver driver([view] { return view->cropViewController(); },
                                          {{"looked", nullptr, [&](CropViewController& crop) {
                                              if (kit::View* focus = crop.cropWindow()->firstResponder())
                                                landed = kit::AccessibleName::of(*focus);
                                              AppHarness::writePNG(*crop.cropWindow(), std::string("crop-window-") + c.first);
                                              AppHarness::click(crop.cancelButton());
                                            }}});
    view->iconMyPictureEditClicked();
    ASSERT_EQ(driver.done(), std::vector<std::string>{"looked"});
    EXPECT_EQ(landed, c.first);
  }
  clear();
}

// The crop window closed by its close button while its alert says the picture was not kept: the
// alert goes with the window, and the window's run ends (the picture chosen before comes back).
TEST_F(SetPictureTest, TheAlertOfSetPictureGoesWithItsWindow) {
  forgetMeterPicture();
  ASSERT_NO_FATAL_FAILURE(choosePhoto());
  keepEarlierPicture();
  fs::remove(CustomThemeFiles::bitmapPath());
  ASSERT_TRUE(fs::create_directory(CustomThemeFiles::bitmapPath())) << "a folder in the way of the picture";
  PersonalizationView* view = openPersonalization();
  ASSERT_NE(view, nullptr) << AppHarness::screenModelName();
  struct {
    bool told = false, alertUp = true, alertOnScreen = true, windowUp = true;
  } seen;
  vantrel_test::CropWindowDriver driver(
      [view] { return view->cropViewController(); }, choseThenSet([&](CropViewController& crop) {
        AppHarness::click(crop.setPictureButton());
        AlertBox* alert = crop.pictureNotKeptAlert();
        if (alert == nullptr) return;
        seen.told = alert->isOpen() && onScreen(*alert);
        crop.cropWindow()->performClose();  // as its close button does
        seen.alertUp = alert->isOpen();
        seen.alertOnScreen = onScreen(*alert);
        seen.windowUp = crop.cropWindow()->isVisible();
        if (!seen.alertOnScreen) return;
        // Left up, it would hold the window's run: taken down here so that the test goes on.
        alert->closeAlertBox();
        kit::Application::shared().abortModal();
      }));
  view->iconMyPictureEditClicked();
  ASSERT_EQ(driver.done(), (std::vector<std::string>{"chose", "set"}));
  ASSERT_TRUE(seen.told) << "Set Picture did not fail";
  EXPECT_FALSE(seen.alertUp);
  EXPECT_FALSE(seen.alertOnScreen) << "the alert stays on the screen without its window";
  EXPECT_FALSE(seen.windowUp);
  EXPECT_FALSE(view->cropViewController()->isOpen());
  EXPECT_TRUE(view->tile(3).reportSelected()) << "the choice goes back to the tile chosen before";
}

}  // namespace
