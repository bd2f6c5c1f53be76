/*
 * Carries a firmware update from marker files on disk to the meter. checkForFirmwareUpdate() loads
 * the image, compares its digest with the recorded one, places the request in the shared device
 * data and passes the bytes to the meter link. From then on a repeating timer calls killWindow(),
 * which reads the progress under the device-data lock, and report() passes it to the caller's
 * callback. The update marker stands for a pending update, so the paths that give up before the
 * poll starts remove it.
 */
#include "MeterFirmwareUpdate.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>

#include "DeviceDataMutex.h"
#include "GlobalVariableClass.h"
#include "SHA1.h"
#include "UpdateWorkFiles.h"
#include "VantrelPath.h"
#include "fileio.h"
#include "stDeviceObject.h"

namespace {

// The largest meter image the meter link takes.
constexpr size_t kMaxImageBytes = 16 * 1024 * 1024;

constexpr size_t kDigestDigits = 40;

// The cast to unsigned char is needed because isxdigit() is undefined for negative char values,
// which bytes from a damaged marker can produce.
bool isDigest(const std::string& text) {
  return text.size() == kDigestDigits &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// The verified image's bytes; empty when there is none or it is not the one verified.
std::string verifiedImage() {
  std::optional<std::string> recorded = UpdateWorkFiles::readMarker(UpdateWorkFiles::kInstallDoneMarker);
  std::optional<std::string> name = UpdateWorkFiles::firmwareImageName();
  // The install records nothing when the package held no image; else the marker is a digest.
  if (recorded && !isDigest(*recorded) && (name || !recorded->empty())) {
    // An empty marker next to an image is refused here as well; an empty marker without an image
    // is the ordinary case of a package with no firmware and falls through to the plain return
    // below.
    UpdateWorkFiles::refuseMarker(UpdateWorkFiles::kInstallDoneMarker, "does not hold the digest of a meter image");
    return {};
  }
  if (!recorded || !name) return {};
  std::string image;
  std::string path = UpdateWorkFiles::path(std::string(UpdateWorkFiles::kUpdatePack) + "/" + *name);
  std::string reason;
  if (path.empty() || !vantrel::readOwnFile(path, image, kMaxImageBytes, &reason)) {
    eprintf(1, "MeterFirmwareUpdate: [%s] not read, it %s\n", name->c_str(), reason.c_str());
    return {};
  }
  // The digest is taken over the bytes already in memory, and those same bytes are returned for
  // sending. A change to the file after this point therefore cannot alter what goes to the meter.
  SHA1 sha;
  sha.addBytes(image);
  if (SHA1::hexDigest(sha.getDigest()) != *recorded) {
    eprintf(1, "MeterFirmwareUpdate: [%s] is not the verified image\n", name->c_str());
    return {};
  }
  return image;
}

}  // namespace

MeterFirmwareUpdate::MeterFirmwareUpdate() : MeterFirmwareUpdate(GlobalVariableClass::sharedGlobalVariableClass()) {}

MeterFirmwareUpdate::MeterFirmwareUpdate(GlobalVariableClass& state) : state_(state) {}

MeterFirmwareUpdate::~MeterFirmwareUpdate() { stopPoll(); }

MeterFirmwareUpdate::Start MeterFirmwareUpdate::checkForFirmwareUpdate(std::function<void(const Status&)> onStatus) {
  // Ends the poll of an earlier update first, so that two timers never run for one object.
  stopPoll();
  if (!UpdateWorkFiles::exists(UpdateWorkFiles::kUpdateMarker)) {
    UpdateWorkFiles::remove(UpdateWorkFiles::kSoftwareUpdate);
    UpdateWorkFiles::remove(UpdateWorkFiles::kBackUp);
    return Start::NothingPending;
  }
  // The image must be loaded before the install marker is removed below, because verifiedImage()
  // reads the digest from that marker. The marker goes whether or not an image was found, so it
  // serves one attempt.
  std::string image = verifiedImage();
  UpdateWorkFiles::restoreParkedReportPreferences();
  UpdateWorkFiles::remove(UpdateWorkFiles::kInstallDoneMarker);
  if (image.empty()) {
    UpdateWorkFiles::remove(UpdateWorkFiles::kUpdateMarker);
    return Start::NoImage;
  }

  stDeviceObject* device = state_.readMeterData();
  {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    if (device->m_nIsDeviceConnected == 0) {
      UpdateWorkFiles::remove(UpdateWorkFiles::kUpdateMarker);
      return Start::NoMeterLink;
    }
    std::string path = UpdateWorkFiles::path(std::string(UpdateWorkFiles::kUpdatePack) + "/" +
                                             UpdateWorkFiles::firmwareImageName().value_or(""));
    device->setFirmwareFilePath(path.c_str());
    device->m_bUpdateFirmware = kFirmwareUpdateRequested;
    device->m_eFlag = kDevFlagWriteRequested;
    // A 100 left over from an earlier update would make the first poll report completion at once.
    device->m_nUpdationPercent = 0;
  }
  // The image goes out with the lock released: the send may wait for the device server.
  if (state_.updateFirmwareImage(image) != 0) {
    UpdateWorkFiles::remove(UpdateWorkFiles::kUpdateMarker);
    return Start::NoMeterLink;
  }
  onStatus_ = std::move(onStatus);
  // The timer captures this object, which is why the destructor cancels it and copying is
  // disabled. The first status arrives one interval after the start, not immediately.
  timer_ = MalRunLoop::main().addTimer(kPollMs, true, [this]() { killWindow(); });
  return Start::Started;
}

// Copies the three values under the lock, then decides and reports with the lock released, so the
// callback does not run while it is held. Completion is tested first, then failure, then the
// connection: a meter that disconnects after reaching 100 % still counts as complete.
void MeterFirmwareUpdate::killWindow() {
  Status status;
  int updateState, connected;
  stDeviceObject* device = state_.readMeterData();
  {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    // Holds the percentage to 0-100 for the progress display: -5 is shown as 0, and 130 becomes
    // 100, which also counts as complete below.
    status.percent = device->m_nUpdationPercent < 0 ? 0 : (device->m_nUpdationPercent > 100 ? 100 : device->m_nUpdationPercent);
    updateState = device->m_bUpdateFirmware;
    connected = device->m_nIsDeviceConnected;
  }
  if (updateState == kFirmwareUpdateDone || status.percent >= 100) {
    status.state = Status::Complete;
    status.percent = 100;
    std::string from = UpdateWorkFiles::path(UpdateWorkFiles::kUpdateMarker);
    // A failed rename is only logged; the status stays Complete, since the meter itself has been
    // updated.
    std::string to = UpdateWorkFiles::path(UpdateWorkFiles::kUpdateCompleteMarker);
    if (from.empty() || std::rename(from.c_str(), to.c_str()) != 0)
      eprintf(1, "MeterFirmwareUpdate: the completion marker could not be made\n");
  } else if (updateState == kFirmwareUpdateFailed) {
    status.state = Status::Failed;
    UpdateWorkFiles::remove(UpdateWorkFiles::kUpdateMarker);
  } else if (connected == 0) {
    status.state = Status::MeterGone;
  }
  report(status);
}

void MeterFirmwareUpdate::report(const Status& status) {
  // The callback may destroy this object: take what it needs first.
  std::function<void(const Status&)> onStatus = onStatus_;
  // The poll is stopped and the stored callback cleared before the caller hears of the end. A
  // callback that starts another update thus keeps its new timer and its new callback.
  if (status.state != Status::Running) {
    stopPoll();
    onStatus_ = nullptr;
  }
  if (onStatus) onStatus(status);
}

// Zero stands for no timer and is what running() tests, so calling this again without a poll does
// nothing.
void MeterFirmwareUpdate::stopPoll() {
  if (timer_ != 0) MalRunLoop::main().cancelTimer(timer_);
  timer_ = 0;
}
