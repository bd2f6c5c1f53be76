// Install: the package is downloaded from the test's HTTPS update service, checked against its
// digest, reported, unpacked in the private work folder and handed on; bad packages are refused
// after four downloads, hostile ones never write outside, Cancel ends the transfer at once, and
// nothing is marked or moved before a package passed its check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "SHA1.h"
#include "SoftwareUpdateInstall.h"
#include "TestZip.h"
#include "UpdateChecker.h"
#include "UpdateServiceFixture.h"
#include "ReportPreferencesPath.h"
#include "UpdateWorkFiles.h"

namespace {

using vantrel_test::makeZip;
using vantrel_test::TestZipEntry;
namespace fs = std::filesystem;

std::string sha1Hex(const std::string& bytes) {
  SHA1 sha;
  sha.addBytes(bytes);
  return SHA1::hexDigest(sha.getDigest());
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SoftwareUpdateInstallTest : public UpdateServiceFixture {
 protected:
  void SetUp() override {
    UpdateServiceFixture::SetUp();
    SoftwareUpdateInstall::flagForRequest = 0;
    image_ = std::string(30000, '\0');
    for (size_t i = 0; i < image_.size(); ++i) image_[i] = static_cast<char>(i * 13 + i / 256);
    inner_ = makeZip({{"meter.bin", image_},
                      {"MacInstaller/", "", TestZipEntry::Folder},
                      {"MacInstaller/App.pkg", "installer"},
                      {"WindowsInstaller/setup.exe", "setup"}});
  }

  std::string package(const std::string& digestText) const {
    return makeZip({{"UpdatePack.zip", inner_}, {"UpdatePack.txt", digestText}});
  }
  std::string goodPackage() const { return package(sha1Hex(inner_)); }

  // Checks for updates (the offer goes into the update state), then serves `bytes` as the package.
  void offer(const std::string& description, const std::string& bytes, int fileSize = -1) {
    offerUpdate(description, "/packages/update.zip", fileSize < 0 ? static_cast<int>(bytes.size()) : fileSize);
    server_->serve("/packages/update.zip", Reply{200, bytes, false, static_cast<size_t>(-1), 4096});
    UpdateChecker checker;
    ASSERT_EQ(checker.webserviceRequest(true), 0);
    ASSERT_EQ(UpdateManager::sharedManager().flag(), 1);
  }

  SoftwareUpdateInstall::Result install(bool meterUpdate, SoftwareUpdateInstall* installer = nullptr) {
    SoftwareUpdateInstall own;
    SoftwareUpdateInstall& run = installer != nullptr ? *installer : own;
    std::optional<SoftwareUpdateInstall::Result> result;
    progress_.clear();
    run.downloadApplication(
        meterUpdate, [this](const SoftwareUpdateInstall::Progress& p) { progress_.push_back(p.percent); },
        [&](const SoftwareUpdateInstall::Result& r) { result = r; });
    EXPECT_TRUE(runUntil([&] { return result.has_value(); }));
    return result.value_or(SoftwareUpdateInstall::Result{});
  }

  std::vector<std::string> statusBodies() {
    std::vector<std::string> bodies;
    for (const auto& request : server_->requests("/USSFinal2/StatusUpdateServlet")) bodies.push_back(request.body);
    return bodies;
  }
  std::string work(std::string_view relative) { return UpdateWorkFiles::path(relative); }

  std::string image_, inner_;
  std::vector<int> progress_;
};

// A whole report preferences file: its six records.
constexpr const char* kPreferencesText = "Ingrid\t\tBerg\t\t0\t\r\n1\t\r\n6110\t0\t0\t0\t0\t\r\n0\t70\t180\t60\t\r\n0\t0\t\t\t\r\n0\t0\t\r\n";

TEST_F(SoftwareUpdateInstallTest, FirmwarePackageIsVerifiedUnpackedAndHandedOn) {
  std::string preferences = reportPreferencesPath();
  fs::create_directories(fs::path(preferences).parent_path());
  std::ofstream(preferences) << kPreferencesText;
  offer(kFirmwareOnly, goodPackage());
  SoftwareUpdateInstall::Result result = install(false);

  EXPECT_EQ(result.outcome, SoftwareUpdateInstall::Outcome::Installed) << result.detail;
  EXPECT_TRUE(result.firmwareReady) << "a firmware-only update goes to the meter";
  EXPECT_EQ(result.savedPackagePath, "");
  EXPECT_EQ(result.downloads, 1);
  EXPECT_EQ(result.alertMessageId, 0);
  EXPECT_EQ(fileText(work("SoftwareUpdate/UpdatePack/meter.bin")), image_);
  EXPECT_TRUE(fs::exists(work("SoftwareUpdate/UpdatePack/Windows/setup.exe")));
  EXPECT_FALSE(fs::exists(work("WEBDATA")));
  EXPECT_TRUE(UpdateWorkFiles::exists(UpdateWorkFiles::kUpdateMarker));
  EXPECT_EQ(UpdateWorkFiles::readMarker(UpdateWorkFiles::kInstallDoneMarker), sha1Hex(image_));
  EXPECT_EQ(fileText(preferences), kPreferencesText) << "the preferences are copied, never moved";
  EXPECT_EQ(fileText(work("Back up/Reportsettting.mrx")), kPreferencesText);
  EXPECT_EQ(fs::status(UpdateWorkFiles::path("")).permissions() & fs::perms::all, fs::perms(0700));

  auto downloads = server_->requests("/packages/update.zip");
  ASSERT_EQ(downloads.size(), 1u);
  EXPECT_EQ(downloads[0].method, "POST");
  EXPECT_EQ(downloads[0].body, "");
  EXPECT_EQ(downloads[0].header("Content-Length"), "0");
  EXPECT_EQ(statusBodies(),
            std::vector<std::string>{std::string("appID=0001&seckey=") + kKey +
                                     "&userID=001&dateTime=20260314%2009%3A26&currentVersion=1.0.0&downloadStatus=1"
                                     "&ip=" + UpdateChecker::getIPAddress() +
                                     "&meterID=100&osName=Linux&osVersion=12.5&processorVersion=Test%20Core%20i5"
                                     "&servicePackVer=NA&pcAppName=vantrel-obrixa&pcAppTimeZone=Europe"
                                     "&pcAppLanguage=English&meterID=DOS0000000077&meterModel=NA&meterVersion=NA"
                                     "&meterLang=fr_FR&meterHardwareVersion=4"});
  ASSERT_FALSE(progress_.empty());
  EXPECT_TRUE(std::is_sorted(progress_.begin(), progress_.end()));
  EXPECT_EQ(progress_.back(), 100);
  EXPECT_EQ(UpdateManager::sharedManager().progressBarpercentage(), 100);
  EXPECT_EQ(UpdateManager::sharedManager().progressBarStatus(), 10);
  EXPECT_EQ(UpdateManager::sharedManager().downloadStatus(), UpdateManager::kDigestMatched);
}

TEST_F(SoftwareUpdateInstallTest, ApplicationPackageIsSavedForTheUser) {
  struct Case {
    bool meterUpdate;
    bool firmwareReady;
  } cases[] = {{false, false}, {true, true}};
  for (const Case& c : cases) {
    offer(kBothSections, goodPackage());
    UpdateWorkFiles::writeMarker(UpdateWorkFiles::kUpdateMarker);  // left from an earlier update
    SoftwareUpdateInstall::Result result = install(c.meterUpdate);
    ASSERT_EQ(result.outcome, SoftwareUpdateInstall::Outcome::Installed) << result.detail;
    EXPECT_EQ(result.firmwareReady, c.firmwareReady);
    EXPECT_EQ(result.savedPackagePath, UpdateWorkFiles::savedPackagesFolder() + "UpdatePack.zip");
    EXPECT_EQ(fileText(result.savedPackagePath), inner_);
    EXPECT_EQ(UpdateWorkFiles::exists(UpdateWorkFiles::kUpdateMarker), c.firmwareReady);
    EXPECT_EQ(UpdateWorkFiles::exists(UpdateWorkFiles::kInstallDoneMarker), c.firmwareReady);
  }
}

TEST_F(SoftwareUpdateInstallTest, AWrongDigestIsDownloadedFourTimesThenRefused) {
  offer(kFirmwareOnly, package(std::string(40, 'A')));
  for (int round = 1; round <= 2; ++round) {
    SoftwareUpdateInstall::Result result = install(true);
    EXPECT_EQ(result.outcome, SoftwareUpdateInstall::Outcome::PackageRefused);
    EXPECT_EQ(result.alertMessageId, SoftwareUpdateInstall::kPackageRefusedAlert);
    EXPECT_EQ(result.downloads, SoftwareUpdateInstall::kMaxDownloads) << "round " << round;
    EXPECT_EQ(server_->requests("/packages/update.zip").size(), 4u * round);
    std::vector<std::string> statuses = statusBodies();
    ASSERT_EQ(statuses.size(), 4u * round);
    for (const std::string& body : statuses) EXPECT_NE(body.find("&downloadStatus=2&"), std::string::npos);
    EXPECT_EQ(SoftwareUpdateInstall::flagForRequest, 0) << "the alert starts the count again";
    EXPECT_EQ(UpdateManager::sharedManager().downloadStatus(), UpdateManager::kDigestFailed);
    EXPECT_FALSE(UpdateWorkFiles::exists(UpdateWorkFiles::kUpdateMarker)) << "no marker before a passed check";
    EXPECT_FALSE(UpdateWorkFiles::exists(UpdateWorkFiles::kInstallDoneMarker));
    EXPECT_FALSE(fs::exists(work("SoftwareUpdate/UpdatePack")));
  }
}

TEST_F(SoftwareUpdateInstallTest, PackagesThatCannotPassAreRefused) {
  std::string digest = sha1Hex(inner_);
  std::string lowerDigest = digest;
  for (char& c : lowerDigest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Case {
    const char* what;
    std::string bytes;
    int downloads;
  } cases[] = {
      {"digest with a line end", package(digest + "\n"), 4},
      {"digest in lower case", package(lowerDigest), 4},
      {"only the inner archive", makeZip({{"UpdatePack.zip", inner_}}), 4},
      {"a third file", makeZip({{"UpdatePack.zip", inner_}, {"a.txt", digest}, {"b.txt", digest}}), 4},
      {"two inner archives", makeZip({{"a.zip", inner_}, {"b.ZIP", digest}}), 4},
      {"climbs out", makeZip({{"UpdatePack.zip", inner_}, {"../x", digest}}), 4},
      {"absolute name", makeZip({{"UpdatePack.zip", inner_}, {"/tmp/vantrel-update-x", digest}}), 4},
      {"symbolic link", makeZip({{"UpdatePack.zip", "", TestZipEntry::Symlink, "/etc/passwd"}, {"d.txt", digest}}), 4},
      {"not a zip", "garbage", 4},
      // The inner archive passes its check but may not be unpacked: reported, refused, no retry.
      {"hostile inner archive", [] {
         std::string hostile = makeZip({{"../meter.bin", "x"}});
         return makeZip({{"UpdatePack.zip", hostile}, {"UpdatePack.txt", sha1Hex(hostile)}});
       }(),
       1},
  };
  for (const Case& c : cases) {
    SoftwareUpdateInstall::flagForRequest = 0;
    offer(kFirmwareOnly, c.bytes);
    size_t before = server_->requests("/packages/update.zip").size();
    SoftwareUpdateInstall::Result result = install(true);
    EXPECT_EQ(result.outcome, SoftwareUpdateInstall::Outcome::PackageRefused) << c.what;
    EXPECT_EQ(result.alertMessageId, SoftwareUpdateInstall::kPackageRefusedAlert) << c.what;
    EXPECT_EQ(result.downloads, c.downloads) << c.what;
    EXPECT_EQ(server_->requests("/packages/update.zip").size() - before, static_cast<size_t>(c.downloads));
    EXPECT_FALSE(UpdateWorkFiles::exists(UpdateWorkFiles::kUpdateMarker)) << c.what;
    EXPECT_FALSE(fs::exists(work("x")) || fs::exists(work("SoftwareUpdate/x")) || fs::exists(root_.path() + "/x"))
        << c.what;
    EXPECT_FALSE(fs::exists("/tmp/vantrel-update-x")) << c.what;
    EXPECT_FALSE(fs::exists(work("meter.bin")) || fs::exists(work("SoftwareUpdate/meter.bin"))) << c.what;
  }
}

TEST_F(SoftwareUpdateInstallTest, LimitsOnTheDownloadAndTheUnpackedFiles) {
  struct Case {
    const char* what;
    uint64_t maxPackage;
    UpdateArchive::Limits package, inner;
    int downloads;
  } cases[] = {
      {"package larger than allowed", 1000, UpdateArchive::kPackageLimits, UpdateArchive::kInnerLimits, 4},
      {"too many package entries", 1 << 20, {1, 1 << 20, 1 << 20}, UpdateArchive::kInnerLimits, 4},
      {"inner file too large", 1 << 20, UpdateArchive::kPackageLimits, {16, 1000, 1 << 20}, 1},
  };
  for (const Case& c : cases) {
    SoftwareUpdateInstall::flagForRequest = 0;
    offer(kFirmwareOnly, goodPackage());
    SoftwareUpdateInstall installer;
    installer.setLimits(c.maxPackage, c.package, c.inner);
    SoftwareUpdateInstall::Result result = install(true, &installer);
    EXPECT_EQ(result.outcome, SoftwareUpdateInstall::Outcome::PackageRefused) << c.what;
    EXPECT_EQ(result.downloads, c.downloads) << c.what;
    EXPECT_FALSE(UpdateWorkFiles::exists(UpdateWorkFiles::kUpdateMarker)) << c.what;
  }
}

TEST_F(SoftwareUpdateInstallTest, CancelEndsTheTransferAndLeavesNothing) {
  std::string bytes = goodPackage() + std::string(1 << 20, 'z');  // a long tail keeps it coming
  offer(kFirmwareOnly, bytes);
  server_->serve("/packages/update.zip", Reply{200, bytes, false, 64 * 1024, 4096});
  SoftwareUpdateInstall installer;
  std::optional<SoftwareUpdateInstall::Result> result;
  int lastPercent = -1;
  installer.downloadApplication(
      true, [&](const SoftwareUpdateInstall::Progress& p) { lastPercent = p.percent; },
      [&](const SoftwareUpdateInstall::Result& r) { result = r; });
  ASSERT_TRUE(runUntil([&] { return lastPercent > 0; }));
  installer.connectCancelAction();
  EXPECT_EQ(UpdateManager::sharedManager().cancelStatus(), 0);
  ASSERT_TRUE(runUntil([&] { return result.has_value(); }, 10000)) << "the held transfer must end at once";
  EXPECT_EQ(result->outcome, SoftwareUpdateInstall::Outcome::Cancelled);
  EXPECT_LT(lastPercent, 100);
  EXPECT_FALSE(fs::exists(work("SoftwareUpdate")));
  EXPECT_FALSE(UpdateWorkFiles::exists(UpdateWorkFiles::kUpdateMarker));
  EXPECT_TRUE(statusBodies().empty()) << "nothing was checked, nothing reported";
}

TEST_F(SoftwareUpdateInstallTest, UnknownSizeShowsNoPercentage) {
  offer(kFirmwareOnly, goodPackage(), 0);
  SoftwareUpdateInstall::Result result = install(true);
  EXPECT_EQ(result.outcome, SoftwareUpdateInstall::Outcome::Installed) << result.detail;
  ASSERT_FALSE(progress_.empty());
  for (int percent : progress_) EXPECT_EQ(percent, -1);
  EXPECT_EQ(UpdateManager::sharedManager().progressBarpercentage(), 0);
}

TEST_F(SoftwareUpdateInstallTest, OfflineOrServerTroubleEndsWithoutMarks) {
  offer(kFirmwareOnly, goodPackage());
  server_->serve("/packages/update.zip", Reply{500, "broken"});
  SoftwareUpdateInstall::Result broken = install(true);
  EXPECT_EQ(broken.outcome, SoftwareUpdateInstall::Outcome::ServerUnavailable);
  EXPECT_EQ(broken.downloads, 1);
  EXPECT_TRUE(statusBodies().empty());

  writeSettings(root_.path() + "/no-such-authority.pem");
  SoftwareUpdateInstall::Result offline = install(true);
  EXPECT_EQ(offline.outcome, SoftwareUpdateInstall::Outcome::Offline);
  EXPECT_EQ(offline.alertMessageId, SoftwareUpdateInstall::kOfflineAlert);
  EXPECT_EQ(server_->requests("/packages/update.zip").size(), 1u);
  EXPECT_FALSE(UpdateWorkFiles::exists(UpdateWorkFiles::kUpdateMarker));
}

}  // namespace
