/*
 * Keeps one slot per attached meter and runs its conversation from arrival to removal. Rows are
 * registered with initAccess, then startAccess turns on the bus notifications; an arrival claims a
 * free slot, opens HID and normally sends take-on commands. From there the meter's reports drive
 * progReadCallback: a version report leads to the open command, an open reply to the attach event,
 * and data goes into the receive queue. Outgoing text and image blocks wait for credits from the
 * meter. Slot index and device id are the same number, and a generation count exposes timers and
 * callbacks that outlived their meter.
 */
#include "MALTprogaccess.h"

#include <algorithm>
#include <string>

#include "BusChoice.h"
#include "MALTAppConfig.h"
#include "MALTdeviceaccess.h"
#include "MALThidaccess.h"
#include "MALTransSerialHid.h"
#include "MalRunLoop.h"

using vantrel::usb::HidDeviceInfo;

namespace {
// A payload as log text: at most `length` bytes, stopping at a NUL.
std::string payloadText(const uint8_t* bytes, int length) {
  std::string text;
  for (int i = 0; i < length && bytes[i] != 0; ++i) text.push_back(static_cast<char>(bytes[i]));
  return text;
}
}  // namespace

MALTprogaccess& MALTprogaccess::shared() {
  static MALTprogaccess* access = new MALTprogaccess();
  return *access;
}

MALTprogaccess::MALTprogaccess() {
  // The user is told in their own language (text 1853); the alert is raised off this thread,
  // so the removal goes on at once.
  removalAlert_ = [](ProgDevice& device) {
    eprintf(1, "progaccess: meter removed during an update(%8x %8x)\n", device.deviceId, device.location);
    showRemovalAlert();
  };
}

void MALTprogaccess::setBus(std::unique_ptr<vantrel::usb::HidBus> bus) { bus_ = std::move(bus); }

void MALTprogaccess::setRemovalAlert(std::function<void(ProgDevice&)> alert) { removalAlert_ = std::move(alert); }

// Negative slot numbers cast to uint32_t become huge and so get null as well: -1 turns into
// 0xFFFFFFFF.
ProgDevice* MALTprogaccess::slot(uint32_t deviceId) {
  return deviceId < static_cast<uint32_t>(kProgSlots) ? &slots_[deviceId] : nullptr;
}

void MALTprogaccess::initSlots() {
  for (int i = 0; i < kProgSlots; ++i) {
    ProgDevice& device = slots_[i];
    // The count survives the reset of the record: a slot at 7 becomes 8, so a timer or read
    // callback still holding 7 no longer matches.
    uint32_t generation = device.generation + 1;
    device = ProgDevice();
    device.deviceId = static_cast<uint32_t>(i);
    device.generation = generation;
    initQueue(&device.receiveQueue);
  }
  slotsReady_ = true;
}

int MALTprogaccess::initAccess(uint16_t vendorId, uint16_t productId, uint16_t usagePage,
                               MALTransSerialHid* transport) {
  if (rows_.size() >= static_cast<size_t>(kProgMaxRows)) {
    eprintf(1, "progaccess: initAccess - Too many devices(%8x %8x)\n", vendorId, productId);
    return 6;
  }
  if (!slotsReady_) initSlots();
  rows_.push_back(ProgMatchRow{vendorId, productId, usagePage, transport});
  return 0;
}

int MALTprogaccess::startAccess() {
  if (rows_.empty()) {
    eprintf(1, "progaccess: startAccess - No devices defined(%8x %8x)\n", 0u, 0u);
    return 5;
  }
  if (!bus_) bus_ = vantrel::usb::BusChoice::hidBus(MalRunLoop::current().context());
  uint32_t error = MALTdeviceaccess::initDeviceAccess(rows_);
  if (error != 0) {
    eprintf(1, "progaccess: startAccess - Initializing failed(%8x %8x)\n", error, 0u);
    return static_cast<int>(error);
  }
  return 0;
}

// Stops everything: devices whose attach was reported are told of the detach and closed. The
// match rows and slots are cleared too, so that a later start begins afresh.
void MALTprogaccess::stopAccess(MALTransSerialHid* transport) {
  (void)transport;
  // Detach and close command go first, because stopProgHidAccess zeroes the handles and
  // progSendCmmd refuses a slot without one.
  for (int i = 0; i < kProgSlots && slotsReady_; ++i) {
    ProgDevice& device = slots_[i];
    if (device.location != 0 && device.attachReported) {
      sendToServer(i, kTMDetach, 0, 0);
      progSendCmmdNoPay(device.deviceId, kCmdClose);
      device.channelBits = 0;
    }
    device.attachReported = false;
  }
  MALThidaccess::stopProgHidAccess();
  MALTdeviceaccess::stopDeviceAccess();
  for (uint64_t wait : waits_) MalRunLoop::current().cancelTimer(wait);
  waits_.clear();
  if (slotsReady_) {
    for (ProgDevice& device : slots_) termQueue(&device.receiveQueue);
  }
  // Raising the counts makes a batch that still arrives from an old open fail its check.
  for (ProgDevice& device : slots_) device.generation++;
  slotsReady_ = false;
  rows_.clear();
}

void MALTprogaccess::afterWait(int slot, std::function<void()> work) {
  uint32_t generation = slots_[slot].generation;
  // The timer id is known only after addTimer returns, but the callback needs it to strike itself
  // from waits_, hence the shared box filled in afterwards. The work is skipped when the meter
  // left or the slot changed hands during the wait.
  auto id = std::make_shared<uint64_t>(0);
  *id = MalRunLoop::current().addTimer(kProgWaitMs, false, [this, slot, generation, work, id]() {
    waits_.erase(std::remove(waits_.begin(), waits_.end(), *id), waits_.end());
    if (slots_[slot].generation == generation && slots_[slot].location != 0) work();
  });
  waits_.push_back(*id);
}

void MALTprogaccess::doAddDeviceSH(const HidDeviceInfo& info) {
  auto row = std::find_if(rows_.begin(), rows_.end(), [&](const ProgMatchRow& r) {
    return r.vendorId == info.vendorId && r.productId == info.productId;
  });
  if (row == rows_.end()) {
    eprintf(1, "progaccess: doAddDevice - Funny it's not one we wanted??" "?(%8x %8x)\n", info.vendorId, info.productId);
    return;
  }
  // Location 0 marks a free slot, so a device without a location cannot be served.
  if (info.location == 0) {
    eprintf(1, "progaccess: doAddDevice - No location(%8x %8x)\n", info.vendorId, info.productId);
    return;
  }
  // A location already in a slot is ignored, so a repeated arrival does not take a second slot.
  for (const ProgDevice& device : slots_) {
    if (device.location == info.location) return;
  }
  auto freeSlot = std::find_if(std::begin(slots_), std::end(slots_), [](const ProgDevice& d) { return d.location == 0; });
  if (freeSlot == std::end(slots_)) return;
  int slot = static_cast<int>(freeSlot - std::begin(slots_));
  ProgDevice& device = *freeSlot;
  device.matchRow = static_cast<uint16_t>(row - rows_.begin());
  device.location = info.location;
  device.usagePage = row->usagePage;
  device.productId = info.productId;
  device.owner = row->transport;
  // Location, usage page and generation must be set before startProgHidAccess, which opens by the
  // first two and ties its callback to the third.
  device.generation++;
  eprintf(0, "progaccess: doAddDevice - Location and Product ID(%8x %8x)\n", info.location, info.productId);
  MALThidaccess::startProgHidAccess(slot);
  // These products get no take-on commands on this arrival; after the wait they are only told to
  // reboot.
  if (info.productId == kPidRebootA || info.productId == kPidRebootB) {
    eprintf(0, "progaccess: doAddDevice - Restarting MSD(%8x %8x)\n", info.location, info.productId);
    uint32_t deviceId = device.deviceId;
    afterWait(slot, [this, deviceId]() { rebootMRXDevice(deviceId); });
    return;
  }
  progSendCmmdNoPay(device.deviceId, kCmdTakeOn);
  progSendCmmdNoPay(device.deviceId, kCmdTakeOn2);
}

// What a slot keeps of its device is emptied when the device leaves, so the next meter in the
// slot never gets the old one's held text, credits or unread data.
void MALTprogaccess::clearSlotState(ProgDevice& device) {
  MALThidaccess::closeSlot(static_cast<int>(device.deviceId));
  clearQueue(&device.receiveQueue);
  device.held.clear();
  device.credits = 0;
  device.creditMax = 0;
  device.lastGrant = 0;
  memset(device.version, 0, sizeof(device.version));
  memset(device.serialNumber, 0, sizeof(device.serialNumber));
}

void MALTprogaccess::doRemoveDeviceSH(const HidDeviceInfo& info) {
  if (info.location == 0) return;
  auto found = std::find_if(std::begin(slots_), std::end(slots_),
                            [&](const ProgDevice& d) { return d.location == info.location; });
  if (found == std::end(slots_)) return;
  ProgDevice& device = *found;
  int slot = static_cast<int>(found - std::begin(slots_));
  eprintf(0, "progaccess: doRemoveDevice - Location %x\n", info.location);
  // Tested before the flags below are reset. A departure that rebootMRXDevice or resetMRXDevice
  // brought about has the alert disarmed; the next line arms it again for the slot's next meter.
  if (device.updateInProgress && device.removalAlertArmed && removalAlert_) removalAlert_(device);
  device.removalAlertArmed = true;
  device.location = 0;
  device.generation++;
  // The owner must still be set here: sendToServer reaches the transport through it, and with a
  // null owner the detach would be lost.
  sendToServer(slot, kTMDetach, 0, 0);
  device.attachReported = false;
  device.updateInProgress = false;
  device.channelBits = 0;
  device.owner = nullptr;
  clearSlotState(device);
}

// The transport gets the event first through deviceEvent and then through notify, whose result is
// returned. Callers take a value above 0 as the event having found a receiver; without an owner it
// is -1.
int MALTprogaccess::sendToServer(int slot, eventCode event, uint32_t p1, uint32_t p2) {
  ProgDevice& device = slots_[slot];
  MALTransSerialHid* transport = device.owner;
  if (transport == nullptr) return -1;
  transport->deviceEvent(device.deviceId, event);
  return transport->notify(device.deviceId, event, p1, p2);
}

void MALTprogaccess::passUpdateEvent(int slot, int kind, int code, uint32_t status) {
  ProgDevice& device = slots_[slot];
  if (device.owner != nullptr) device.owner->updateEvent(device.deviceId, kind, code, status);
}

// The flag takes the outcome of the error event. If it was taken, the meter counts as reported:
// stopAccess sends a detach and a later open reply raises no attach. If not, the next good open
// reply tries the attach.
void MALTprogaccess::errorEvent(int slot) {
  slots_[slot].attachReported = sendToServer(slot, kTMError, kTMErrorValue, kTMIOError) > 0;
}

void MALTprogaccess::deliverData(int slot, const uint8_t* bytes, uint32_t length) {
  ProgDevice& device = slots_[slot];
  if (length == 0) return;
  // Queued before the event goes out, so that a receiver reacting to kTMCharAvail at once finds
  // the bytes; when queueing fails no event is sent.
  if (addToQueue(&device.receiveQueue, kCmdRspData, static_cast<uint16_t>(device.deviceId), bytes, length) != 0) {
    eprintf(1, "progaccess: progReadCallback - no memory for data(%8x %8x)\n", device.deviceId, length);
    return;
  }
  sendToServer(slot, kTMCharAvail, length, 0);
}

void MALTprogaccess::handleVersion(int slot, const MALSerialHidMessage& report) {
  ProgDevice& device = slots_[slot];
  int n = report.payloadLength();
  if (n > 0) {
    memset(device.version, 0, sizeof(device.version));
    memcpy(device.version, report.payload, static_cast<size_t>(n));
  }
  eprintf(0, "Version [%s]\n", n > 4 ? payloadText(report.payload + 4, n - 4).c_str() : "");
  progSendCmmdNoPay(device.deviceId, kCmdAfterVersion);
  // The mode is the last payload byte; none, 0 or above 4 count as 2.
  int mode = n > 0 ? report.payload[n - 1] : 2;
  if (mode == 0 || mode > 4) mode = 2;
  if (mode == 1) eprintf(0, "Boot Loader\n");
  // A meter in mode 1 still has its version reported but is not sent kCmdOpen here. In other modes
  // the open is delayed when the version event was taken and sent at once when it was not.
  int driverExists = sendToServer(slot, kTMVersion, 0, 0);
  if (mode == 1) return;
  uint32_t deviceId = device.deviceId;
  if (driverExists > 0) {
    afterWait(slot, [this, deviceId]() { progSendCmmdNoPay(deviceId, kCmdOpen); });
  } else {
    progSendCmmdNoPay(deviceId, kCmdOpen);
  }
}

void MALTprogaccess::handleOpen(int slot, const MALSerialHidMessage& report) {
  ProgDevice& device = slots_[slot];
  if (report.payloadLength() == 0 || report.payload[0] == 0) {
    errorEvent(slot);
    return;
  }
  // The low two bits of the reply become bits 6 and 7 of outgoing text: 1 gives 0x40, 2 gives
  // 0x80, and the text command 0x21 then goes out as 0x61 or 0xA1. A repeated open reply refreshes
  // them without a second attach.
  device.channelBits = static_cast<uint8_t>(report.payload[0] << 6);
  if (device.attachReported) return;
  eprintf(0, "kCmdOpenRsp %d N\n", report.payload[0]);
  device.attachReported = sendToServer(slot, kTMAttach, 0, 0) > 0;
}

void MALTprogaccess::handleCredit(int slot, const MALSerialHidMessage& report) {
  ProgDevice& device = slots_[slot];
  device.lastGrant = report.payload[0];
  // Credit is capped at the maximum, which stays 0, and so discards grants, until kCmdRspCreditMax
  // has come. Held reports spend it before the update hears of it: from 0, a grant of 10 with
  // maximum 8 gives 8, five held reports leave 3, and 3 is passed on.
  device.credits = static_cast<uint16_t>(std::min<int>(device.credits + device.lastGrant, device.creditMax));
  flushHeld(device);
  passUpdateEvent(slot, kCmdRspCredit, device.lastGrant, device.credits);
}

void MALTprogaccess::flushHeld(ProgDevice& device) {
  while (!device.held.empty() && device.credits > 0) {
    MALSerialHidMessage next = device.held.front();
    // Taken out and paid for before the write: a report that fails is not put back, and its credit
    // stays spent.
    device.held.pop_front();
    device.credits--;
    writeNow(device, next);
  }
}

void MALTprogaccess::progReadCallback(int slot, const MALSerialHidMessage& report) {
  if (slot < 0 || slot >= kProgSlots) return;
  ProgDevice& device = slots_[slot];
  int n = report.payloadLength();
  uint8_t code = report.code();
  switch (code) {
    case kCmdRspSerial:
      if (n > 0) {
        memset(device.serialNumber, 0, sizeof(device.serialNumber));
        memcpy(device.serialNumber, report.payload, static_cast<size_t>(n));
        eprintf(0, "Serial Number [%s]\n", payloadText(report.payload, n).c_str());
      }
      return;
    case kCmdRspData:
      deliverData(slot, report.payload, static_cast<uint32_t>(n));
      return;
    case kCmdRspCredit:
      if (n > 0) handleCredit(slot, report);
      return;
    case kCmdRspUserStart:
    case kCmdRspUserRecord:
    case kCmdRspUserLast:
      // A removal raises the alert only while updateInProgress is set, so the flag spans the first
      // reply to the last.
      if (code == kCmdRspUserStart) device.updateInProgress = true;
      if (code == kCmdRspUserLast) device.updateInProgress = false;
      passUpdateEvent(slot, 0, code, 0);
      return;
    case kCmdRspError:
      if (n > 0) eprintf(1, "progaccess: progReadCallback - Error reply(%8x %8x)\n", device.deviceId, report.payload[0]);
      errorEvent(slot);
      return;
    case kCmdOpenRsp:
      handleOpen(slot, report);
      return;
    case kCmdRspCreditMax:
      if (n > 0) device.credits = device.creditMax = report.payload[0];
      return;
    case kCmdRspVersion:
      handleVersion(slot, report);
      return;
    case kCmdRspFWStart:
    case kCmdRspFWRecord:
    case kCmdRspFWLast: {
      if (code == kCmdRspFWStart) device.updateInProgress = true;
      if (code == kCmdRspFWLast) device.updateInProgress = false;
      // Only the last firmware reply can carry a failure: a nonzero first byte becomes kTMIOError,
      // while an empty payload gives status 0.
      uint32_t status = code == kCmdRspFWLast && n > 0 && report.payload[0] != 0 ? kTMIOError : 0;
      passUpdateEvent(slot, 6, code, status);
      return;
    }
    case kCmdRspImageStart:
      device.updateInProgress = true;
      passUpdateEvent(slot, 8, code, 0);
      return;
    case 0x01: case 0x02: case 0x04: case 0x05: case 0x10: case 0x11: case 0x12: case 0x13:
    case 0x15: case 0x17: case 0x18: case 0x19: case 0x1A: case 0x1B: case 0x1D: case 0x21:
    case 0x26: case 0x32: case 0x3D:
      return;
    default:
      eprintf(1, "progaccess: progReadCallback - Unsupported command(%8x %8x)\n", device.deviceId, code);
      errorEvent(slot);
      return;
  }
}

// A result of 0 means accepted, not necessarily written: the report may be held for credit.
// Commands other than text and image blocks need no credit and go out at once, even past held
// reports.
int MALTprogaccess::progSendCmmd(uint32_t deviceId, const MALSerialHidMessage& report) {
  ProgDevice* device = slot(deviceId);
  if (device == nullptr) {
    eprintf(1, "progaccess: progSendCmmd - Invalid device ID(%8x %8x)\n", deviceId, 0u);
    return -1;
  }
  if (device->hid == 0) {
    eprintf(1, "progaccess: progSendCmmd - No Hid device interface(%8x %8x)\n", deviceId, device->location);
    return -1;
  }
  if (report.command == kCmdTextOut || report.command == kCmdImageBlock) {
    // A report goes behind those already waiting, so that text never reaches the meter out of
    // order (credits can exist while reports wait: the credit maximum gives credit but sends
    // nothing).
    if (device->credits == 0 || !device->held.empty()) {
      // A meter that never grants credit must not make the held reports grow without end.
      if (device->held.size() >= kProgMaxHeldReports) {
        eprintf(1, "progaccess: progSendCmmd - Too many reports waiting for credit(%8x %8x)\n", deviceId,
                static_cast<unsigned>(device->held.size()));
        return -1;
      }
      device->held.push_back(report);
      return 0;
    }
    device->credits--;
  }
  return writeNow(*device, report);
}

int MALTprogaccess::writeNow(ProgDevice& device, const MALSerialHidMessage& report) {
  MALSerialHidMessage out = report;
  // Channel bits are added to a copy at sending time, so held text uses the channel in force when
  // it leaves. Adding them earlier would break progSendCmmd, which compares the whole command
  // byte.
  if (out.command == kCmdTextOut) out.command |= device.channelBits;
  int index = static_cast<int>(device.deviceId);
  uint32_t error = MALThidaccess::writeReport(index, out);
  if (error == 0) return 0;
  sendToServer(index, kTMSendFailed, kTMErrorValue, error);
  eprintf(1, "progaccess: progSendCmmd - setReport failed(%8x %8x)\n", error, device.deviceId);
  if (error == vantrel::usb::kHidErrPipeStalled) resetMRXDevice(index);
  return -1;
}

int MALTprogaccess::progSendCmmdNoPay(uint32_t deviceId, uint8_t code) {
  MALSerialHidMessage report;
  report.command = code;
  return progSendCmmd(deviceId, report);
}

void MALTprogaccess::rebootMRXDevice(uint32_t deviceId) {
  ProgDevice* device = slot(deviceId);
  if (device == nullptr) {
    eprintf(1, "progaccess: rebootMRXDevice - Invalid device ID(%8x %8x)\n", deviceId, 0u);
    return;
  }
  // Disarmed before the command goes out, because the meter leaving the bus is then expected and
  // must not be shown as one pulled out during an update.
  device->removalAlertArmed = false;
  progSendCmmdNoPay(deviceId, kCmdReboot);
}

void MALTprogaccess::resetMRXDevice(int slotIndex) {
  ProgDevice* device = slot(static_cast<uint32_t>(slotIndex));
  if (device == nullptr) return;
  device->removalAlertArmed = false;
  uint32_t error = MALThidaccess::reenumerate(slotIndex);
  if (error != 0) eprintf(1, "progaccess: resetMRXDevice - re-enumerate failed(%8x %8x)\n", error, device->location);
}

// Credits left for text and image blocks: at 0 the next such report is held. A slot whose device
// has left reads 0 too, and an id out of range gives -1.
int MALTprogaccess::getDevWindow(uint32_t deviceId) const {
  return deviceId < static_cast<uint32_t>(kProgSlots) ? slots_[deviceId].credits : -1;
}
