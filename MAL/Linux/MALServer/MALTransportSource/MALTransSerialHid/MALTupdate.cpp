/*
 * Sends a firmware file or a disk image to one meter, driven by the meter's replies. A firmware
 * update goes record by record: each reply reaches UpdateSM through updateEvent, which checks it
 * against the state and sends the next record, first of the firmware part, then of the optional
 * user part. An image goes in numbered blocks, as many as the credit in window_ allows. Progress
 * and one done event go up to the client. Each ending runs through finish, whether by success, a
 * refusal, an event that the meter left, or the watchdog's timeout.
 */
#include "MALTupdate.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "MALTprogaccess.h"
#include "MalClock.h"
#include "MALTransSerialHid.h"
#include "fileio.h"

namespace {
// The image's numbers are little-endian: the bytes 34 12 give 0x1234.
uint16_t u16At(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }
uint32_t u32At(const uint8_t* bytes) {
  // Each byte is widened to unsigned before the shift; a top byte of 0x80 or more shifted by 24
  // would not fit a signed int.
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}
void putU32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Copies `length` bytes into `to`; false when the memory cannot be had.
bool copyPart(std::vector<uint8_t>& to, const uint8_t* from, size_t length) {
  try {
    to.assign(from, from + length);
  } catch (const std::bad_alloc&) {
    eprintf(1, "DeviceUpdate::startFirmwareUpdate malloc(%d) failed\n", static_cast<int>(length));
    return false;
  }
  return true;
}
}  // namespace

namespace {
// How often the watchdog looks at the time of the meter's last answer.
constexpr uint32_t kWatchdogTickMs = 5000;
}  // namespace

MALTupdate::MALTupdate(MALTransSerialHid* transport, uint32_t deviceId) : transport_(transport), deviceId_(deviceId) {
  reset();
}

MALTupdate::~MALTupdate() {
  // The timer holds a plain pointer to this object, so it must be cancelled before the object
  // goes.
  if (watchdog_ != nullptr) MalCancelTimer(watchdog_);
}

void MALTupdate::startWatchdog() {
  // The time is set before the timer exists, so the first tick measures from the start of the
  // update and not from an unset value.
  lastAnswerMs_ = MalClock::instance()->nowMs();
  if (watchdog_ == nullptr) watchdog_ = MalCreateTimer(kWatchdogTickMs, true, &MALTupdate::watchdogTick, this);
}

void MALTupdate::watchdogTick(MALTimer*, void* self) {
  auto* update = static_cast<MALTupdate*>(self);
  if (update->finished_) return;
  // The silence is measured only at ticks, so the failure can come up to one tick (5000 ms) later
  // than the timeout itself.
  if (MalClock::instance()->nowMs() - update->lastAnswerMs_ < kUpdateAnswerTimeoutMs) return;
  eprintf(1, "DeviceUpdate: no answer from the meter for %d s (state %d), the update failed\n",
          static_cast<int>(kUpdateAnswerTimeoutMs / 1000), update->state_);
  update->finish(true);
}

void MALTupdate::registerEngine() { MALTransSerialHid::setUpdateFactory(&MALTupdate::make); }

std::unique_ptr<DeviceUpdate> MALTupdate::make(MALTransSerialHid& transport, uint32_t deviceId, const uint8_t* image,
                                               int length, bool iso) {
  auto update = std::make_unique<MALTupdate>(&transport, deviceId);
  bool started = iso ? update->startIsoUpdate(image, length) : update->startFirmwareUpdate(image, length);
  // A failed start has already run finish without a done event; the client learns of it from the
  // null result, which startUpdate turns into -1.
  if (!started) return nullptr;
  return update;
}

// Clears the transfer's progress and gives back the memory of both parts. finished_, doneReported_
// and mode_ are left alone, so an update that is over stays over.
void MALTupdate::reset() {
  offset_ = 0;
  lastPercent_ = 0;
  sent_ = 0;
  total_ = 0;
  state_ = kStateNone;
  part_.clear();
  part_.shrink_to_fit();
  user_.clear();
  user_.shrink_to_fit();
}

void MALTupdate::sendEventUp(eventCode event, uint32_t p1, uint32_t p2) {
  if (transport_ != nullptr) transport_->notify(deviceId_, event, p1, p2);
}

int MALTupdate::send(uint8_t code, const uint8_t* payload, int length) {
  MALSerialHidMessage report;
  report.command = code;
  report.length = static_cast<uint8_t>(length);
  if (length > 0) memcpy(report.payload, payload, static_cast<size_t>(length));
  return MALTprogaccess::shared().progSendCmmd(deviceId_, report);
}

uint32_t MALTupdate::percentOf(uint64_t done) const {
  // The product needs 64 bits: from 42,949,673 bytes on, done * 100 no longer fits 32 bits. A
  // total of 0 counts as complete, which also avoids the division.
  return total_ == 0 ? 100 : static_cast<uint32_t>(done * 100 / total_);
}

// The image comes from a client: every field is checked against its length before it is used.
bool MALTupdate::startFirmwareUpdate(const uint8_t* image, int length) {
  mode_ = kModeFirmware;
  state_ = kStateFWStart;
  uint64_t imageLength = length > 0 ? static_cast<uint64_t>(length) : 0;
  uint64_t header = 0, firmware = 0;
  bool good = image != nullptr && imageLength >= kUpdateHeaderSize;
  if (good) {
    // The header is a fixed part plus a table whose size is the product of two 16-bit fields; 3
    // and 16 add 48 bytes. The 64-bit factor keeps 65535 * 65535 from overflowing.
    header = kUpdateHeaderSize + static_cast<uint64_t>(u16At(image + 4)) * u16At(image + 6);
    // Four more bytes must exist past the header, because the firmware length is read from there
    // next.
    good = header + 4 <= imageLength;
  }
  if (good) {
    // part_ starts at the length field itself, so that field is sent to the meter with the
    // firmware. The sum is 64-bit, so a length near 0xFFFFFFFF cannot wrap and pass the check.
    firmware = static_cast<uint64_t>(u32At(image + header)) + kUpdateFirmwareExtra;
    good = header + firmware <= imageLength;
  }
  if (!good) {
    eprintf(1, "DeviceUpdate::startFirmwareUpdate bad image (length %llu  header %llu  firmware %llu)\n",
            static_cast<unsigned long long>(imageLength), static_cast<unsigned long long>(header),
            static_cast<unsigned long long>(firmware));
    finish(false);
    return false;
  }
  if (!copyPart(part_, image + header, firmware)) {
    finish(false);
    return false;
  }
  total_ = static_cast<uint32_t>(firmware);
  eprintf(0, "  DeviceUpdate::startFirmwareUpdate fwLength %d\n", static_cast<int>(firmware));
  // Whatever follows the firmware is the user part; the check above guarantees that this does not
  // go below 0.
  uint64_t userLength = imageLength - header - firmware;
  if (userLength > 0) {
    if (!copyPart(user_, image + header + firmware, userLength)) {
      finish(false);
      return false;
    }
    // total_ covers both parts, so the percentage runs on from the firmware into the user part.
    total_ += static_cast<uint32_t>(userLength);
    eprintf(0, "  DeviceUpdate::startFirmwareUpdate userLength %d\n", static_cast<int>(userLength));
  }
  uint8_t start[4];
  // The meter is told the length of the whole image, header included, which is more than total_.
  putU32(start, static_cast<uint32_t>(imageLength));
  if (send(kCmdFWStart, start, sizeof start) != 0) {
    eprintf(1, "DeviceUpdate::startFirmwareUpdate progSendCmmd error\n");
    finish(false);
    return false;
  }
  startWatchdog();
  return true;
}

bool MALTupdate::startIsoUpdate(const uint8_t* image, int length) {
  mode_ = kModeImage;
  // An empty image would leave meter and client waiting for blocks that never come.
  if (image == nullptr || length <= 0) {
    eprintf(1, "DeviceUpdate::startIsoUpdate empty image\n");
    finish(false);
    return false;
  }
  try {
    part_.assign(image, image + length);
  } catch (const std::bad_alloc&) {
    finish(false);
    return false;
  }
  total_ = static_cast<uint32_t>(length);
  sent_ = offset_ = lastPercent_ = 0;
  blockNumber_ = 0;
  needTerminator_ = false;
  state_ = kStateImage;
  // A negative window is taken as 0; the blocks then wait until a credit report raises it.
  window_ = static_cast<uint32_t>(std::max(0, MALTprogaccess::shared().getDevWindow(deviceId_)));
  uint8_t start[12] = {};
  // The image length is in bytes 4 to 7 of the start report; the other eight bytes stay 0.
  putU32(start + 4, static_cast<uint32_t>(length));
  if (send(kCmdImageStart, start, sizeof start) != 0) {
    eprintf(1, "DeviceUpdate::startIsoUpdate progSendCmmd error\n");
    finish(false);
    return false;
  }
  startWatchdog();
  return true;
}

void MALTupdate::updateEvent(uint32_t deviceId, int kind, int code, uint32_t status) {
  // Replies and credit grants of another meter of the transport are not this update's.
  if (deviceId != deviceId_ || finished_) return;
  // Any reply of this meter restarts the timeout, even one that UpdateSM then logs as unexpected.
  lastAnswerMs_ = MalClock::instance()->nowMs();
  UpdateSM(kind, code, status);
}

void MALTupdate::serverEvent(uint32_t deviceId, eventCode code) {
  if (deviceId != deviceId_ || finished_) return;
  switch (code) {
    // An attach ends the update just as a detach does: a meter that has newly attached no longer
    // holds the state this transfer relies on.
    case kTMAttach:
    case kTMDetach:
    case kTMCharAvail:
    case kTMError:
    case kTMVersion:
    case kTMSendFailed:
      eprintf(1, "DeviceUpdate: the meter left the update (event %d  state %d)\n", static_cast<int>(code), state_);
      finish(true);
      return;
    default:
      return;
  }
}

// Ends the update once; later calls do nothing. finished_ is set before the event goes up, so
// whatever the client's callback sets off finds the update already over. doneReported_ prevents a
// second done event, and reset comes last because the event still needs lastPercent_. Calls with
// failed == false send no event: the caller has reported the result already or returns it.
void MALTupdate::finish(bool failed) {
  if (finished_) return;
  finished_ = true;
  if (watchdog_ != nullptr) MalCancelTimer(watchdog_);
  watchdog_ = nullptr;
  if (failed && !doneReported_) {
    doneReported_ = true;
    if (mode_ == kModeImage) {
      sendEventUp(kTMIsoDone, lastPercent_, kUpdateFailed);
    } else {
      sendEventUp(kTMFwDone, 0, kUpdateFailed);
    }
  }
  reset();
}

void MALTupdate::unexpected(int kind, int code) const {
  eprintf(0, "  DeviceUpdate::UpdateSM unexpected state %d  event %d  P1 %d\n", state_, kind, code);
}

// Takes one reply and moves the update on. In the record states a reply that does not fit is
// logged and changes nothing, so the update keeps waiting for the right one.
void MALTupdate::UpdateSM(int kind, int code, uint32_t status) {
  if (finished_) return;
  switch (state_) {
    case kStateUserStart:
      if (code != kCmdRspUserStart) return unexpected(kind, code);
      state_ = kStateUserRecords;
      sendUser();
      return;
    case kStateUserRecords:
      if (code != kCmdRspUserRecord) return unexpected(kind, code);
      sendUser();
      return;
    case kStateUserLast:
      if (code != kCmdRspUserLast) return unexpected(kind, code);
      // Success is recorded before the reboot is asked for, so a failing send or the meter's
      // leaving cannot be reported as a failed update afterwards.
      doneReported_ = true;
      sendEventUp(kTMFwDone, 1, 0);
      eprintf(0, "DeviceUpdate::UpdateSM Done\n");
      if (MALTprogaccess::shared().progSendCmmdNoPay(deviceId_, kCmdReboot) != 0) {
        eprintf(1, "DeviceUpdate::UpdateSM progSendCmmd error\n");
      }
      finish(false);
      return;
    case kStateFWStart:
      if (kind != 6 || code != kCmdRspFWStart) return unexpected(kind, code);
      lastPercent_ = 1;
      sendEventUp(kTMFwProgress, 1, 0);
      state_ = kStateFWRecords;
      sendNext();
      return;
    case kStateFWRecords:
      if (kind != 6 || code != kCmdRspFWRecord) return unexpected(kind, code);
      sendNext();
      return;
    case kStateFWLast:
      if (kind != 6 || code != kCmdRspFWLast) return unexpected(kind, code);
      onLastFirmwareRecord(status);
      return;
    case kStateImage:
      if (kind == 8 && code == kCmdRspImageStart) {
        sendISO();
      } else if (kind == kCmdRspCredit) {
        // For a credit report, code is the number of further blocks allowed: with window_ at 0, a
        // grant of 5 lets sendISO send up to five.
        window_ += static_cast<uint32_t>(code);
        sendISO();
      }
      return;
    default:
      if (kind == kCmdRspCredit) window_ += static_cast<uint32_t>(code);
      return;
  }
}

// The meter took the firmware part; a failure status ends the update as failed, else the user
// part follows (or the update is complete).
void MALTupdate::onLastFirmwareRecord(uint32_t status) {
  part_.clear();
  part_.shrink_to_fit();
  if (status != 0) {
    eprintf(1, "DeviceUpdate::UpdateSM the meter refused the firmware (%8x)\n", status);
    finish(true);
    return;
  }
  eprintf(0, "state kCmdLastFWRecord  userLength %d\n", static_cast<int>(user_.size()));
  if (user_.empty()) {
    doneReported_ = true;
    sendEventUp(kTMFwDone, 1, 0);
    finish(false);
    return;
  }
  state_ = kStateUserStart;
  // Only the offset within the part starts again; sent_ runs on. With 900 firmware and 100 user
  // bytes, the user part begins at 90 %.
  offset_ = 0;
  mode_ = kModeUser;
  uint8_t start[8] = {};
  putU32(start, static_cast<uint32_t>(user_.size()));
  // A failed send is only logged here. The update then stays in this state until serverEvent or
  // the watchdog ends it.
  if (send(kCmdUserPartStart, start, sizeof start) != 0) eprintf(1, "DeviceUpdate::UpdateSM progSendCmmd error\n");
}

void MALTupdate::sendRecord(const std::vector<uint8_t>& part, State lastState, bool user) {
  uint32_t remaining = static_cast<uint32_t>(part.size()) - offset_;
  uint32_t n = remaining;
  // A remainder of exactly one payload already counts as the last record, so a part whose size is
  // a multiple of the payload ends with a full record and not an empty one.
  if (remaining > static_cast<uint32_t>(kHidPayloadMax)) {
    n = kHidPayloadMax;
  } else {
    // The state must change before the send, because its value goes out as the command.
    state_ = lastState;
  }
  // The state is the command: 0x18 / 0x19 for firmware, 0x11 / 0x12 for user records.
  if (send(static_cast<uint8_t>(state_), part.data() + offset_, static_cast<int>(n)) != 0) {
    if (user) eprintf(1, "DeviceUpdate::sendUser progSendCmmd error\n");
    return;
  }
  offset_ += n;
  sent_ += n;
  // The start counts as 1 %: the first records of a large update must not take progress back.
  uint32_t percent = percentOf(sent_);
  // With 100,000 bytes in all, the records below 1000 bytes compute to 0 % and are kept back; the
  // next event after the initial 1 % comes at 2000 bytes.
  if (percent <= lastPercent_) return;
  lastPercent_ = percent;
  if (user) {
    eprintf(0, "  DeviceUpdate::sendUser  remainder %d  Progress %d\n", static_cast<int>(part.size() - offset_),
            static_cast<int>(percent));
  } else {
    eprintf(0, "  DeviceUpdate::sendNext  remainder %d  progress %d\n", static_cast<int>(part.size() - offset_),
            static_cast<int>(percent));
  }
  sendEventUp(kTMFwProgress, percent, 0);
}

void MALTupdate::sendISO() {
  uint32_t length = static_cast<uint32_t>(part_.size());
  // Each block uses up one unit of window_, and the loop stops when none is left; the next grant
  // resumes at offset_. After the last data the loop runs once more for the terminator, a block
  // with its number and no data. An image of exactly two blocks thus sends three, and with a
  // window of 2 the third waits for credit.
  while ((offset_ < length || needTerminator_) && window_ > 0 && !finished_) {
    uint32_t remainingBefore = length - offset_;
    uint32_t n = std::min(remainingBefore, kIsoBlockData);
    uint8_t block[kHidPayloadMax] = {};
    // The number goes out as its low 16 bits, low byte first, so it starts again at 0 after block
    // 65535.
    block[0] = static_cast<uint8_t>(blockNumber_);
    block[1] = static_cast<uint8_t>(blockNumber_ >> 8);
    if (n > 0) memcpy(block + 2, part_.data() + offset_, n);
    if (send(kCmdImageBlock, block, static_cast<int>(n + 2)) != 0) {
      eprintf(1, "DeviceUpdate::sendISO progSendCmmd error\n");
      // A failed send can raise an event that ends this update through serverEvent; part_ is then
      // empty and nothing more may be read from it.
      if (finished_) return;
    }
    offset_ += n;
    uint32_t percent = percentOf(offset_);
    if (percent != lastPercent_) {
      lastPercent_ = percent;
      sendEventUp(kTMIsoProgress, percent, 0);
    }
    blockNumber_++;
    window_--;
    // The done event goes up with the last data block, before the terminator. remainingBefore is 0
    // for the terminator itself, so that pass clears the flag and does not report again.
    if (remainingBefore > 0 && offset_ == length) {
      needTerminator_ = true;
      doneReported_ = true;
      sendEventUp(kTMIsoDone, percent, 0);
    } else {
      needTerminator_ = false;
    }
  }
  // The image is released once the terminator is out. Later grants find length 0 and send nothing.
  // finished_ is still false here; a later finish, from serverEvent or the watchdog, sends no
  // second done event.
  if (!needTerminator_ && offset_ >= length && !part_.empty()) {
    part_.clear();
    part_.shrink_to_fit();
  }
}
