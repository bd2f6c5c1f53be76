#pragma once
// The one record of the update check, for the whole application: what the update service
// answered, the software and firmware descriptions to show, the package's download address and
// the download's progress and outcome. The update service client fills it, the software update
// window updates it during a download, and the shell reads it to choose screens: the
// update-available screen when `flag` is 1 (and it was not shown yet) or `updateFlag` is 2; the
// check-for-updates menu opens the update window when `flag` is 1.
//
// Main thread only: background work of the update classes hands its results to the main loop
// before they reach this record.
#include <cstdint>
#include <optional>
#include <string>

// A field with a getter of its own name and a setter "set" + the name with a capital letter.
#define UM_PROPERTY(Type, name, setter, initial)     \
 public:                                              \
  const Type& name() const { return name##_; }        \
  void setter(const Type& value) { name##_ = value; } \
                                                      \
 private:                                             \
  Type name##_ = initial;

class UpdateManager {
 public:
  // The one instance, created on the first call.
  static UpdateManager& sharedManager();

  // The initial values; `currentVersion` is the bundle's "CFBundleVersion".
  UpdateManager();

  // Values of `updateFlag`.
  static constexpr int kNoMeterUpdate = 0;
  static constexpr int kMeterSoftwareOlder = 1;
  static constexpr int kMeterAsksForRecovery = 2;
  // Values of `downloadStatus`.
  static constexpr int kDigestMatched = 1;
  static constexpr int kDigestFailed = 2;

  // 1 once the last check found a package address.
  UM_PROPERTY(int, flag, setFlag, 0)
  UM_PROPERTY(int, flagStatus, setFlagStatus, 0)
  // The running application's version.
  UM_PROPERTY(std::string, currentVersion, setCurrentVersion, "")
  // The service's answer: available version, its description (HTML sections separated by
  // "DIV"), the meter software version it requires, and three numbers and a text.
  UM_PROPERTY(std::string, avlVersion, setAvlVersion, " ")
  UM_PROPERTY(std::string, avlVersionDescription, setAvlVersionDescription, " ")
  UM_PROPERTY(std::string, reqdSoftVersion, setReqdSoftVersion, " ")
  // HTML of the application and the firmware section; nothing when the answer had none.
  UM_PROPERTY(std::optional<std::string>, swUpdateLabel, setSwUpdateLabel, " ")
  UM_PROPERTY(std::optional<std::string>, mtUpdateLabel, setMtUpdateLabel, " ")
  UM_PROPERTY(int, importance, setImportance, 0)
  UM_PROPERTY(int, reqdRestart, setReqdRestart, 0)
  // Package size in bytes (for the size labels and the download's progress).
  UM_PROPERTY(int, fileSize, setFileSize, 0)
  // Tenths and percent of the package received.
  UM_PROPERTY(int, progressBarStatus, setProgressBarStatus, 0)
  UM_PROPERTY(int, progressBarpercentage, setProgressBarpercentage, 0)
  UM_PROPERTY(std::string, reqdFarmware, setReqdFarmware, " ")
  // Outcome of the last package check (kDigestMatched, kDigestFailed; 4 before any).
  UM_PROPERTY(int, downloadStatus, setDownloadStatus, 4)
  // 1 while a download may be unpacked, 0 after the user cancelled it.
  UM_PROPERTY(int, cancelStatus, setCancelStatus, 1)
  // The computer's IPv4 address.
  UM_PROPERTY(std::optional<std::string>, ipAddress, setIpAddress, std::nullopt)
  // The package's download address (checked: https, on the update service's host).
  UM_PROPERTY(std::string, pathForDownload, setPathForDownload, " ")
  // 1 once a check has finished its last request (or failed silently).
  UM_PROPERTY(int8_t, responseFlag, setResponseFlag, 0)
  // Meter firmware state of the last check: kNoMeterUpdate, kMeterSoftwareOlder,
  // kMeterAsksForRecovery.
  UM_PROPERTY(int, updateFlag, setUpdateFlag, 0)

 public:
  // Only the firmware section is described: the update window then offers no choice, and the
  // package goes to the meter.
  bool firmwareOnly() const;
  // The package size for the update window's size labels: whole megabytes (of 1,048,576 bytes)
  // followed by "MB", as "5MB" for 5,000,000 bytes.
  std::string fileSizeText() const;
};

#undef UM_PROPERTY
