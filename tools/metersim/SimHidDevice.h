#pragma once
// A kind of simulated device on the HID bus. The bus side (SocketBusDevice, or a test's fake
// bus) hands it the host's output reports; it answers through the sink it was given.
#include <cstdint>
#include <functional>
#include <vector>

#include "HidBus.h"
#include "SocketBusProtocol.h"

class SimHidDevice {
 public:
  // Reports written in one go reach the host together (one input batch).
  using ReportSink = std::function<void(const std::vector<vantrel::usb::HidReport>& batch)>;

  virtual ~SimHidDevice() = default;
  // What the device announces when it plugs in.
  virtual vantrel::usb::socketbus::Hello hello() const = 0;
  // The device was plugged in (again): replies go to `sink`; `unplug` takes it off the bus and
  // `replug` puts it back after `ms` (a reboot).
  virtual void attached(ReportSink sink, std::function<void()> unplug, std::function<void(uint32_t ms)> replug) = 0;
  virtual void detached() = 0;
  virtual void onOutputReport(const vantrel::usb::HidReport& report) = 0;
};
