// The meter link operations of the app-wide state: the screens' only way to the meter link.
// Until the first readMeterData there is no adapter, and every operation answers as for "no
// adapter" (nothing done, NO, -1, no text).
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include "DeviceDataMutex.h"
#include "GlobalVariableClass.h"
#include "OQMALClient.h"
#include "PrivateFolder.h"
#include "VantrelPath.h"
#include "WallClock.h"
#include "fileio.h"
#include "stDeviceObject.h"

namespace {

constexpr int kDefaultServerPort = 5327;
constexpr int kClockToleranceSeconds = 300;
// 16,777,216 bytes. It bounds both the file read and an image handed over directly; an image of
// exactly this size is still accepted.
constexpr size_t kMaxFirmwareBytes = 16 * 1024 * 1024;

int writeFlag(bool sendNow) { return sendNow ? kWriteSend : kWriteStageOnly; }

// Firmware images are only taken from the application's work folder, once it passed the
// private-folder check: true when `path` names a file below it (after resolving links).
bool insideWorkFolder(const std::string& path, std::string& reason) {
  const std::string work = PrivateFolder::ensureWorkFolder(reason);
  if (work.empty()) return false;
  char folder[PATH_MAX];
  char file[PATH_MAX];
  // realpath needs both paths to exist, so a missing file is refused here, before the prefix
  // comparison.
  if (realpath(work.c_str(), folder) == nullptr || realpath(path.c_str(), file) == nullptr) {
    reason = "cannot be found";
    return false;
  }
  // The closing slash makes the match end at a folder boundary: with the folder /a/work, the file
  // /a/work2/x does not pass.
  std::string prefix = std::string(folder) + "/";
  if (std::string(file).compare(0, prefix.size(), prefix) == 0) return true;
  reason = "is not in the work folder";
  return false;
}

}  // namespace

GlobalVariableClass::~GlobalVariableClass() {
  delete malClient_;  // its network thread fills the private object: it stops first
  delete privateDeviceObject_;
}

// Creates the device object and the client on first use; later calls return the same pointer. This
// class keeps ownership, so callers must not delete it. The object has to exist before the client,
// which receives its address together with the shared mutex.
stDeviceObject* GlobalVariableClass::readMeterData() {
  if (privateDeviceObject_ == nullptr) privateDeviceObject_ = new stDeviceObject();
  if (malClient_ == nullptr) {
    malClient_ = new OQMALClient(privateDeviceObject_, DeviceDataMutex::shared());
    // Handed over before initMAL, so a listener registered earlier is already in place when the
    // link starts.
    malClient_->setLinkListener(meterLinkListener_);
    malClient_->initMAL(kDefaultServerPort);
  }
  return privateDeviceObject_;
}

// The device object is kept, so pointers from readMeterData stay valid, and the next readMeterData
// builds a new client on the same object.
void GlobalVariableClass::endMeterLinkForTesting() {
  delete malClient_;  // stops its network thread first
  malClient_ = nullptr;
}

// May be called before there is a client: the listener is stored, and readMeterData passes it on
// when it creates one. The shared mutex is held during the change.
void GlobalVariableClass::setMeterLinkListener(std::function<void(MeterLinkEvent)> listener) {
  std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
  meterLinkListener_ = std::move(listener);
  if (malClient_ != nullptr) malClient_->setLinkListener(meterLinkListener_);
}

// Takes the same mutex that the client was given. Each call needs a matching unlockSharedMemory on
// the same thread.
void GlobalVariableClass::lockSharedMemory() { DeviceDataMutex::shared().lock(); }

void GlobalVariableClass::unlockSharedMemory() { DeviceDataMutex::shared().unlock(); }

// In the write operations with a sendNow parameter, false passes kWriteStageOnly instead of
// kWriteSend. The ones without the parameter pass kWriteSend every time. With no client the result
// is kNoMeterLink.
int GlobalVariableClass::writeTimeDate(bool sendNow) {
  return malClient_ != nullptr ? malClient_->writeTimeDate(writeFlag(sendNow)) : kNoMeterLink;
}

int GlobalVariableClass::writeNotes(bool sendNow) {
  return malClient_ != nullptr ? malClient_->writeNotes(writeFlag(sendNow)) : kNoMeterLink;
}

int GlobalVariableClass::writeMeterSettings(bool sendNow) {
  return malClient_ != nullptr ? malClient_->writeMeterSettings(writeFlag(sendNow)) : kNoMeterLink;
}

int GlobalVariableClass::writeMeterProfile(bool sendNow) {
  return malClient_ != nullptr ? malClient_->writeProfile(writeFlag(sendNow)) : kNoMeterLink;
}

int GlobalVariableClass::writeFrststrt(bool sendNow) {
  return malClient_ != nullptr ? malClient_->writeFrststrt(writeFlag(sendNow)) : kNoMeterLink;
}

int GlobalVariableClass::writeWktrend() {
  return malClient_ != nullptr ? malClient_->writeWktrend(kWriteSend) : kNoMeterLink;
}

int GlobalVariableClass::writeInsDose() {
  return malClient_ != nullptr ? malClient_->writeInsDose(kWriteSend) : kNoMeterLink;
}

int GlobalVariableClass::writeLogbook() {
  return malClient_ != nullptr ? malClient_->writeLogbook(kWriteSend) : kNoMeterLink;
}

int GlobalVariableClass::writeReminders() {
  return malClient_ != nullptr ? malClient_->writeReminders(kWriteSend) : kNoMeterLink;
}

int GlobalVariableClass::writePersonalization() {
  return malClient_ != nullptr ? malClient_->writePersonalization(kWriteSend) : kNoMeterLink;
}

// Asks the client to drop what is staged; without a client there is nothing to do.
void GlobalVariableClass::dropStagedWrites() {
  if (malClient_ != nullptr) malClient_->dropStaged();
}

bool GlobalVariableClass::meterReadPending() const { return malClient_ != nullptr && malClient_->readPending(); }

unsigned GlobalVariableClass::writesFinished() const { return malClient_ != nullptr ? malClient_->writesFinished() : 0; }

int GlobalVariableClass::restoreMeter() {
  return malClient_ != nullptr ? malClient_->restoreMeter(kWriteSend) : kNoMeterLink;
}

void GlobalVariableClass::updateTimeDate() {
  if (malClient_ != nullptr) malClient_->updateTimeDate();
}

// Loads the image from the work folder and passes it to updateFirmwareImage. A failed load is
// passed on too, as an empty image, so that the failure is recorded in the device object and not
// just logged.
int GlobalVariableClass::updateFirmware(const std::string& path) {
  if (malClient_ == nullptr) return -1;
  std::string image;
  std::string reason;
  // The folder test comes first, and the file is not read unless it passes. Clearing the image
  // keeps partly read bytes from being sent on.
  if (!insideWorkFolder(path, reason) || !vantrel::readOwnFile(path, image, kMaxFirmwareBytes, &reason)) image.clear();
  if (image.empty()) eprintf(1, "updateFirmware: no readable image at [%s]: %s\n", path.c_str(), reason.c_str());
  return updateFirmwareImage(image);
}

int GlobalVariableClass::updateFirmwareImage(std::string_view image) {
  if (malClient_ == nullptr) return -1;
  if (image.empty() || image.size() > kMaxFirmwareBytes) {
    // Both fields change under one lock, so a reader holding the mutex cannot see the finished
    // flag without the failed result.
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    if (privateDeviceObject_ != nullptr) {
      privateDeviceObject_->m_bUpdateFirmware = kFirmwareUpdateFailed;
      privateDeviceObject_->m_eFlag = kDevFlagFinished;
    }
    return -1;
  }
  return malClient_->updateFirmware(image.data(), image.size());
}

void GlobalVariableClass::queryUserRsp(int answer) {
  // Only the low 16 bits of the answer are kept: 65537 would go out as 1, and -1 as 65535.
  if (malClient_ != nullptr) malClient_->sendMeterStatusRsp(static_cast<uint16_t>(answer));
}

void GlobalVariableClass::setAuto(bool on) {
  if (malClient_ != nullptr) malClient_->setAutoLaunch(on);
}

bool GlobalVariableClass::getAuto() { return malClient_ != nullptr && malClient_->getAutoLaunch(); }

std::string GlobalVariableClass::getMalUUID() { return malClient_ != nullptr ? malClient_->getMalUUID() : std::string(); }

bool GlobalVariableClass::isLegacy() const { return malClient_ != nullptr && malClient_->isLegacy(); }

int GlobalVariableClass::getLegacyMeterFamily() const {
  return malClient_ != nullptr ? malClient_->getLegacyMeterFamily() : -1;
}

// True when at least one record in the shared device object has a type below 4: types 5, 4, 2 give
// true, types 5, 4 give false.
bool GlobalVariableClass::meterHasData() const {
  const stDeviceObject& ui = stDeviceObject::sharedDevObj();
  // The clamp keeps the scan inside the record array whatever count is stored. A zero or negative
  // count gives an empty range, and so false.
  int count = std::clamp(ui.nRecordCnt, 0, stDeviceObject::kMaxRecords);
  return std::any_of(ui.nRecordType_$result, ui.nRecordType_$result + count, [](int32_t type) { return type < 4; });
}

// The meter clock (seconds taken as 0) is read in the computer's present time-zone offset.
bool GlobalVariableClass::TimeDifferenceOfSystem_Meter() {
  time_t now = wallClockNow();
  updateTimeDate();
  struct tm local {};
  localtime_r(&now, &local);
  const stDeviceObject& ui = stDeviceObject::sharedDevObj();
  struct tm meter {};
  // tm_year counts from 1900 and the meter year is two-digit: 24 becomes 124. tm_mon starts at 0,
  // hence the 1 taken off the month.
  meter.tm_year = 2000 + ui.nYear_$date - 1900;
  meter.tm_mon = ui.nMonth_$date - 1;
  meter.tm_mday = ui.nDate_$date;
  meter.tm_hour = ui.nHour_$time;
  meter.tm_min = ui.nMinutes_$time;
  // timegm reads the fields as UTC, and subtracting the offset turns them into real time: 12:00 on
  // the meter at an offset of +3600 is 11:00 UTC.
  time_t meterTime = timegm(&meter) - local.tm_gmtoff;
  long long difference = static_cast<long long>(meterTime) - static_cast<long long>(now);
  // A gap in either direction counts, and exactly 300 seconds is still tolerated. The missing
  // seconds shift the result: a meter at 10:00:40 is taken as 10:00:00, so against 10:05:10 the
  // difference is 310 and the answer true, though the clocks are 270 apart.
  return std::llabs(difference) > kClockToleranceSeconds;
}

// Returns true only if it switched the calculator status off. A nonzero lock status leaves the
// value alone. Just the shared device object changes; no write to the meter is started here.
bool GlobalVariableClass::HideInsulinCalcInfo() {
  stDeviceObject& ui = stDeviceObject::sharedDevObj();
  if (ui.nInsCalIconStatus_$inslock != 0) return false;
  ui.nStatusInsulinCalculator_$insenbl = 0;
  return true;
}
