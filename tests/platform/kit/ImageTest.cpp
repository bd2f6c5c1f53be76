// Pictures are measured before they are decoded: one that claims more pixels than the kit holds
// is decoded scaled down (a JPEG) or refused with its size (anything else), and a file that is no
// regular file is refused without waiting for a writer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>

#include "CapturedLog.h"
#include "DamagedFileCases.h"
#include "Image.h"
#include "ImageCache.h"
#include "PictureBombs.h"
#include "TempRoot.h"

namespace {

using vantrel_test::PictureBombs;

TEST(ImageTest, PicturesAreBoundedBeforeTheyAreDecoded) {
  vantrel::testing::TempRoot root;
  struct Case {
    const char* what;
    std::string bytes;
    double width, height;  // 0: refused
    const char* reason;    // a part of the refusal
  } const cases[] = {
      {"a JPEG within the bound", PictureBombs::jpeg(300, 200), 300, 200, ""},
      {"a wide JPEG, decoded at a half", PictureBombs::jpeg(6000, 40), 3000, 20, ""},
      {"a PNG within the bound", PictureBombs::png(400, 300), 400, 300, ""},
      {"a PNG bomb", PictureBombs::png(8000, 8000), 0, 0, "8000 x 8000 pixels, larger than 4096 a side"},
      {"a JPEG claiming 40000 a side", PictureBombs::jpegClaiming(40000, 40000), 0, 0, "40000 x 40000"},
      {"not a picture", std::string(5000, 'x'), 0, 0, "is not a picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = root / "/picture";
    ASSERT_TRUE(PictureBombs::write(path, c.bytes));
    std::string reason;
    std::shared_ptr<kit::Image> image = kit::Image::load(path, &reason);
    if (c.width == 0) {
      EXPECT_EQ(image, nullptr);
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
      continue;
    }
    ASSERT_NE(image, nullptr) << reason;
    EXPECT_EQ(image->size().width, c.width);
    EXPECT_EQ(image->size().height, c.height);
  }
  // A header that claims 12000 pixels a side over a few bytes of data: never decoded whole.
  for (int side : {12000, 30000}) {
    const std::string path = root / "/claims.jpg";
    ASSERT_TRUE(PictureBombs::write(path, PictureBombs::jpegClaiming(side, side)));
    std::shared_ptr<kit::Image> image = kit::Image::load(path);
    if (image != nullptr) {
      EXPECT_LE(image->size().width, kit::Image::kMaxSide) << side;
      EXPECT_LE(image->size().height, kit::Image::kMaxSide) << side;
    }
  }
}

// A FIFO (no writer will come) or a link is refused at once, each for what it is.
TEST(ImageTest, AFifoOrALinkIsRefusedWithoutWaiting) {
  vantrel::testing::TempRoot root;
  const std::string fifo = root / "/picture.jpg";
  const std::string link = root / "/link.jpg";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(PictureBombs::write(root / "/real.jpg", PictureBombs::jpeg(10, 10)));
  std::filesystem::create_symlink(root / "/real.jpg", link);
  for (const auto& [path, why] : {std::pair{fifo, "is not a regular file"}, std::pair{link, "is a link"}}) {
    auto load = std::async(std::launch::async, [path = path] {
      std::string reason;
      return std::make_pair(kit::Image::load(path, &reason) != nullptr, reason);
    });
    if (load.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      // Lets the blocked reader go, so the test ends and tells.
      close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
      ADD_FAILURE() << path << ": the load waited for a writer";
      load.wait();
      continue;
    }
    const auto [loaded, reason] = load.get();
    EXPECT_FALSE(loaded) << path;
    EXPECT_EQ(reason, std::string("the file ") + why) << path;
  }
}

// A picture of the installation that is missing or damaged in any way gives no picture, the
// screen is drawn without it, and the log names it and why, once however often it is asked for.
TEST(ImageTest, APictureOfTheInstallationThatCannotBeUsedIsLoggedOnce) {
  vantrel::testing::TempRoot root;
  const std::string good = PictureBombs::png(40, 30);
  const std::vector<vantrel_test::DamagedFileCase> cases = vantrel_test::damagedOrMissingFileCases();
  for (size_t i = 0; i < cases.size(); ++i) {
    const vantrel_test::DamagedFileCase& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string path = root / ("/picture-" + std::to_string(i) + ".png");
    if (!c.leave(path, good)) continue;  // root reads any file: nothing is unreadable to it
    vantrel_test::captureLog();
    auto asked = std::async(std::launch::async, [&path] {
      return kit::ImageCache::image(path) == nullptr && kit::ImageCache::image(path) == nullptr;
    });
    if (asked.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      close(open(path.c_str(), O_WRONLY | O_NONBLOCK));  // lets a blocked reader go
      ADD_FAILURE() << "the picture waited for a writer";
    }
    EXPECT_TRUE(asked.get()) << "no picture";
    const std::string log = vantrel_test::capturedLog();
    const std::string line = "The picture " + path + " cannot be used (the file ";
    const size_t first = log.find(line);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "told once: " << log;
    EXPECT_NE(log.find("): it is drawn without it", first), std::string::npos) << log;
  }
}

}  // namespace
