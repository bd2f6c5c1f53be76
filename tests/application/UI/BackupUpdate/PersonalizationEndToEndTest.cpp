// The personalisation editor as a person uses it, against a real devhubd and a simulated meter:
// the meter's theme marked when the screen opens, a click on a tile choosing it, My Picture made
// in the crop window from a JPEG chosen in its open panel, and what the meter holds after Save
// to meter (read back from the simulator).
#include <gtest/gtest.h>

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <mutex>

#include "BackupTestDevice.h"
#include "CustomThemeBitmap.h"
#include "CropWindowDriver.h"
#include "CustomThemeFiles.h"
#include "DeviceDataMutex.h"
#include "EventInjector.h"
#include "MeterScreensEndToEnd.h"
#include "PersonalizationView.h"
#include "PictureBombs.h"

#include <sys/stat.h>

using namespace meter_screens_test;
using vantrel_test::CropWindowDriver;

namespace {

// Grey levels of the four quarters of the test picture (top left, top right, bottom left,
// bottom right), each well inside one of the meter's 16 grey steps.
constexpr int kQuarterGrey[4] = {0x00, 0xFF, 0xA8, 0x58};
constexpr int kQuarterLevel[4] = {0, 15, 10, 5};

// A 200 x 200 JPEG of four grey quarters.
std::string writeQuartersJpeg(const std::string& path) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 200, 200);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      const int grey = kQuarterGrey[(y < 100 ? 0 : 2) + (x < 100 ? 0 : 1)];
      for (int c = 0; c < 3; ++c) pixels[y * stride + x * 3 + c] = static_cast<guchar>(grey);
    }
  EXPECT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), "jpeg", nullptr, "quality", "95", nullptr));
  g_object_unref(pixbuf);
  return path;
}

// A photograph-sized JPEG of grain over gradients, which takes its decoder a while (a tenth of a
// second or more on a fast computer at 6000 x 4000).
std::string writeGrainJpeg(const std::string& path, int width, int height) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  unsigned seed = 11;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 3; ++x) {
      seed = seed * 1103515245 + 12345;
      pixels[static_cast<size_t>(y) * stride + x] = static_cast<guchar>((x / 12 + y / 8 + (seed >> 27)) & 0xFF);
    }
  EXPECT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), "jpeg", nullptr, "quality", "95", nullptr));
  g_object_unref(pixbuf);
  return path;
}

// The grey level of the custom theme bitmap's pixel (x, y), y counted from the top.
int levelAt(const std::string& bitmap, int x, int y) {
  const size_t row = static_cast<size_t>(CustomThemeBitmap::kHeight - 1 - y);  // rows are stored bottom up
  const unsigned char byte = static_cast<unsigned char>(bitmap[CustomThemeBitmap::kPixelOffset + row * 80 + x / 2]);
  return x % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

kit::Point windowPointOf(kit::View& view, double x, double y) { return view.convertToWindow({x, y}); }

// A small drawing (SVG), which a decoder that goes by the content would render as a picture.
constexpr const char* kSmallDrawing =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"200\">"
    "<rect width=\"200\" height=\"200\" fill=\"#3070b0\"/></svg>";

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

  // My Picture without a picture opens the crop window; its Cancel gives the choice back.
  MyReportImageView& myPicture = view.tile(PersonalizationView::kMyPictureTheme);
  CropWindowDriver driver([&view] { return view.cropViewController(); },
                          {{"cancel", nullptr, [](CropViewController& crop) { AppHarness::click(crop.cancelButton()); }}});
  AppHarness::click(myPicture);
  EXPECT_EQ(driver.done(), std::vector<std::string>{"cancel"});
  EXPECT_EQ(selectedThemes(view), std::vector<int>{12});
  EXPECT_EQ(view.iSelectedIconIndex(), 12);
  EXPECT_TRUE(myPicture.bSetDisabled()) << "the tile rests a moment after the window";
  EXPECT_TRUE(waitFor([&] { return !myPicture.bSetDisabled(); }));
  EXPECT_TRUE(CustomThemeFiles::existingBitmapPath().empty());
  AppHarness::writePNG(app_.mainWindow(), "2-chosen");
  saveAndWaitForConnected();
  EXPECT_EQ(sentCommands(), std::vector<int>{kMeterCmmdSetActiveTheme});
  EXPECT_EQ(meterModel().activeTheme, 12);
}

// The must-show of My Picture: a JPEG chosen in the crop window's open panel, dragged and zoomed
// under the frame and set, reaches the simulated meter byte for byte as the bitmap the program
// made of it.
TEST_F(PersonalizationEndToEnd, AJpegChosenCroppedAndSetReachesTheMeterByteForByte) {
  const std::string jpeg = writeQuartersJpeg(app_.root().path() + "/quarters.jpg");
  panelAnswer_ = jpeg;
  PersonalizationView& view = openPersonalization();
  MyReportImageView& myPicture = view.tile(PersonalizationView::kMyPictureTheme);
  ASSERT_TRUE(myPicture.bDrawTextOnly()) << "no picture yet";

  struct Seen {
    bool setPictureEnabled = true, zoomEnabled = true, infoText = false;
    std::vector<std::string> texts;
    kit::Cursor overPicture = kit::Cursor::Arrow, pressed = kit::Cursor::Arrow, released = kit::Cursor::Arrow,
                outside = kit::Cursor::OpenHand;
    kit::Point afterFirstDrag, afterSecondDrag;
    double zoomAtLoad = 0, zoomAfterSlider = 0, zoomAfterPlus = 0, zoomAfterMinus = 0;
  } seen;
  // Drags the picture by (dx, dy) with the mouse, from the middle of the crop area.
  auto drag = [&seen](CropViewController& crop, double dx, double dy) {
    kit::Window& window = *crop.cropWindow();
    CropView& area = crop.cropView();
    const kit::Point from = windowPointOf(area, area.frame().width / 2 + 20, area.frame().height / 2 + 20);
    kit::EventInjector::mouseMove(window, from);
    seen.overPicture = window.currentCursor();
    kit::EventInjector::mouseDown(window, from);
    seen.pressed = window.currentCursor();
    kit::EventInjector::mouseDrag(window, {from.x + dx / 2, from.y + dy / 2});
    kit::EventInjector::mouseDrag(window, {from.x + dx, from.y + dy});
    kit::EventInjector::mouseUp(window, {from.x + dx, from.y + dy});
    seen.released = window.currentCursor();
  };
  CropWindowDriver driver(
      [&view] { return view.cropViewController(); },
      {{"opened", nullptr,
        [&](CropViewController& crop) {
          seen.setPictureEnabled = crop.setPictureButton().isEnabled();
          seen.zoomEnabled = crop.slider().isEnabled() || crop.plusButton().isEnabled() || crop.minusButton().isEnabled();
          seen.infoText = crop.cropView().bDrawTextOnly();
          seen.texts = AppHarness::labelTexts(crop.cropWindow()->contentView());
          seen.texts.push_back(crop.cropWindow()->title());
          AppHarness::writePNG(*crop.cropWindow(), "crop-1-opened");
          AppHarness::click(crop.chooseButton());
        }},
       {"dragged and zoomed", [](CropViewController& crop) { return crop.cropView().hasImage(); },
        [&](CropViewController& crop) {
          seen.zoomAtLoad = crop.cropView().stretchValue();
          drag(crop, 20, 4);
          seen.afterFirstDrag = crop.cropView().mouseDraggingdiff();
          drag(crop, 10, 6);
          seen.afterSecondDrag = crop.cropView().mouseDraggingdiff();
          kit::EventInjector::mouseMove(*crop.cropWindow(), windowPointOf(crop.chooseButton(), 5, 5));
          seen.outside = crop.cropWindow()->currentCursor();
          // The slider's middle, then a press of plus and two of minus.
          kit::Slider& slider = crop.slider();
          AppHarness::click(*crop.cropWindow(), windowPointOf(slider, slider.frame().width / 2, slider.frame().height / 2));
          seen.zoomAfterSlider = crop.cropView().stretchValue();
          AppHarness::click(crop.plusButton());
          seen.zoomAfterPlus = crop.cropView().stretchValue();
          AppHarness::click(crop.minusButton());
          AppHarness::click(crop.minusButton());
          seen.zoomAfterMinus = crop.cropView().stretchValue();
          AppHarness::writePNG(*crop.cropWindow(), "crop-2-dragged-and-zoomed");
          AppHarness::click(crop.setPictureButton());
        }}});
  AppHarness::click(myPicture);
  ASSERT_EQ(driver.done(), (std::vector<std::string>{"opened", "dragged and zoomed"}));

  EXPECT_FALSE(seen.setPictureEnabled) << "nothing to set before a picture is chosen";
  EXPECT_FALSE(seen.zoomEnabled);
  EXPECT_TRUE(seen.infoText);
  EXPECT_TRUE(contains(seen.texts, text(1187)));
  EXPECT_TRUE(contains(seen.texts, text(1539)));
  EXPECT_TRUE(contains(seen.texts, text(1087)));
  EXPECT_FALSE(anyMissingText(seen.texts));
  ASSERT_FALSE(panelRequests_.empty());
  const kit::FilePanelRequest& asked = panelRequests_.back();
  EXPECT_EQ(asked.kind, kit::FilePanelRequest::Kind::Open);
  EXPECT_EQ(asked.allowedTypes, (std::vector<std::string>{"jpg", "jpeg"}));
  EXPECT_EQ(asked.prompt, text(1253));
  EXPECT_FALSE(asked.canChooseDirectories);
  EXPECT_EQ(seen.zoomAtLoad, 1.0);
  EXPECT_EQ(seen.overPicture, kit::Cursor::OpenHand);
  EXPECT_EQ(seen.pressed, kit::Cursor::ClosedHand);
  EXPECT_EQ(seen.released, kit::Cursor::OpenHand);
  EXPECT_EQ(seen.outside, kit::Cursor::Arrow);
  EXPECT_EQ(seen.afterFirstDrag, (kit::Point{20, 4}));
  EXPECT_EQ(seen.afterSecondDrag, (kit::Point{30, 10})) << "each drag moves the picture on";
  EXPECT_NEAR(seen.zoomAfterSlider, 1.75, 0.05) << "the slider's middle";
  EXPECT_NEAR(seen.zoomAfterPlus - seen.zoomAfterSlider, 0.005, 1e-9);
  EXPECT_NEAR(seen.zoomAfterMinus - seen.zoomAfterPlus, -0.01, 1e-9);

  // The tile shows the picture set and is chosen; the framed part is the meter's bitmap.
  EXPECT_EQ(selectedThemes(view), std::vector<int>{PersonalizationView::kMyPictureTheme});
  EXPECT_FALSE(myPicture.bDrawTextOnly());
  AppHarness::writePNG(app_.mainWindow(), "my-picture-set");
  const std::string bitmap = backup_test::readFile(CustomThemeFiles::bitmapPath());
  ASSERT_EQ(bitmap.size(), CustomThemeBitmap::kFileSize);
  std::string reason;
  EXPECT_TRUE(CustomThemeBitmap::isSendable(bitmap, reason)) << reason;
  // The picture's middle stands 30 right and 10 up of the frame's: the quarters meet at column
  // 80 + 30 and row 82 - 10 of the frame.
  const struct {
    int x, y, quarter;
  } probes[] = {{20, 20, 0}, {150, 20, 1}, {20, 150, 2}, {150, 150, 3}, {100, 60, 0}, {120, 60, 1}, {100, 85, 2}, {120, 85, 3}};
  for (const auto& probe : probes)
    EXPECT_EQ(levelAt(bitmap, probe.x, probe.y), kQuarterLevel[probe.quarter]) << probe.x << "," << probe.y;

  saveAndWaitForConnected();
  EXPECT_EQ(sentCommands(), (std::vector<int>{kMeterCmmdSetActiveTheme, kMeterCmmdSetCustomTheme}));
  const DosaltoMeterModel meter = meterModel();
  EXPECT_EQ(meter.activeTheme, 0);
  // The picture travels in lines of 16 bytes, the last one filled up with 0xff: the meter's
  // picture memory holds the bitmap, then that fill.
  ASSERT_EQ(meter.customTheme.size(), CustomThemeBitmap::kMaxMeterBytes);
  const std::string held(meter.customTheme.begin(), meter.customTheme.end());
  // The meter keeps its grey palette the other way round: the link turns it on the way.
  std::string expected = bitmap;
  for (int entry = 0; entry < 16; ++entry) expected.replace(54 + 4 * entry, 4, bitmap.substr(54 + 4 * (15 - entry), 4));
  EXPECT_TRUE(held.substr(0, bitmap.size()) == expected) << "the bitmap reached the meter byte for byte";
  EXPECT_EQ(held.substr(bitmap.size()), std::string(CustomThemeBitmap::kMaxMeterBytes - bitmap.size(), '\xff'));
}

// The edit control opens the window on the picture set before. A file that is no picture leaves
// nothing to set, and the window's close button then ends it like Cancel: the choice goes back to
// the tile chosen before My Picture and the picture files stay as they were.
TEST_F(PersonalizationEndToEnd, TheEditControlStartsFromThePictureSetBeforeAndClosingItIsACancel) {
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, CustomThemeBitmap::kWidth, CustomThemeBitmap::kHeight);
  cairo_t* cr = cairo_create(picture);
  cairo_set_source_rgb(cr, 0.2, 0.5, 0.8);
  cairo_paint(cr);
  cairo_destroy(cr);
  ASSERT_TRUE(CustomThemeFiles::writeFromPicture(picture));
  cairo_surface_destroy(picture);
  const std::string before = backup_test::readFile(CustomThemeFiles::bitmapPath());
  panelAnswer_ = app_.root().path() + "/not-a-picture.jpg";
  backup_test::writeFile(panelAnswer_, "not a picture");

  PersonalizationView& view = openPersonalization();
  MyReportImageView& myPicture = view.tile(PersonalizationView::kMyPictureTheme);
  EXPECT_FALSE(myPicture.bDrawTextOnly()) << "the tile shows the picture";
  AppHarness::click(myPicture);
  EXPECT_FALSE(view.cropViewController() != nullptr && view.cropViewController()->isOpen())
      << "with a picture, a click chooses My Picture without the window";
  EXPECT_EQ(selectedThemes(view), std::vector<int>{PersonalizationView::kMyPictureTheme});
  state().dirty = false;

  struct {
    bool setPictureEnabled = false, zoomEnabled = false, hasImage = false;
    double slider = 0;
    bool setPictureAfterBadFile = true, infoTextAfterBadFile = false;
    std::string badFileTold;
  } seen;
  CropWindowDriver driver([&view] { return view.cropViewController(); },
                          {{"opened", nullptr,
                            [&](CropViewController& crop) {
                              seen.setPictureEnabled = crop.setPictureButton().isEnabled();
                              seen.zoomEnabled = crop.slider().isEnabled() && crop.plusButton().isEnabled();
                              seen.hasImage = crop.cropView().hasImage();
                              seen.slider = crop.slider().value();
                              AppHarness::writePNG(*crop.cropWindow(), "crop-with-the-picture-set-before");
                              AppHarness::click(crop.chooseButton());
                            }},
                           {"closed", [](CropViewController& crop) { return !crop.cropView().hasImage(); },
                            [&](CropViewController& crop) {
                              seen.setPictureAfterBadFile = crop.setPictureButton().isEnabled();
                              seen.infoTextAfterBadFile = crop.cropView().bDrawTextOnly();
                              AlertBox* told = crop.pictureRefusedAlert();
                              seen.badFileTold = told && told->isOpen() ? told->customMessageLabel()->stringValue() : "";
                              crop.cropWindow()->performClose();
                            }}});
  ASSERT_TRUE(myPicture.bSettingLabelEndabled());
  AppHarness::click(myPicture.editButton());
  EXPECT_EQ(driver.done(), (std::vector<std::string>{"opened", "closed"}));
  EXPECT_TRUE(seen.hasImage);
  EXPECT_TRUE(seen.setPictureEnabled);
  EXPECT_TRUE(seen.zoomEnabled);
  EXPECT_EQ(seen.slider, CropViewController::kSliderMin);
  EXPECT_FALSE(seen.setPictureAfterBadFile) << "nothing to set from a file that is no picture";
  EXPECT_TRUE(seen.infoTextAfterBadFile);
  EXPECT_EQ(seen.badFileTold, "The file is not a JPEG picture.") << "the user is told; closing the window closes it";
  EXPECT_FALSE(view.cropViewController()->pictureRefusedAlert()->isOpen());
  EXPECT_EQ(selectedThemes(view), std::vector<int>{5});
  EXPECT_EQ(view.iSelectedIconIndex(), 5);
  EXPECT_TRUE(state().dirty) << "the choice went back from My Picture to the picture before";
  EXPECT_EQ(backup_test::readFile(CustomThemeFiles::bitmapPath()), before);
}

// A drawing saved as ".jpg" is refused as no JPEG with the program's alert, before anything
// decodes it; a real JPEG chosen next in the same window is taken.
TEST_F(PersonalizationEndToEnd, ADrawingNamedAsAJpegIsRefusedAndARealJpegIsTakenAfterIt) {
  const std::string drawing = app_.root().path() + "/drawing.jpg";
  backup_test::writeFile(drawing, kSmallDrawing);
  const std::string jpeg = writeQuartersJpeg(app_.root().path() + "/quarters.jpg");
  panelAnswer_ = drawing;
  PersonalizationView& view = openPersonalization();
  struct {
    std::string told;
    bool imageAfterDrawing = true, setPictureAfterDrawing = true, setPictureAfterJpeg = false;
    kit::Size taken;
  } seen;
  CropWindowDriver driver(
      [&view] { return view.cropViewController(); },
      {{"chose the drawing", nullptr, [](CropViewController& crop) { AppHarness::click(crop.chooseButton()); }},
       {"told", [](CropViewController& crop) { return crop.pictureRefusedAlert() && crop.pictureRefusedAlert()->isOpen(); },
        [&](CropViewController& crop) {
          AlertBox& alert = *crop.pictureRefusedAlert();
          seen.told = alert.customMessageLabel()->stringValue();
          seen.imageAfterDrawing = crop.cropView().hasImage();
          seen.setPictureAfterDrawing = crop.setPictureButton().isEnabled();
          AppHarness::writePNG(*alert.alertWindow(), "drawing-refused");
          AppHarness::click(*alert.firstButton());
          panelAnswer_ = jpeg;
          AppHarness::click(crop.chooseButton());
        }},
       {"took the JPEG", [](CropViewController& crop) { return crop.cropView().hasImage(); },
        [&](CropViewController& crop) {
          seen.setPictureAfterJpeg = crop.setPictureButton().isEnabled();
          seen.taken = crop.cropView().image()->size();
          AppHarness::writePNG(*crop.cropWindow(), "jpeg-taken");
          AppHarness::click(crop.cancelButton());
        }}});
  ASSERT_TRUE(waitFor([&] {
    AppHarness::click(view.tile(PersonalizationView::kMyPictureTheme));
    return !driver.done().empty();
  }));
  EXPECT_EQ(driver.done(), (std::vector<std::string>{"chose the drawing", "told", "took the JPEG"}));
  EXPECT_EQ(seen.told, "The file is not a JPEG picture.");
  EXPECT_FALSE(seen.imageAfterDrawing);
  EXPECT_FALSE(seen.setPictureAfterDrawing);
  EXPECT_TRUE(seen.setPictureAfterJpeg);
  EXPECT_EQ(seen.taken, (kit::Size{200, 200}));
}

// The My Picture tile shows the preview the program wrote, a PNG; a drawing standing in its
// place is decoded as nothing else and leaves the tile to its text.
TEST_F(PersonalizationEndToEnd, ADrawingInThePlaceOfThePreviewIsNotDrawnOnTheTile) {
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, CustomThemeBitmap::kWidth, CustomThemeBitmap::kHeight);
  ASSERT_TRUE(CustomThemeFiles::writeFromPicture(picture));
  cairo_surface_destroy(picture);
  backup_test::writeFile(CustomThemeFiles::previewPath(), kSmallDrawing);
  ASSERT_EQ(CustomThemeFiles::existingPreviewPath(), CustomThemeFiles::previewPath()) << "the user's own file is used";
  MyReportImageView& myPicture = openPersonalization().tile(PersonalizationView::kMyPictureTheme);
  EXPECT_TRUE(myPicture.bDrawTextOnly()) << "the drawing was decoded as a picture";
  AppHarness::writePNG(app_.mainWindow(), "drawing-as-preview");
}

// A photograph decodes off the window's thread: meanwhile Set Picture and the zoom are off and
// the window answers, so Cancel ends it at once and the picture decoded late changes nothing.
// Left to finish, the same photograph is taken, at a half of its size.
TEST_F(PersonalizationEndToEnd, TheWindowAnswersWhileAPhotographDecodesAndTakesItAfterwards) {
  panelAnswer_ = writeGrainJpeg(app_.root().path() + "/photo.jpg", 6000, 4000);
  PersonalizationView& view = openPersonalization();
  MyReportImageView& myPicture = view.tile(PersonalizationView::kMyPictureTheme);
  struct {
    bool decoding = false, setPictureWhileDecoding = true, zoomWhileDecoding = true;
    bool setPictureAfterwards = false;
    kit::Size taken;
  } seen;
  {
    CropWindowDriver driver(
        [&view] { return view.cropViewController(); },
        {{"chose", nullptr, [](CropViewController& crop) { AppHarness::click(crop.chooseButton()); }},
         {"cancelled", [](CropViewController& crop) { return crop.isDecoding() || crop.cropView().hasImage(); },
          [&](CropViewController& crop) {
            seen.decoding = crop.isDecoding();
            seen.setPictureWhileDecoding = crop.setPictureButton().isEnabled();
            seen.zoomWhileDecoding = crop.slider().isEnabled();
            AppHarness::click(crop.cancelButton());
          }}});
    ASSERT_TRUE(waitFor([&] {
      AppHarness::click(myPicture);
      return !driver.done().empty();
    }));
    EXPECT_EQ(driver.done(), (std::vector<std::string>{"chose", "cancelled"}));
  }
  EXPECT_TRUE(seen.decoding) << "the photograph was decoded before the window could answer";
  EXPECT_FALSE(seen.setPictureWhileDecoding);
  EXPECT_FALSE(seen.zoomWhileDecoding);
  EXPECT_FALSE(view.cropViewController()->isOpen()) << "Cancel ended the window while the picture decoded";
  EXPECT_TRUE(myPicture.bDrawTextOnly()) << "nothing was set";

  CropWindowDriver driver(
      [&view] { return view.cropViewController(); },
      {{"chose", nullptr, [](CropViewController& crop) { AppHarness::click(crop.chooseButton()); }},
       {"taken", [](CropViewController& crop) { return crop.cropView().hasImage(); },
        [&](CropViewController& crop) {
          seen.setPictureAfterwards = crop.setPictureButton().isEnabled();
          seen.taken = crop.cropView().image()->size();
          AppHarness::click(crop.cancelButton());
        }}});
  ASSERT_TRUE(waitFor([&] {
    AppHarness::click(myPicture);
    return !driver.done().empty();
  }));
  EXPECT_EQ(driver.done(), (std::vector<std::string>{"chose", "taken"}));
  EXPECT_TRUE(seen.setPictureAfterwards);
  EXPECT_EQ(seen.taken, (kit::Size{3000, 2000}));
}

// A chosen file that is not a JPEG (a drawing or a PNG named ".jpg", a JPEG under another name),
// too large a picture or no file at all (a FIFO, which no one will ever write) is refused at once
// with an alert that says why; the window stays usable and still works.
TEST_F(PersonalizationEndToEnd, APictureBombOrAFifoIsRefusedWithAnAlertAndTheWindowStaysUsable) {
  const std::string drawing = app_.root().path() + "/drawing.jpg";
  const std::string bomb = app_.root().path() + "/bomb.jpg";
  const std::string renamed = app_.root().path() + "/photo.png";
  const std::string claims = app_.root().path() + "/claims.jpg";
  const std::string many = app_.root().path() + "/many.jpeg";
  const std::string fifo = app_.root().path() + "/fifo.jpg";
  backup_test::writeFile(drawing, kSmallDrawing);
  ASSERT_TRUE(vantrel_test::PictureBombs::write(bomb, vantrel_test::PictureBombs::png(8000, 8000)));
  writeQuartersJpeg(renamed);
  ASSERT_TRUE(vantrel_test::PictureBombs::write(claims, vantrel_test::PictureBombs::jpegClaiming(40000, 40000)));
  ASSERT_TRUE(vantrel_test::PictureBombs::write(many, vantrel_test::PictureBombs::jpegClaiming(8000, 8000)));
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    const char* told;
  } cases[] = {{drawing, "The file is not a JPEG picture."},
               {bomb, "The file is not a JPEG picture."},
               {renamed, "The file's name does not end in .jpg or .jpeg."},
               {claims, "The file is a picture of 40000 x 40000 pixels, longer than 32768 a side."},
               {many, "The file is a picture of 8000 x 8000 pixels, more than 50 million."},
               {fifo, "The file is not a regular file."}};
  PersonalizationView& view = openPersonalization();
  MyReportImageView& myPicture = view.tile(PersonalizationView::kMyPictureTheme);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    panelAnswer_ = c.path;
    struct {
      std::string message, detail;
      bool setPictureEnabled = true;
      bool closedByItsButton = false;
    } seen;
    CropWindowDriver driver(
        [&view] { return view.cropViewController(); },
        {{"chose", nullptr, [](CropViewController& crop) { AppHarness::click(crop.chooseButton()); }},
         {"told",
          [](CropViewController& crop) { return crop.pictureRefusedAlert() && crop.pictureRefusedAlert()->isOpen(); },
          [&](CropViewController& crop) {
            AlertBox& alert = *crop.pictureRefusedAlert();
            seen.message = alert.alertMessageLabel()->stringValue();
            seen.detail = alert.customMessageLabel()->stringValue();
            seen.setPictureEnabled = crop.setPictureButton().isEnabled();
            AppHarness::writePNG(*alert.alertWindow(), "crop-picture-refused");
            AppHarness::click(*alert.firstButton());
            seen.closedByItsButton = !alert.isOpen();
            AppHarness::click(crop.cancelButton());
          }}});
    // The tile takes clicks again a moment after the window closed: clicked until it opens it.
    ASSERT_TRUE(waitFor([&] {
      AppHarness::click(myPicture);
      return !driver.done().empty();
    }));
    EXPECT_EQ(driver.done(), (std::vector<std::string>{"chose", "told"}));
    EXPECT_EQ(seen.message, "This picture cannot be used.");
    EXPECT_EQ(seen.detail, c.told);
    EXPECT_FALSE(seen.setPictureEnabled);
    EXPECT_TRUE(seen.closedByItsButton);
    EXPECT_FALSE(view.cropViewController()->isOpen()) << "Cancel still ends the window";
  }
}

}  // namespace
