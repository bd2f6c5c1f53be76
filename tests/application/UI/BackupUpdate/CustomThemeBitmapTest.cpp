// The custom theme bitmap: the 16-grey conversion of a 24- or 32-bit BMP, its PNG preview, the
// refusal of hostile headers, and the files in the user's folder.
#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "BackupTestDevice.h"
#include "CapturedLog.h"
#include "CustomThemeBitmap.h"
#include "CustomThemeFiles.h"
#include "OtherUser.h"
#include "TempRoot.h"
#include "stDeviceObject.h"

namespace {

using backup_test::readFile;
using backup_test::writeFile;
using vantrel::testing::TempRoot;

void put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
uint32_t get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
  return v;
}

// A 24- or 32-bit BMP whose pixel (x, y) of stored row y has the colour `colour(x, y)` (0xRRGGBB).
std::string colourBmp(int32_t width, int32_t height, int bits, const std::function<uint32_t(int, int)>& colour) {
  const int64_t w = std::llabs(width), h = std::llabs(height);
  const int64_t stride = (w * bits + 31) / 32 * 4;
  std::string bmp(54 + static_cast<size_t>(stride * h), '\0');
  bmp[0] = 'B', bmp[1] = 'M';
  put32(bmp, 2, static_cast<uint32_t>(bmp.size()));
  put32(bmp, 10, 54);
  put32(bmp, 14, 40);
  put32(bmp, 18, static_cast<uint32_t>(width));
  put32(bmp, 22, static_cast<uint32_t>(height));
  put16(bmp, 26, 1);
  put16(bmp, 28, static_cast<uint16_t>(bits));
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      const uint32_t c = colour(static_cast<int>(x), static_cast<int>(y));
      const size_t at = 54 + static_cast<size_t>(y * stride + x * (bits / 8));
      bmp[at] = static_cast<char>(c & 0xFF);
      bmp[at + 1] = static_cast<char>((c >> 8) & 0xFF);
      bmp[at + 2] = static_cast<char>((c >> 16) & 0xFF);
      if (bits == 32) bmp[at + 3] = static_cast<char>(0x5A);  // ignored
    }
  return bmp;
}

std::string uniform(uint32_t colour, int32_t width = 160, int32_t height = 165, int bits = 24) {
  return colourBmp(width, height, bits, [colour](int, int) { return colour; });
}

uint32_t grey(int level) { return static_cast<uint32_t>(level) * 0x010101u; }

TEST(CustomThemeBitmap, AUniformPictureOfTheMetersSizeGivesTheWholeBitmap) {
  const std::string out = CustomThemeBitmap::greyScale16(uniform(grey(255)));
  ASSERT_EQ(out.size(), CustomThemeBitmap::kFileSize);
  // Headers, field by field.
  EXPECT_EQ(out.substr(0, 2), "BM");
  EXPECT_EQ(get32(out, 2), 13318u);
  EXPECT_EQ(get32(out, 6), 0u);
  EXPECT_EQ(get32(out, 10), 118u);
  EXPECT_EQ(get32(out, 14), 40u);
  EXPECT_EQ(get32(out, 18), 160u);
  EXPECT_EQ(get32(out, 22), 165u);
  EXPECT_EQ(get32(out, 26), 1u | (4u << 16));  // planes, bits a pixel
  for (size_t at : {30, 34, 38, 42, 50}) EXPECT_EQ(get32(out, at), 0u) << at;
  EXPECT_EQ(get32(out, 46), 16u);
  for (int j = 0; j < 16; ++j) EXPECT_EQ(get32(out, 54 + 4 * j), grey(17 * j)) << j;
  EXPECT_EQ(out.substr(118), std::string(13200, '\xFF'));
}

TEST(CustomThemeBitmap, GreyLevelsColoursRowsAndPadding) {
  struct Case {
    uint32_t colour;
    char pixelByte;
  } cases[] = {{grey(16), '\x00'}, {grey(17), '\x11'}, {grey(34), '\x22'}, {0xFF0000, '\x44'}, {0x00FF00, '\x99'},
               {0x0000FF, '\x11'}, {grey(0), '\x00'}};
  for (const Case& c : cases) {
    const std::string out = CustomThemeBitmap::greyScale16(uniform(c.colour, 4, 2));
    const std::string row = std::string(2, c.pixelByte) + std::string(2, '\0');  // 4 pixels and padding
    EXPECT_EQ(out.substr(118), row + row) << std::hex << c.colour;
  }
  for (int j = 0; j < 16; ++j) EXPECT_EQ(CustomThemeBitmap::greyLevel(17 * j, 17 * j, 17 * j), j);

  // 32 bits give what 24 bits give; the fourth byte does not count.
  const auto pattern = [](int x, int y) { return static_cast<uint32_t>((x * 37 + y * 91) * 0x010203u) & 0xFFFFFFu; };
  EXPECT_EQ(CustomThemeBitmap::greyScale16(colourBmp(160, 165, 32, pattern)),
            CustomThemeBitmap::greyScale16(colourBmp(160, 165, 24, pattern)));

  // 3 x 1: two pixel bytes, the third pixel in the high bits, then two bytes of padding.
  const std::string odd = CustomThemeBitmap::greyScale16(
      colourBmp(3, 1, 24, [](int x, int) { return grey(x == 0 ? 255 : x == 1 ? 17 : 34); }));
  EXPECT_EQ(odd.substr(118), std::string("\xF1\x20\x00\x00", 4));

  // Rows keep their stored order and a negative height stays as stored.
  const std::string topDown = CustomThemeBitmap::greyScale16(
      colourBmp(2, -2, 24, [](int, int y) { return y == 0 ? grey(255) : grey(0); }));
  EXPECT_EQ(static_cast<int32_t>(get32(topDown, 22)), -2);
  EXPECT_EQ(topDown.substr(118), std::string("\xFF\0\0\0\0\0\0\0", 8));
}

TEST(CustomThemeBitmap, HostileHeadersAreRefused) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"empty", ""},
      {"short headers", uniform(grey(9), 4, 2).substr(0, 53)},
      {"not BM", "XM" + uniform(grey(9), 4, 2).substr(2)},
      {"8 bits", uniform(grey(9), 4, 2)},
      {"rows missing", uniform(grey(9), 160, 165).substr(0, 54 + 480 * 164)},
      {"width 0", uniform(grey(9), 4, 2)},
      {"width INT_MIN", uniform(grey(9), 4, 2)},
      {"height INT_MIN", uniform(grey(9), 4, 2)},
      {"huge width, few bytes", uniform(grey(9), 4, 2)},
      {"width x height overflowing 32 bits", uniform(grey(9), 4, 2)},
      {"compressed", uniform(grey(9), 4, 2)},
  };
  put16(cases[3].bytes, 28, 8);
  put32(cases[5].bytes, 18, 0);
  put32(cases[6].bytes, 18, 0x80000000u);
  put32(cases[7].bytes, 22, 0x80000000u);
  put32(cases[8].bytes, 18, 4096);
  put32(cases[9].bytes, 18, 70000), put32(cases[9].bytes, 22, 70000);
  put32(cases[10].bytes, 30, 1);
  for (const Case& c : cases) {
    EXPECT_EQ(CustomThemeBitmap::greyScale16(c.bytes), "") << c.name;
    EXPECT_EQ(CustomThemeBitmap::pngPreview(c.bytes), "") << c.name;
    std::string reason;
    EXPECT_FALSE(CustomThemeBitmap::isSendable(c.bytes, reason)) << c.name;
  }
  // A 24-bit picture is no preview and no theme for the meter.
  std::string reason;
  EXPECT_EQ(CustomThemeBitmap::pngPreview(uniform(grey(9))), "");
  EXPECT_FALSE(CustomThemeBitmap::isSendable(uniform(grey(9)), reason));
  EXPECT_EQ(reason, "not a 16-grey bitmap");
  // The meter's own size is sendable; more than the meter takes is not.
  const std::string theme = CustomThemeBitmap::greyScale16(uniform(grey(100)));
  EXPECT_TRUE(CustomThemeBitmap::isSendable(theme, reason)) << reason;
  EXPECT_FALSE(CustomThemeBitmap::isSendable(theme + std::string(11, '\0'), reason));
  EXPECT_EQ(reason, "larger than the meter takes");
  EXPECT_TRUE(CustomThemeBitmap::isSendable(theme + std::string(10, '\0'), reason));
}

// The pixels of a PNG as 0xRRGGBB, row by row from the top.
std::vector<uint32_t> pngPixels(const std::string& png, int& width, int& height) {
  struct Reader {
    const std::string& bytes;
    size_t at = 0;
  } reader{png};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        if (r->bytes.size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, r->bytes.data() + r->at, length);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
  std::vector<uint32_t> pixels;
  width = cairo_image_surface_get_width(s), height = cairo_image_surface_get_height(s);
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        pixels.push_back(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * stride)[x] & 0xFFFFFF);
  }
  cairo_surface_destroy(s);
  return pixels;
}

TEST(CustomThemeBitmap, PreviewShowsThePaletteGreysTopRowFirst) {
  int width = 0, height = 0;
  const std::string white = CustomThemeBitmap::pngPreview(CustomThemeBitmap::greyScale16(uniform(grey(255))));
  const std::vector<uint32_t> whitePixels = pngPixels(white, width, height);
  EXPECT_EQ(width, 160);
  EXPECT_EQ(height, 165);
  EXPECT_EQ(std::count(whitePixels.begin(), whitePixels.end(), 0xFFFFFFu), 160 * 165);

  // Positive height: the last stored row (black here) is the top row.
  const std::string rows = CustomThemeBitmap::greyScale16(
      colourBmp(3, 2, 24, [](int x, int y) { return y == 1 ? grey(0) : grey(17 * (x + 1)); }));
  const std::vector<uint32_t> pixels = pngPixels(CustomThemeBitmap::pngPreview(rows), width, height);
  EXPECT_EQ(pixels, (std::vector<uint32_t>{0, 0, 0, grey(17), grey(34), grey(51)}));
}

TEST(CustomThemeBitmap, FileConvertersWorkInPlaceAndLeaveTheOutputWholeOnFailure) {
  TempRoot root;
  const std::string path = root / "/hs17.bmp";
  writeFile(path, uniform(grey(255)));
  ASSERT_EQ(CustomThemeBitmap::CreateGreyScale16(path, path), 1);
  EXPECT_EQ(readFile(path), CustomThemeBitmap::greyScale16(uniform(grey(255))));
  ASSERT_EQ(CustomThemeBitmap::CreatePNG(path, root / "/hs18.png"), 1);
  EXPECT_EQ(readFile(root / "/hs18.png").substr(1, 3), "PNG");

  // Converting the 4-bit file again is refused and leaves it as it is.
  const std::string before = readFile(path);
  EXPECT_EQ(CustomThemeBitmap::CreateGreyScale16(path, path), 0);
  EXPECT_EQ(readFile(path), before);
  writeFile(root / "/eight.bmp", [] {
    std::string b = uniform(grey(9), 4, 2);
    put16(b, 28, 8);
    return b;
  }());
  EXPECT_EQ(CustomThemeBitmap::CreateGreyScale16(root / "/eight.bmp", path), 0);
  EXPECT_EQ(readFile(path), before);
  EXPECT_EQ(CustomThemeBitmap::CreatePNG(root / "/eight.bmp", root / "/hs18.png"), 0);
  EXPECT_EQ(CustomThemeBitmap::CreatePNG(root / "/missing.bmp", root / "/x.png"), 0);
  EXPECT_FALSE(std::filesystem::exists(root / "/x.png"));
}

TEST(CustomThemeFiles, PicturesLiveInTheUsersFolderAndOnlyUsableOnesReachTheMeter) {
  TempRoot root;
  EXPECT_EQ(CustomThemeFiles::folder(), root / "/Library/Application Support/Vantrel Obrixa/");
  EXPECT_EQ(CustomThemeFiles::existingBitmapPath(), "");
  CustomThemeFiles::deleteCustomThemeFiles();
  EXPECT_FALSE(std::filesystem::exists(CustomThemeFiles::folder())) << "looking or removing made the folder";

  // A cropped picture of the frame's size becomes both files.
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 160, 165);
  cairo_t* cr = cairo_create(picture);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, 0, 0, 80, 165);
  cairo_fill(cr);
  cairo_destroy(cr);
  ASSERT_TRUE(CustomThemeFiles::writeFromPicture(picture));
  cairo_surface_destroy(picture);
  const std::string bitmap = readFile(CustomThemeFiles::bitmapPath());
  ASSERT_EQ(bitmap.size(), CustomThemeBitmap::kFileSize);
  EXPECT_EQ(bitmap.substr(118, 80), std::string(40, '\0') + std::string(40, '\xFF'));  // left half black
  EXPECT_EQ(CustomThemeFiles::existingBitmapPath(), CustomThemeFiles::bitmapPath());
  EXPECT_TRUE(std::filesystem::exists(CustomThemeFiles::previewPath()));
  struct stat st {};
  ASSERT_EQ(stat(CustomThemeFiles::folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Into the device data for the meter.
  auto device = std::make_unique<stDeviceObject>();
  std::string reason;
  ASSERT_TRUE(CustomThemeFiles::loadIntoDevice(*device, reason)) << reason;
  EXPECT_EQ(device->nCustomThemeSize_$custthm, 13318);
  EXPECT_EQ(std::string(device->sz_CustomThemeData_$custthm, 13318), bitmap);

  // An unconverted picture or a missing file is refused with a reason, the device data kept.
  writeFile(CustomThemeFiles::bitmapPath(), uniform(grey(3)));
  EXPECT_FALSE(CustomThemeFiles::loadIntoDevice(*device, reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(std::string(device->sz_CustomThemeData_$custthm, 13318), bitmap);
  CustomThemeFiles::deleteCustomThemeFiles();
  EXPECT_FALSE(std::filesystem::exists(CustomThemeFiles::previewPath()));
  EXPECT_FALSE(CustomThemeFiles::loadIntoDevice(*device, reason));
  EXPECT_EQ(reason, "Could not read custom theme bitmap");

  // The meter's picture: written with its preview; a size beyond the field is cut to it.
  std::memcpy(device->sz_CustomThemeData_$custthm, bitmap.data(), bitmap.size());
  device->nCustomThemeSize_$custthm = 13318;
  ASSERT_TRUE(CustomThemeFiles::writeFromDevice(*device));
  EXPECT_EQ(readFile(CustomThemeFiles::bitmapPath()), bitmap);
  device->nCustomThemeSize_$custthm = 1 << 30;
  ASSERT_TRUE(CustomThemeFiles::writeFromDevice(*device));
  EXPECT_EQ(readFile(CustomThemeFiles::bitmapPath()).size(), 14336u);
  // No picture on the meter: the files stay.
  std::memset(device->sz_CustomThemeData_$custthm, 0, 4);
  EXPECT_FALSE(CustomThemeFiles::writeFromDevice(*device));
  EXPECT_TRUE(std::filesystem::exists(CustomThemeFiles::bitmapPath()));
}

// A folder standing where either file goes is not removed with what it holds when the files are
// deleted (at every start): it is left, and said in the log, at each start; the other file goes,
// and once gone is not said at the next start, nor are files that are not there at all.
TEST(CustomThemeFiles, AFolderWhereAPictureGoesIsLeftAndSaidWhenTheFilesAreDeleted) {
  for (const bool atBitmap : {true, false}) {
    SCOPED_TRACE(atBitmap ? "hs17.bmp" : "hs18.png");
    TempRoot root;
    const std::string folderAt = atBitmap ? CustomThemeFiles::bitmapPath() : CustomThemeFiles::previewPath();
    const std::string file = atBitmap ? CustomThemeFiles::previewPath() : CustomThemeFiles::bitmapPath();
    ASSERT_TRUE(std::filesystem::create_directories(folderAt + "/kept"));
    std::filesystem::permissions(CustomThemeFiles::folder(), std::filesystem::perms::owner_all);
    writeFile(file, "picture");
    for (const char* start : {"first start", "next start"}) {
      SCOPED_TRACE(start);
      vantrel_test::captureLog();
      CustomThemeFiles::deleteCustomThemeFiles();
      const std::string log = vantrel_test::capturedLog();
      EXPECT_TRUE(std::filesystem::is_directory(folderAt + "/kept")) << "the folder and what it holds stay";
      EXPECT_FALSE(std::filesystem::exists(file));
      EXPECT_NE(log.find("The custom picture " + folderAt + " is left where it is: "), std::string::npos) << log;
      EXPECT_EQ(log.find(file), std::string::npos) << log;
    }
  }
  // The folder there and empty, as after most starts: nothing to say.
  TempRoot root;
  ASSERT_TRUE(std::filesystem::create_directories(CustomThemeFiles::folder()));
  std::filesystem::permissions(CustomThemeFiles::folder(), std::filesystem::perms::owner_all);
  vantrel_test::captureLog();
  CustomThemeFiles::deleteCustomThemeFiles();
  const std::string log = vantrel_test::capturedLog();
  EXPECT_EQ(log.find("custom picture"), std::string::npos) << log;
}

// The user's own folder that others could enter is narrowed to 0700 before its picture is used.
TEST(CustomThemeFiles, TheUsersOwnFolderOpenToAllIsNarrowedBeforeItsPictureIsUsed) {
  TempRoot root;
  const std::string folder = root / "/Library/Application Support/Vantrel Obrixa";
  std::filesystem::create_directories(folder);
  writeFile(folder + "/hs17.bmp", CustomThemeBitmap::greyScale16(uniform(grey(255))));
  chmod(folder.c_str(), 0777);
  EXPECT_EQ(CustomThemeFiles::existingBitmapPath(), CustomThemeFiles::bitmapPath());
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// What another local user leaves in or in place of the user's picture folder.
struct HostilePictures {
  const char* what;
  // Leaves a picture the meter would take (`folder` has no final '/'; `elsewhere` is outside the
  // program's folders); returns the path of his picture that must stay as it is ("" for none).
  std::string (*leave)(const std::string& folder, const std::string& elsewhere, const std::string& picture);
  // The folder itself is refused: nothing is written there either.
  bool folderRefused;
};

std::string leaveBoth(const std::string& folder, const std::string& picture) {
  std::filesystem::create_directories(folder);
  writeFile(folder + "/hs17.bmp", picture);
  writeFile(folder + "/hs18.png", CustomThemeBitmap::pngPreview(picture));
  return folder + "/hs17.bmp";
}

const HostilePictures kHostilePictures[] = {
    {"another user's folder",
     [](const std::string& folder, const std::string&, const std::string& picture) {
       const std::string left = leaveBoth(folder, picture);
       vantrel_test::OtherUser::give(left, 0644);
       vantrel_test::OtherUser::give(folder, 0755);
       return left;
     },
     true},
    {"another user's folder, open to all",
     [](const std::string& folder, const std::string&, const std::string& picture) {
       const std::string left = leaveBoth(folder, picture);
       vantrel_test::OtherUser::give(left, 0666);
       vantrel_test::OtherUser::give(folder, 0777);
       return left;
     },
     true},
    {"the folder a link to another folder",
     [](const std::string& folder, const std::string& elsewhere, const std::string& picture) {
       const std::string left = leaveBoth(elsewhere, picture);
       std::filesystem::create_directories(std::filesystem::path(folder).parent_path());
       std::filesystem::create_directory_symlink(elsewhere, folder);
       return left;
     },
     true},
    {"the picture a link",
     [](const std::string& folder, const std::string& elsewhere, const std::string& picture) {
       leaveBoth(folder, picture);
       const std::string left = leaveBoth(elsewhere, picture);
       std::filesystem::remove(folder + "/hs17.bmp");
       std::filesystem::create_symlink(left, folder + "/hs17.bmp");
       return left;
     },
     false},
    {"the picture another user's",
     [](const std::string& folder, const std::string&, const std::string& picture) {
       const std::string left = leaveBoth(folder, picture);
       std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
       vantrel_test::OtherUser::give(left, 0644);
       return std::string();  // in the user's own folder: replaced by the user's next picture
     },
     false},
    {"the picture a FIFO",
     [](const std::string& folder, const std::string&, const std::string&) {
       std::filesystem::create_directories(folder);
       std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
       mkfifo((folder + "/hs17.bmp").c_str(), 0600);
       return std::string();
     },
     false},
};

void PrintTo(const HostilePictures& pictures, std::ostream* out) { *out << pictures.what; }

class HostilePicturesTest : public ::testing::TestWithParam<HostilePictures> {};

// His picture is neither shown, sent to the meter, written through nor removed; the refusal is
// given as the reason the picture could not be sent.
TEST_P(HostilePicturesTest, NothingOfHisIsReadOrWrittenThrough) {
  if (!vantrel_test::OtherUser::available()) GTEST_SKIP() << "needs root, to leave files as another user";
  TempRoot root;
  const std::string folder = root / "/Library/Application Support/Vantrel Obrixa";
  const std::string picture = CustomThemeBitmap::greyScale16(uniform(grey(255)));
  const std::string left = GetParam().leave(folder, root / "/elsewhere", picture);

  EXPECT_NE(CustomThemeFiles::existingBitmapPath(), CustomThemeFiles::bitmapPath());
  if (GetParam().folderRefused) { EXPECT_NE(CustomThemeFiles::existingPreviewPath(), CustomThemeFiles::previewPath()); }
  auto device = std::make_unique<stDeviceObject>();
  std::string reason;
  EXPECT_FALSE(CustomThemeFiles::loadIntoDevice(*device, reason));
  EXPECT_NE(reason.find("refused"), std::string::npos) << reason;
  EXPECT_EQ(device->nCustomThemeSize_$custthm, 0);

  const std::string mine = CustomThemeBitmap::greyScale16(uniform(grey(0)));
  std::memcpy(device->sz_CustomThemeData_$custthm, mine.data(), mine.size());
  device->nCustomThemeSize_$custthm = static_cast<int32_t>(mine.size());
  const bool written(CustomThemeFiles::writeFromDevice(*device));
  EXPECT_EQ(written, !GetParam().folderRefused);
  if (written) {
    EXPECT_TRUE(readFile(CustomThemeFiles::bitmapPath()) == mine) << "the user's own picture was not written";
    EXPECT_EQ(CustomThemeFiles::existingBitmapPath(), CustomThemeFiles::bitmapPath());
  }
  CustomThemeFiles::deleteCustomThemeFiles();
  if (left.empty()) return;
  EXPECT_TRUE(readFile(left) == picture) << left << " was written through";
  struct stat info {};
  ASSERT_EQ(lstat(left.c_str(), &info), 0) << left << " was removed";
  EXPECT_TRUE(S_ISREG(info.st_mode));
}

INSTANTIATE_TEST_SUITE_P(CustomThemeFiles, HostilePicturesTest, ::testing::ValuesIn(kHostilePictures),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
