#pragma once
// The programming-access layer shared by every HID transport of the process: the match rows of
// all HID transports, the four device slots (the slot index is the device id a driver sees), the
// meters' report protocol (take-on, version, open, credits, data) and the sending of reports.
// Everything here runs on the main run loop's thread.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "HidBus.h"
#include "MALQueue.h"
#include "MALSerialHidMessage.h"
#include "MALTransportManager.h"

class MALTransSerialHid;

constexpr int kProgMaxRows = 4;
constexpr int kProgSlots = 4;
// Reports held for lack of credit beyond this many make the write fail.
constexpr size_t kProgMaxHeldReports = 1024;
// The pause before opening a meter whose driver still exists, and before rebooting a meter.
constexpr uint32_t kProgWaitMs = 3000;

struct ProgMatchRow {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t usagePage = 0;
  MALTransSerialHid* transport = nullptr;
};

// One entry of Attached_Devices.
struct ProgDevice {
  uint32_t deviceId = 0;
  uint16_t matchRow = 0;
  uint32_t location = 0;  // 0: free slot
  uint16_t usagePage = 0;
  uint16_t productId = 0;
  vantrel::usb::HidBus::Handle hid = 0;  // the open HID interface, 0 when none
  bool attachReported = false;
  bool updateInProgress = false;
  uint8_t channelBits = 0;
  uint8_t version[kHidPayloadMax] = {};
  uint8_t serialNumber[kHidPayloadMax] = {};
  uint16_t credits = 0;
  uint16_t creditMax = 0;
  uint8_t lastGrant = 0;
  bool removalAlertArmed = true;
  LnkQueue receiveQueue;
  MALTransSerialHid* owner = nullptr;
  std::deque<MALSerialHidMessage> held;
  uint32_t generation = 0;  // changes whenever the slot's device changes (ends pending waits)
};

class MALTprogaccess {
 public:
  static MALTprogaccess& shared();

  // The bus used from the next startAccess on (tests give a fake one); without one, the
  // computer's bus is made at startAccess.
  void setBus(std::unique_ptr<vantrel::usb::HidBus> bus);
  vantrel::usb::HidBus* bus() const { return bus_.get(); }
  // Called when a meter is pulled out during an update (once per update); the default logs and
  // raises the localised alert (showRemovalAlert).
  void setRemovalAlert(std::function<void(ProgDevice&)> alert);

  int initAccess(uint16_t vendorId, uint16_t productId, uint16_t usagePage, MALTransSerialHid* transport);
  int startAccess();
  void stopAccess(MALTransSerialHid* transport);

  void doAddDeviceSH(const vantrel::usb::HidDeviceInfo& device);
  void doRemoveDeviceSH(const vantrel::usb::HidDeviceInfo& device);

  void progReadCallback(int slot, const MALSerialHidMessage& report);
  // Data of one or several joined 0x20 reports: queued, then event 3.
  void deliverData(int slot, const uint8_t* bytes, uint32_t length);

  int progSendCmmd(uint32_t deviceId, const MALSerialHidMessage& report);
  int progSendCmmdNoPay(uint32_t deviceId, uint8_t code);
  void rebootMRXDevice(uint32_t deviceId);
  void resetMRXDevice(int slot);
  int getDevWindow(uint32_t deviceId) const;
  int sendToServer(int slot, eventCode event, uint32_t p1, uint32_t p2);
  void passUpdateEvent(int slot, int kind, int code, uint32_t status);

  ProgDevice* slot(uint32_t deviceId);
  const std::vector<ProgMatchRow>& rows() const { return rows_; }

 private:
  MALTprogaccess();
  void initSlots();
  void clearSlotState(ProgDevice& device);
  void errorEvent(int slot);
  void handleVersion(int slot, const MALSerialHidMessage& report);
  void handleOpen(int slot, const MALSerialHidMessage& report);
  void handleCredit(int slot, const MALSerialHidMessage& report);
  // Sends held reports while there is credit.
  void flushHeld(ProgDevice& device);
  // Writes one report to the device (credit already taken); 0 or -1 after event 13.
  int writeNow(ProgDevice& device, const MALSerialHidMessage& report);
  // Runs `work` on this thread's loop after `ms` unless the slot's device changed meanwhile.
  void afterWait(int slot, std::function<void()> work);

  std::vector<ProgMatchRow> rows_;
  ProgDevice slots_[kProgSlots];
  bool slotsReady_ = false;
  std::unique_ptr<vantrel::usb::HidBus> bus_;
  std::function<void(ProgDevice&)> removalAlert_;
  std::vector<uint64_t> waits_;
};
