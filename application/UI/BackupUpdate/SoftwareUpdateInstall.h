#pragma once
// The work behind the software update window's Install button: download the update package
// offered by the last check, verify it, report the outcome to the update service, unpack it in
// the private work folder and hand it on.
//
// A package is accepted only when it came over https, with the server's certificate checked,
// from the configured update service's host (the check refuses other download addresses), and
// when the SHA-1 of its inner archive equals the digest file it carries (exactly 40 upper-case
// hexadecimal digits). A package that fails is reported (status 2) and downloaded again, four
// downloads in all; then the update ends with alert 1552.
//
// Handing on, once verified:
//   - meter firmware (a firmware-only update, or the meter box ticked): the image's SHA-1 is
//     recorded in "Back up/installDone.clf", the markers "Update.clf" and "installDone.clf" are
//     made, and the result says firmwareReady: the caller then starts
//     MeterFirmwareUpdate::checkForFirmwareUpdate();
//   - application software: there is no installer for the package's installers here, so the
//     verified inner archive is saved in UpdateWorkFiles::savedPackagesFolder(), and the result
//     gives its path for the message kPackageSavedText.
// Nothing is marked or moved before the package is verified.
//
// All callbacks run on the main loop. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "UpdateArchive.h"
#include "UpdateWorker.h"

class UpdateManager;

class SoftwareUpdateInstall {
 public:
  enum class Outcome {
    Installed,          // verified and handed on (see firmwareReady, savedPackagePath)
    Offline,            // the update service did not answer the online test: alert 1604
    ServerUnavailable,  // the download could not be made: the server alert
    PackageRefused,     // no download passed the check, or it could not be unpacked: alert 1552
    Cancelled,          // the user cancelled the download: nothing unpacked, nothing marked
  };
  struct Result {
    Outcome outcome = Outcome::Cancelled;
    int alertMessageId = 0;        // text of the alert to show (button text 1202), 0 for none
    bool firmwareReady = false;    // start the meter firmware update now
    std::string savedPackagePath;  // the saved application package, "" for none
    std::string detail;            // why it failed, for the log
    int downloads = 0;             // downloads made
  };
  struct Progress {
    int percent = -1;        // 0-100 of the announced size; -1 when the size is not known
    uint64_t received = 0;   // bytes so far
  };

  static constexpr int kOfflineAlert = 1604;
  static constexpr int kPackageRefusedAlert = 1552;
  static constexpr int kDownloadHeaderText = 1547;
  // "%@": the folder and name of the saved application package.
  static constexpr int kPackageSavedText = 2601;
  static constexpr int kMaxDownloads = 4;

  SoftwareUpdateInstall();
  explicit SoftwareUpdateInstall(UpdateManager& manager);
  // Stops a running download; no callback runs afterwards.
  ~SoftwareUpdateInstall();

  // Install. `meterUpdate` is the meter check box (a firmware-only update always updates the
  // meter). `progress` follows the download; `done` runs once at the end.
  void downloadApplication(bool meterUpdate, std::function<void(const Progress&)> progress,
                           std::function<void(const Result&)> done);
  // Cancel of the progress window: ends the transfer at once; `done` gets Cancelled.
  void connectCancelAction();
  bool running() const { return worker_.busy(); }

  // Extra downloads made after failed checks, across windows; reset by the failure alert.
  static int flagForRequest;

  // For tests: the limits of a download and of what is unpacked.
  void setLimits(uint64_t maxPackageBytes, UpdateArchive::Limits package, UpdateArchive::Limits inner);

 private:
  struct Plan;
  struct Attempt;
  class AttemptRun;
  void startAttempt(bool first);
  void finishAttempt(const Attempt& attempt);
  void finish(Result result);

  UpdateManager& manager_;
  UpdateWorker worker_;
  bool meterUpdate_ = false;
  int downloads_ = 0;
  std::function<void(const Progress&)> progress_;
  std::function<void(const Result&)> done_;
  uint64_t maxPackageBytes_ = UpdateArchive::kPackageLimits.maxTotalBytes;
  UpdateArchive::Limits packageLimits_ = UpdateArchive::kPackageLimits;
  UpdateArchive::Limits innerLimits_ = UpdateArchive::kInnerLimits;
};
