/*
 * Downloads an update package on a worker thread, checks its inner archive against the digest file
 * beside it, and unpacks it for installation. startAttempt() copies what the worker needs into a
 * Plan, AttemptRun works from that and the abort flag, and the resulting Attempt goes to
 * finishAttempt(). There a failed check can start another download, while other endings go through
 * finish() to the caller's callback. AttemptRun doesn't touch the manager; progress and result
 * reach it through closures handed to the worker.
 */
#include "SoftwareUpdateInstall.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "SHA1.h"
#include "TextCase.h"
#include "UpdateAddress.h"
#include "UpdateChecker.h"
#include "UpdateHttps.h"
#include "UpdateManager.h"
#include "UpdateRequestDetails.h"
#include "UpdateServiceForm.h"
#include "UpdateWorkFiles.h"
#include "VantrelPath.h"
#include "fileio.h"

// Static, so the count of repeated downloads is shared by all objects of this class.
int SoftwareUpdateInstall::flagForRequest = 0;

namespace {

// A stalled download ends after this long without a byte.
constexpr int kIdleSeconds = 12;
constexpr int kStatusTimeoutSeconds = 30;
// The digest file is read up to its first line end, at most this many bytes.
constexpr size_t kDigestReadBytes = 49;

// `word` must be lower case, because only `text` is lowered.
bool containsNoCase(const std::string& text, std::string_view word) {
  return textcase::asciiLower(text).find(word) != std::string::npos;
}

// Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole name is returned.
std::string baseName(const std::string& relative) { return relative.substr(relative.rfind('/') + 1); }

// The digest file's text as the check reads it: at most 49 bytes, up to and with the first LF.
std::optional<std::string> digestFileText(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  char buffer[kDigestReadBytes];
  ssize_t n = read(fd, buffer, sizeof buffer);
  close(fd);
  if (n < 0) return std::nullopt;
  std::string text(buffer, static_cast<size_t>(n));
  size_t lineEnd = text.find('\n');
  if (lineEnd != std::string::npos) text.resize(lineEnd + 1);
  return text;
}

// Copies a file through a temporary name in the target's folder.
bool copyFile(const std::string& from, const std::string& to) {
  std::string temporary = to + ".part";
  std::error_code error;
  // copy_file refuses an existing target by default, so a leftover from an interrupted copy has to
  // go first.
  std::filesystem::remove(temporary, error);
  if (!std::filesystem::copy_file(from, temporary, error)) return false;
  std::filesystem::permissions(temporary, std::filesystem::perms(0644), error);
  // Both names are in one folder, so the rename replaces the target in one step and no half-copied
  // file appears under the final name.
  std::filesystem::rename(temporary, to, error);
  if (error) std::filesystem::remove(temporary, error);
  return !error;
}

}  // namespace

// What one download needs, taken on the main thread.
struct SoftwareUpdateInstall::Plan {
  // The worker's closure holds its own copy, so later changes to the manager or the limits don't
  // reach a running attempt.
  UpdateRequestDetails details;
  std::string address;
  // Zero or less means the size is unknown, and progress then has no percentage.
  int fileSize = 0;
  // Set for the first attempt; repeated ones skip the check.
  bool checkOnline = false;
  // Firmware and application are independent, and one package can serve both.
  bool firmware = false;
  bool application = false;
  uint64_t maxPackageBytes = 0;
  UpdateArchive::Limits packageLimits{};
  UpdateArchive::Limits innerLimits{};
};

// How one download ended.
struct SoftwareUpdateInstall::Attempt {
  // The kind decides what follows: CheckFailed can lead to another download, whereas Unusable ends
  // the update, as a local problem or an unusable archive.
  enum Kind { Offline, DownloadFailed, Cancelled, CheckFailed, Unusable, Installed } kind = DownloadFailed;
  std::string detail;
  bool firmwareReady = false;
  std::string savedPackagePath;

  static Attempt with(Kind kind, std::string detail = {}) {
    Attempt attempt;
    attempt.kind = kind;
    attempt.detail = std::move(detail);
    return attempt;
  }
};

// One download, its check and its hand-over, on the worker thread.
class SoftwareUpdateInstall::AttemptRun {
 public:
  AttemptRun(const Plan& plan, const std::atomic<bool>& abort,
             std::function<void(const Progress&)> report)
      : plan_(plan), abort_(abort), report_(std::move(report)) {}

  // Each step needs the one before it. The abort flag is looked at between steps, because verify()
  // and handOn() don't read it; once handOn() has begun, a cancel no longer changes the outcome.
  // The service is told the result of the digest check before anything is handed on.
  Attempt run() {
    if (plan_.checkOnline && !online()) return Attempt::with(Attempt::Offline);
    if (UpdateWorkFiles::path("").empty()) return Attempt::with(Attempt::Unusable, "the work folder is not private");
    if (std::optional<Attempt> failed = download()) return *failed;
    if (abort_) return Attempt::with(Attempt::Cancelled);
    std::string why;
    std::optional<std::string> innerArchive = verify(why);
    sendStatusDownload(innerArchive ? UpdateManager::kDigestMatched : UpdateManager::kDigestFailed);
    if (!innerArchive) {
      // What was unpacked from a package that failed its check is not kept.
      UpdateWorkFiles::remove(UpdateWorkFiles::kSoftwareUpdate);
      return Attempt::with(Attempt::CheckFailed, why);
    }
    if (abort_) return Attempt::with(Attempt::Cancelled);
    return handOn(*innerArchive);
  }

 private:
  bool online() {
    return UpdateChecker::serviceAnswers(plan_.details.serviceHost, plan_.details.certificateAuthorities, &abort_);
  }

  // Downloads the package into "WEBDATA"; how it failed, or nothing when it came whole.
  std::optional<Attempt> download() {
    std::string why;
    // Checked against the service host before a file is created, and the download uses the checked
    // address, not the one in the plan.
    std::optional<std::string> address =
        UpdateAddress::checkedDownloadAddress(plan_.address, plan_.details.serviceHost, &why);
    if (!address) return Attempt::with(Attempt::DownloadFailed, "package address refused: " + why);
    std::string file = UpdateWorkFiles::path(UpdateWorkFiles::kWebData);
    // The old file is removed so that O_EXCL can insist on creating a new one. If something
    // reappears under that name, even a link, the open fails instead of writing into it.
    unlink(file.c_str());
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Attempt::with(Attempt::Unusable, "cannot write the package");
    // A value that no percentage takes, not even -1 for an unknown size, so the first bytes
    // received are reported.
    int lastPercent = -2;
    uint64_t lastReported = 0;
    auto keepGoing = [&](uint64_t received) {
      // Multiplied in 64 bits and capped at 100, in case more arrives than was announced. With a
      // size of 2000000, 500000 received bytes give 25.
      int percent = plan_.fileSize > 0
                        ? static_cast<int>(std::min<uint64_t>(100, received * 100 / static_cast<uint64_t>(plan_.fileSize)))
                        : -1;
      // Reports when the percentage changes or after another 1 MiB. With an unknown size the
      // percentage stays at -1, so the second condition keeps the display moving.
      if (received > 0 && (percent != lastPercent || received - lastReported >= (1u << 20))) {
        lastPercent = percent, lastReported = received;
        report_(Progress{percent, received});
      }
      return !abort_.load();
    };
    std::string error;
    UpdateHttps::DownloadResult result = UpdateHttps::download(*address, plan_.details.certificateAuthorities, fd,
                                                               plan_.maxPackageBytes, kIdleSeconds, keepGoing, &error);
    // A write error can first show up at close, so its result counts towards success.
    bool closed = close(fd) == 0;
    // A package that did not come whole is not kept.
    if (result != UpdateHttps::DownloadResult::Done || !closed) unlink(file.c_str());
    switch (result) {
      case UpdateHttps::DownloadResult::Cancelled: return Attempt::with(Attempt::Cancelled);
      case UpdateHttps::DownloadResult::Failed: return Attempt::with(Attempt::DownloadFailed, error);
      // Handled like a wrong digest: the service is told, and finishAttempt() may download again.
      case UpdateHttps::DownloadResult::TooLarge: {
        sendStatusDownload(UpdateManager::kDigestFailed);
        return Attempt::with(Attempt::CheckFailed, "package larger than allowed");
      }
      case UpdateHttps::DownloadResult::Done: break;
    }
    if (!closed) return Attempt::with(Attempt::Unusable, "cannot write the package");
    return std::nullopt;
  }

  // Unpacks the package; the inner archive's path when its digest matches the package's
  // digest file.
  std::optional<std::string> verify(std::string& why) {
    // Emptied first, so the files found below belong to this package.
    UpdateWorkFiles::remove(UpdateWorkFiles::kSoftwareUpdate);
    std::string folder = UpdateWorkFiles::path(UpdateWorkFiles::kSoftwareUpdate);
    std::string package = UpdateWorkFiles::path(UpdateWorkFiles::kWebData);
    UpdateArchive::Result unpacked = UpdateArchive::extract(package, folder, plan_.packageLimits);
    // Not needed after unpacking, whether that worked or not.
    unlink(package.c_str());
    if (!unpacked.ok) {
      why = "package refused: " + unpacked.error;
      return std::nullopt;
    }
    std::vector<std::string> archives, others;
    // An archive is a name with ".zip" anywhere in its last component, in upper or lower case; all
    // others count as digest files.
    for (const std::string& name : unpacked.files)
      (containsNoCase(baseName(name), ".zip") ? archives : others).push_back(name);
    // Exactly one of each, so there is no doubt which digest belongs to which archive.
    if (archives.size() != 1 || others.size() != 1) {
      why = "the package must hold one inner archive and one digest file";
      return std::nullopt;
    }
    std::string inner = folder + "/" + archives.front();
    std::optional<std::string> digest = SHA1::shaValue(inner);
    std::optional<std::string> expected = digestFileText(folder + "/" + others.front());
    // The texts must be equal in length and case, so the expected text has to match the 40
    // upper-case digits exactly. A file that can't be read counts as a mismatch.
    if (!digest || !expected || *digest != *expected) {
      why = "the inner archive's digest does not match the package's digest file";
      return std::nullopt;
    }
    return inner;
  }

  // A failure to reach the service is logged and doesn't change how the attempt ends.
  void sendStatusDownload(int status) {
    UpdateHttps::Options options;
    options.certificateAuthorities = plan_.details.certificateAuthorities;
    options.timeoutSeconds = kStatusTimeoutSeconds;
    options.abort = &abort_;
    UpdateServiceForm form = UpdateServiceForm::statusUpdate(plan_.details, status);
    std::string answer, error;
    if (!UpdateHttps::post(UpdateAddress::servletAddress(plan_.details.serviceHost, "StatusUpdateServlet"),
                           form.body(), options, answer, &error))
      eprintf(1, "StatusUpdateServlet: no answer (%s)\n", error.c_str());
  }

  // Unpacks the checked archive, then saves the application package and sets the firmware markers
  // as the plan asks. A failure in either part ends the attempt as Unusable, even when an earlier
  // part is already done.
  Attempt handOn(const std::string& innerArchive) {
    std::string pack = UpdateWorkFiles::path(UpdateWorkFiles::kUpdatePack);
    UpdateArchive::Result unpacked = UpdateArchive::extract(innerArchive, pack, plan_.innerLimits);
    if (!unpacked.ok) return Attempt::with(Attempt::Unusable, "inner archive refused: " + unpacked.error);
    std::error_code ignored;
    if (std::filesystem::is_directory(pack + "/WindowsInstaller", ignored))
      std::filesystem::rename(pack + "/WindowsInstaller", pack + "/Windows", ignored);

    Attempt attempt = Attempt::with(Attempt::Installed);
    if (plan_.application) {
      std::string folder = UpdateWorkFiles::savedPackagesFolder();
      // The name comes from inside the package, so it is sanitized before it becomes part of a
      // path. The folder text must end with a slash, as none is added here.
      std::string saved = folder + vantrel::sanitizeFileName(baseName(innerArchive));
      if (folder.empty() || !vantrel::makeFolders(folder, 0700) || !copyFile(innerArchive, saved))
        return Attempt::with(Attempt::Unusable, "cannot save the application package in " + folder);
      attempt.savedPackagePath = saved;
    }
    if (plan_.firmware) {
      std::optional<std::string> image = UpdateWorkFiles::firmwareImageName();
      std::optional<std::string> digest;
      if (image) digest = SHA1::shaValue(pack + "/" + *image);
      UpdateWorkFiles::parkReportPreferences();
      // Both markers must be written before the firmware is reported as ready. The second one
      // carries the digest of the unpacked image.
      if (!UpdateWorkFiles::writeMarker(UpdateWorkFiles::kUpdateMarker) ||
          !UpdateWorkFiles::writeMarker(UpdateWorkFiles::kInstallDoneMarker, digest.value_or("")))
        return Attempt::with(Attempt::Unusable, "cannot write the update markers");
      attempt.firmwareReady = true;
    } else {
      // Without firmware, markers left by an earlier update are removed so that they aren't taken
      // for this one.
      UpdateWorkFiles::remove(UpdateWorkFiles::kUpdateMarker);
      UpdateWorkFiles::remove(UpdateWorkFiles::kInstallDoneMarker);
    }
    return attempt;
  }

  // A reference to the copy inside the worker's closure, which lives as long as run() does.
  const Plan& plan_;
  const std::atomic<bool>& abort_;
  std::function<void(const Progress&)> report_;
};

SoftwareUpdateInstall::SoftwareUpdateInstall() : SoftwareUpdateInstall(UpdateManager::sharedManager()) {}

SoftwareUpdateInstall::SoftwareUpdateInstall(UpdateManager& manager) : manager_(manager) {}

// Stopped before the members go away, because the worker's closures use this object.
SoftwareUpdateInstall::~SoftwareUpdateInstall() { worker_.stop(); }

void SoftwareUpdateInstall::setLimits(uint64_t maxPackageBytes, UpdateArchive::Limits package,
                                      UpdateArchive::Limits inner) {
  maxPackageBytes_ = maxPackageBytes;
  packageLimits_ = package;
  innerLimits_ = inner;
}

// While a download is running the call is ignored, and its callbacks are dropped without being
// called. A firmware-only update counts as a meter update whatever the caller passes.
void SoftwareUpdateInstall::downloadApplication(bool meterUpdate, std::function<void(const Progress&)> progress,
                                                std::function<void(const Result&)> done) {
  if (worker_.busy()) return;
  meterUpdate_ = meterUpdate || manager_.firmwareOnly();
  downloads_ = 0;
  progress_ = std::move(progress);
  done_ = std::move(done);
  startAttempt(true);
}

// This only asks for the stop; the outcome still arrives through the `done` callback.
void SoftwareUpdateInstall::connectCancelAction() {
  manager_.setCancelStatus(0);
  worker_.abort();
}

// Also called from finishAttempt() for a repeated download, so the progress shown returns to 0 and
// the download count rises each time.
void SoftwareUpdateInstall::startAttempt(bool first) {
  Plan plan;
  plan.details = UpdateRequestDetails::gather();
  plan.details.ipAddress = manager_.ipAddress().value_or("");
  plan.address = manager_.pathForDownload();
  plan.fileSize = manager_.fileSize();
  plan.checkOnline = first;
  plan.firmware = meterUpdate_;
  plan.application = !manager_.firmwareOnly();
  plan.maxPackageBytes = maxPackageBytes_;
  plan.packageLimits = packageLimits_;
  plan.innerLimits = innerLimits_;
  manager_.setCancelStatus(1);
  manager_.setProgressBarStatus(0);
  manager_.setProgressBarpercentage(0);
  ++downloads_;
  // The worker function returns a closure instead of acting on the result itself, so that
  // finishAttempt() runs when the worker object calls it.
  worker_.start([this, plan]() -> UpdateWorker::Finish {
    auto report = [this](const Progress& progress) {
      worker_.report([this, progress]() {
        // The bar has steps of ten percent: 57 gives 5. An unknown percentage shows as 0 here,
        // while the caller's callback receives the -1.
        manager_.setProgressBarStatus(progress.percent < 0 ? 0 : progress.percent / 10);
        manager_.setProgressBarpercentage(progress.percent < 0 ? 0 : progress.percent);
        if (progress_) progress_(progress);
      });
    };
    Attempt attempt = AttemptRun(plan, worker_.abortRequested(), report).run();
    return [this, attempt]() { finishAttempt(attempt); };
  });
}

void SoftwareUpdateInstall::finishAttempt(const Attempt& attempt) {
  Result result;
  result.detail = attempt.detail;
  switch (attempt.kind) {
    case Attempt::Offline:
      result.outcome = Outcome::Offline;
      result.alertMessageId = kOfflineAlert;
      break;
    case Attempt::Cancelled:
      result.outcome = Outcome::Cancelled;
      break;
    case Attempt::DownloadFailed:
      result.outcome = Outcome::ServerUnavailable;
      break;
    case Attempt::CheckFailed:
      manager_.setDownloadStatus(UpdateManager::kDigestFailed);
      eprintf(1, "Update package %d failed its check: %s\n", downloads_, attempt.detail.c_str());
      // Starting from 0, three failed checks each raise the count and download again; the fourth
      // finds 3, resets it and reports the package as refused. The early return matters, because
      // finish() would drop the callbacks that the new attempt still needs.
      if (flagForRequest <= 2) {
        ++flagForRequest;
        startAttempt(false);
        return;
      }
      flagForRequest = 0;
      result.outcome = Outcome::PackageRefused;
      result.alertMessageId = kPackageRefusedAlert;
      break;
    case Attempt::Unusable:
      result.outcome = Outcome::PackageRefused;
      result.alertMessageId = kPackageRefusedAlert;
      break;
    case Attempt::Installed:
      manager_.setDownloadStatus(UpdateManager::kDigestMatched);
      result.outcome = Outcome::Installed;
      result.firmwareReady = attempt.firmwareReady;
      result.savedPackagePath = attempt.savedPackagePath;
      break;
  }
  finish(std::move(result));
}

void SoftwareUpdateInstall::finish(Result result) {
  result.downloads = downloads_;
  if (!result.detail.empty()) eprintf(1, "Software update: %s\n", result.detail.c_str());
  // The callback is moved out and the members are cleared before the call, so callbacks set by a
  // new request from inside `done` aren't wiped afterwards.
  auto done = std::move(done_);
  done_ = nullptr;
  progress_ = nullptr;
  if (done) done(result);
}
