#pragma once
// The update engine of the HID meters: sends a firmware update (the firmware part of an update
// image, then its user part, then a reboot) or an image update (numbered blocks under the
// meter's credit window) and reports progress and the end to the driver as transport events
// 6 to 9. The meter's update replies and credit grants drive the state machine (UpdateSM); an
// event of the meter itself (attach, detach, data, error, version, failed send) ends it.
//
// An update that ends before it completed is reported as failed: event 7 (firmware) or 9
// (image) with p1 0 / the last percent and p2 kUpdateFailed, which the driver passes to the
// client as the result -1. A meter that gives no answer for kUpdateAnswerTimeoutMs ends it so.
#include <cstdint>
#include <memory>
#include <vector>

#include "DeviceUpdate.h"
#include "MALTimer.h"
#include "MALSerialHidMessage.h"

class MALTransSerialHid;

// The p2 of a done event of an update that failed.
constexpr uint32_t kUpdateFailed = 0xFFFFFFFF;
// An update whose meter has not answered (a reply or a credit grant) for this long has failed.
constexpr int64_t kUpdateAnswerTimeoutMs = 30000;
// Header of an update image: entry count at 4, entry size at 6, entries from 24, then the
// firmware length field; the firmware part runs from that field for length + 140 bytes.
constexpr uint32_t kUpdateHeaderSize = 24;
constexpr uint32_t kUpdateFirmwareExtra = 140;
// Image bytes carried by one 0x1B block (after its 16-bit block number).
constexpr uint32_t kIsoBlockData = 60;

class MALTupdate : public DeviceUpdate {
 public:
  enum Mode : uint16_t { kModeImage = 0, kModeFirmware = 1, kModeUser = 2 };
  enum State : uint16_t {
    kStateNone = 0,
    kStateUserStart = 0x10,
    kStateUserRecords = 0x11,
    kStateUserLast = 0x12,
    kStateFWStart = 0x17,
    kStateFWRecords = 0x18,
    kStateFWLast = 0x19,
    kStateImage = 0x1A,
  };

  MALTupdate(MALTransSerialHid* transport, uint32_t deviceId);
  ~MALTupdate() override;
  MALTupdate(const MALTupdate&) = delete;
  MALTupdate& operator=(const MALTupdate&) = delete;

  // Check the image and send the start command. False when the image is malformed (nothing is
  // sent), memory is short or the start command could not be sent; the update is then over.
  bool startFirmwareUpdate(const uint8_t* image, int length);
  bool startIsoUpdate(const uint8_t* image, int length);

  // One step: kind 0 user-part reply, 6 firmware reply, 8 image-start reply, 0x22 credit grant
  // (code = credits granted).
  void UpdateSM(int kind, int code, uint32_t status);
  bool queryDone() const { return finished_; }

  void updateEvent(uint32_t deviceId, int kind, int code, uint32_t status) override;
  void serverEvent(uint32_t deviceId, eventCode code) override;
  bool running() const override { return !finished_; }

  uint16_t state() const { return state_; }
  uint16_t mode() const { return mode_; }
  uint32_t window() const { return window_; }
  uint32_t total() const { return total_; }

  // Makes the transport create its updates with this engine.
  static void registerEngine();
  static std::unique_ptr<DeviceUpdate> make(MALTransSerialHid& transport, uint32_t deviceId, const uint8_t* image,
                                            int length, bool iso);

 private:
  void reset();
  // Watches for the meter's answers from the start on; no answer in time ends the update.
  void startWatchdog();
  static void watchdogTick(MALTimer* timer, void* self);
  void sendEventUp(eventCode event, uint32_t p1, uint32_t p2);
  // Ends the update (no further report is sent); `failed` raises the failure done event.
  void finish(bool failed);
  int send(uint8_t code, const uint8_t* payload, int length);
  // Sends the next firmware (sendNext) or user (sendUser) record; the last one moves to `lastState`.
  void sendRecord(const std::vector<uint8_t>& part, State lastState, bool user);
  void sendNext() { sendRecord(part_, kStateFWLast, false); }
  void sendUser() { sendRecord(user_, kStateUserLast, true); }
  void sendISO();
  void onLastFirmwareRecord(uint32_t status);
  void unexpected(int kind, int code) const;
  uint32_t percentOf(uint64_t done) const;

  MALTransSerialHid* transport_;
  uint32_t deviceId_;
  uint16_t mode_ = kModeImage;
  uint16_t state_ = kStateNone;
  std::vector<uint8_t> part_;
  std::vector<uint8_t> user_;
  uint32_t offset_ = 0;
  uint32_t total_ = 0;
  uint32_t sent_ = 0;
  uint32_t lastPercent_ = 0;
  uint32_t window_ = 0;
  uint16_t blockNumber_ = 0;
  bool needTerminator_ = false;
  bool doneReported_ = false;  // the client heard the end (event 7, or event 9 of an image)
  bool finished_ = false;
  MALTimer* watchdog_ = nullptr;
  int64_t lastAnswerMs_ = 0;  // on the run loops' clock
};
