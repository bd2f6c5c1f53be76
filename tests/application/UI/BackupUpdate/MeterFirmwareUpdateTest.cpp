// The start of a meter firmware update from the unpacked package: only the verified image of
// the private work folder is taken, and what is not is refused before the meter link is used.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CapturedLog.h"
#include "DamagedFile.h"
#include "DamagedFileCases.h"
#include "GlobalVariableClass.h"
#include "MeterFirmwareUpdate.h"
#include "SHA1.h"
#include "TempRoot.h"
#include "ReportPreferencesPath.h"
#include "UpdateWorkFiles.h"
#include "PrivateFolder.h"
#include "VantrelPath.h"

namespace {

namespace fs = std::filesystem;

// The install-done marker holds the image's digest in this hex form, so the tests use it to write
// a record that matches, or one that does not.
std::string sha1Hex(const std::string& bytes) {
  SHA1 sha;
  sha.addBytes(bytes);
  return SHA1::hexDigest(sha.getDigest());
}

class MeterFirmwareUpdateTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so each starts with its own temporary root and no
  // markers from the test before.
  void SetUp() override { ASSERT_TRUE(root_.ok()); }
  // An unpacked firmware package as the install leaves it.
  void unpacked(const std::string& image, const std::string& recorded) {
    fs::create_directories(UpdateWorkFiles::path(UpdateWorkFiles::kUpdatePack));
    std::ofstream(UpdateWorkFiles::path("SoftwareUpdate/UpdatePack/meter.bin"), std::ios::binary) << image;
    // The two markers do different work: this one makes an update pending, and the next carries
    // the recorded digest that the image is compared with.
    ASSERT_TRUE(UpdateWorkFiles::writeMarker(UpdateWorkFiles::kUpdateMarker));
    ASSERT_TRUE(UpdateWorkFiles::writeMarker(UpdateWorkFiles::kInstallDoneMarker, recorded));
  }
  MeterFirmwareUpdate::Start start() {
    MeterFirmwareUpdate update(state_);
    // Each call uses a new object, as a fresh start of the application would. A refused start is
    // told by its return value alone, so any status callback fails the test.
    return update.checkForFirmwareUpdate([](const MeterFirmwareUpdate::Status&) { FAIL() << "no status expected"; });
  }

  vantrel::testing::TempRoot root_;
  GlobalVariableClass state_;  // no meter link: nothing may reach it
};

TEST_F(MeterFirmwareUpdateTest, WithoutAPendingUpdateTheUpdateFoldersAreCleared) {
  fs::create_directories(UpdateWorkFiles::path(UpdateWorkFiles::kUpdatePack));
  // Only the install-done marker is left here. Without the update marker it does not count as a
  // pending update, and both folders are removed as leftovers.
  UpdateWorkFiles::writeMarker(UpdateWorkFiles::kInstallDoneMarker, "x");
  EXPECT_EQ(start(), MeterFirmwareUpdate::Start::NothingPending);
  EXPECT_FALSE(UpdateWorkFiles::exists(UpdateWorkFiles::kSoftwareUpdate));
  EXPECT_FALSE(UpdateWorkFiles::exists(UpdateWorkFiles::kBackUp));
  EXPECT_EQ(state_.malClient(), nullptr);
}

TEST_F(MeterFirmwareUpdateTest, OnlyTheVerifiedImageOfTheWorkFolderIsTaken) {
  const std::string image(5000, 'i');
  std::string outside = root_.path() + "/planted.bin";
  // The file outside holds the same bytes as the verified image, so its digest would match. The
  // link case can therefore only be refused for being a link.
  std::ofstream(outside) << image;
  struct Case {
    const char* what;
    std::function<void()> arrange;
  } cases[] = {
      {"no image",
       [&] {
         unpacked(image, sha1Hex(image));
         fs::remove(UpdateWorkFiles::path("SoftwareUpdate/UpdatePack/meter.bin"));
       }},
      {"image changed after its check", [&] { unpacked(image + "x", sha1Hex(image)); }},
      {"no recorded digest", [&] { unpacked(image, ""); }},
      {"image is a link out of the folder",
       [&] {
         unpacked(image, sha1Hex(image));
         std::string inside = UpdateWorkFiles::path("SoftwareUpdate/UpdatePack/meter.bin");
         fs::remove(inside);
         fs::create_symlink(outside, inside);
       }},
  };
  for (const Case& c : cases) {
    // Each case writes the image and both markers again, because the start before it removed the
    // markers.
    c.arrange();
    EXPECT_EQ(start(), MeterFirmwareUpdate::Start::NoImage) << c.what;
    // A refusal clears both markers, so the same bad package is not taken up again at the next
    // start.
    EXPECT_FALSE(UpdateWorkFiles::exists(UpdateWorkFiles::kUpdateMarker)) << c.what;
    EXPECT_FALSE(UpdateWorkFiles::exists(UpdateWorkFiles::kInstallDoneMarker)) << c.what;
    EXPECT_EQ(state_.malClient(), nullptr) << c.what << ": the meter link was not even made";
  }
}

// Lines of `log` that name `path`.
size_t linesNaming(const std::string& log, const std::string& path) {
  size_t lines = 0;
  // After a match the search goes on from the end of that line, so a line naming the path twice
  // counts once. For path "p" in "a p p\nb p" the matches are at 2 and 8, which gives 2. On a last
  // line without a newline find gives npos, and searching from npos ends the loop.
  for (size_t at = log.find(path); at != std::string::npos; at = log.find(path, log.find('\n', at)))
    ++lines;
  return lines;
}

// A record of the verified image damaged in each way stops the update as a missing image does,
// and is logged and told once and set aside, so that the failure alert is not all there is.
TEST_F(MeterFirmwareUpdateTest, ADamagedRecordOfTheImageIsToldOnceAndSetAside) {
  const std::string image(5000, 'i');
  std::vector<DamagedFile::Notice> notices;
  DamagedFile::setListener([&](const DamagedFile::Notice& notice) { notices.push_back(notice); });
  for (const auto& c : vantrel_test::damagedFileCases()) {
    SCOPED_TRACE(c.name);
    notices.clear();
    // The folder is emptied for each case, so a copy set aside by the case before cannot be
    // mistaken for this one's.
    fs::remove_all(UpdateWorkFiles::path(UpdateWorkFiles::kBackUp));
    unpacked(image, sha1Hex(image));
    const std::string marker = UpdateWorkFiles::path(UpdateWorkFiles::kInstallDoneMarker);
    // The good record is removed first, so that what the case leaves at this path is the only
    // record there.
    fs::remove(marker);
    if (!c.leave(marker, sha1Hex(image))) continue;  // root reads any file: nothing is unreadable to it
    // Capturing begins after the arrangement, so the count below covers only what the start itself
    // logs.
    vantrel_test::captureLog();
    EXPECT_EQ(start(), MeterFirmwareUpdate::Start::NoImage);
    const std::string log = vantrel_test::capturedLog();
    EXPECT_EQ(linesNaming(log, marker), 1u) << log;
    EXPECT_NE(log.find("The update marker " + marker), std::string::npos) << log;
    ASSERT_EQ(notices.size(), 1u) << "told once";
    EXPECT_FALSE(notices[0].keptAs.empty());
    // The helper answers with an empty string when the file was set aside as it should be;
    // otherwise its text shows up in the failure message.
    EXPECT_EQ(vantrel_test::setAsideOnce(marker, c.kind), "");
    EXPECT_EQ(state_.malClient(), nullptr) << "the meter link was not even made";
  }
  // The listener refers to the local `notices`, so it must be gone before this function returns.
  DamagedFile::setListener(nullptr);
  DamagedFile::takeWaiting();
}

TEST_F(MeterFirmwareUpdateTest, AWorkFolderOthersCanReachIsNotUsed) {
  std::string folder = vantrel::rootPath("/tmp/Merinth/Vantrel_Obrixa");
  std::string error;
  fs::create_directories(fs::path(folder).parent_path());
  std::string elsewhere = root_.path() + "/elsewhere";
  fs::create_directories(elsewhere + "/SoftwareUpdate/UpdatePack");
  fs::create_directories(elsewhere + "/Back up");
  // The folder behind the link holds a pending marker. Had the link been followed, the start would
  // have found an update there and not answered NothingPending.
  std::ofstream(elsewhere + "/Back up/Update.clf").close();
  fs::create_symlink(elsewhere, folder);
  EXPECT_EQ(PrivateFolder::ensureWorkFolder(error), "");
  EXPECT_EQ(start(), MeterFirmwareUpdate::Start::NothingPending);
  EXPECT_TRUE(fs::exists(elsewhere + "/SoftwareUpdate/UpdatePack")) << "nothing is done through the link";

  fs::remove(folder);
  fs::create_directory(folder);
  // The mode is set explicitly because the one given at creation depends on the umask.
  chmod(folder.c_str(), 0777);
  EXPECT_EQ(PrivateFolder::ensureWorkFolder(error), folder + "/");
  // Masking with perms::all leaves just the nine access bits to compare: 0777 has become 0700.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms(0700)) << "made private again";
}

TEST_F(MeterFirmwareUpdateTest, ParkedPreferencesComeBackOnlyWhereNoneAre) {
  // Whole preferences files: their six records.
  const std::string parked = "Parked\t\t\t\t0\t\r\n1\t\r\n\r\n\r\n\r\n\r\n";
  const std::string older = "Older\t\t\t\t0\t\r\n1\t\r\n\r\n\r\n\r\n\r\n";
  std::string preferences = reportPreferencesPath();
  UpdateWorkFiles::writeMarker(UpdateWorkFiles::kParkedPreferences, parked);
  // No preferences file exists yet, so the parked one is put in place and the call answers true.
  EXPECT_TRUE(UpdateWorkFiles::restoreParkedReportPreferences());
  std::ifstream restored(preferences);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(restored), {}), parked);
  UpdateWorkFiles::writeMarker(UpdateWorkFiles::kParkedPreferences, older);
  // Now a file is there. The call answers false, and the second read below still finds the first
  // text, not "Older".
  EXPECT_FALSE(UpdateWorkFiles::restoreParkedReportPreferences()) << "a newer file is never overwritten";
  std::ifstream kept(preferences);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), parked);
}

}  // namespace
