#pragma once
// An in-process HID bus for tests. The test plays the devices: it plugs and unplugs them, sees
// every report the host writes, and sends input batches. Arrivals after watch(), removals and
// input are delivered later on the bus's context, as a real bus does, so a test runs the loop
// (MalRunLoop::runUntilIdle) to let them through.
#include <deque>
#include <map>
#include <memory>

#include "GlibSource.h"
#include "HidBus.h"

namespace vantrel::usb {

class FakeHidBus : public HidBus {
 public:
  using OutputHandler = std::function<void(const HidReport&)>;

  explicit FakeHidBus(GMainContext* context = nullptr);
  ~FakeHidBus() override;

  uint32_t watch(const std::vector<HidMatch>& rows, DeviceCallback added, DeviceCallback removed) override;
  void unwatch() override;
  uint32_t open(uint32_t location, uint16_t usagePage, uint16_t usage, InputCallback input,
                Handle* handle) override;
  uint32_t writeReport(Handle handle, const HidReport& report) override;
  void close(Handle handle) override;
  uint32_t reenumerate(uint32_t location) override;
  const char* kind() const override { return "fake"; }

  // The device side.
  void plug(const HidDeviceInfo& info, uint16_t usagePage = 0xFFA7, bool hidOpens = true);
  void unplug(uint32_t location);
  void sendInput(uint32_t location, std::vector<HidReport> batch);
  // Called (synchronously, inside writeReport) with every report the host writes to the device.
  void setOutputHandler(uint32_t location, OutputHandler handler);
  // Every later write to the device fails with `error` (0: writes succeed again).
  void failWrites(uint32_t location, uint32_t error);

  std::vector<HidReport> written(uint32_t location) const;
  void clearWritten(uint32_t location);
  int reenumerations(uint32_t location) const;
  bool isOpen(uint32_t location) const;
  int openHandles() const;
  bool watching() const { return watching_; }

 private:
  struct Device {
    HidDeviceInfo info;
    uint16_t usagePage = 0;
    bool hidOpens = true;
    uint32_t writeError = 0;
    int reenumerations = 0;
    std::vector<HidReport> written;
    OutputHandler onOutput;
  };
  struct Open {
    uint32_t location;
    InputCallback input;
  };
  void deliverPending();
  Device* find(uint32_t location);
  const Device* find(uint32_t location) const;

  std::map<uint32_t, Device> devices_;
  std::map<Handle, Open> opens_;
  Handle nextHandle_ = 1;
  std::vector<HidMatch> rows_;
  DeviceCallback added_, removed_;
  bool watching_ = false;
  std::deque<std::function<void()>> pending_;
  GlibIdleCall delivery_;
};

}  // namespace vantrel::usb
