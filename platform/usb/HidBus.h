#pragma once
// The computer's HID bus as the device server sees it: USB devices matched by vendor and
// product id arrive and leave, the HID interface of a device is opened by its usage page, input
// reports of 64 bytes come in batches, output reports go out one at a time, and a device can be
// asked to re-enumerate. Every callback runs on the bus's GLib main context (the main run loop);
// the bus is used from that thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <glib.h>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::usb {

constexpr size_t kHidReportSize = 64;
using HidReport = std::array<uint8_t, kHidReportSize>;

// Error codes of the bus, in the numbering the transports pass on to the drivers.
constexpr uint32_t kHidErrGeneral = 0xE00002BC;      // general I/O error
constexpr uint32_t kHidErrNoMemory = 0xE00002BE;     // could not set up a request
constexpr uint32_t kHidErrNoDevice = 0xE00002C0;     // the device is gone or was never there
constexpr uint32_t kHidErrNotOpen = 0xE00002CD;      // no HID interface of that usage page
constexpr uint32_t kHidErrPipeStalled = 0xE000404F;  // the device stalled the pipe

// Most reports handed over in one input batch.
constexpr size_t kHidMaxBatch = 100;

struct HidMatch {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
};

struct HidDeviceInfo {
  uint32_t location = 0;  // where the device sits on the bus; never 0 for a reported device
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t release = 0;   // bcdDevice
};

class HidBus {
 public:
  using DeviceCallback = std::function<void(const HidDeviceInfo&)>;
  using InputCallback = std::function<void(const std::vector<HidReport>& batch)>;
  using Handle = int;  // > 0 for an open interface

  explicit HidBus(GMainContext* context) : context_(context ? context : g_main_context_default()) {}
  virtual ~HidBus() = default;
  HidBus(const HidBus&) = delete;
  HidBus& operator=(const HidBus&) = delete;

  // Starts arrival and removal notifications for devices that match one of the rows. Devices
  // already present are reported to `added` before watch returns. 0 or an error code.
  virtual uint32_t watch(const std::vector<HidMatch>& rows, DeviceCallback added, DeviceCallback removed) = 0;
  // Stops the notifications (open interfaces stay open).
  virtual void unwatch() = 0;

  // Opens the HID interface of usage `usage` on `usagePage` of the device at `location`;
  // its input reports go to `input`. 0 and *handle, or an error code.
  virtual uint32_t open(uint32_t location, uint16_t usagePage, uint16_t usage, InputCallback input,
                        Handle* handle) = 0;
  // Writes one output report and returns when it went out: 0 or an error code.
  virtual uint32_t writeReport(Handle handle, const HidReport& report) = 0;
  virtual void close(Handle handle) = 0;
  // Asks the device to leave the bus and come back (its removal and arrival are then reported).
  virtual uint32_t reenumerate(uint32_t location) = 0;

  // A short name for the log ("linux", "socket", "fake").
  virtual const char* kind() const = 0;

  GMainContext* context() const { return context_; }

  static bool matches(const std::vector<HidMatch>& rows, uint16_t vendorId, uint16_t productId);

 private:
  GMainContext* context_;
};

// The USB vendor id of the meters: VANTREL_METER_VENDOR_ID (decimal or 0x hex) when set and
// valid, else the default 0x3A5E.
uint16_t meterVendorId();

}  // namespace vantrel::usb
