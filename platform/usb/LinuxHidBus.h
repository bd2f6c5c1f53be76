#pragma once
// The Linux HID bus: udev tells of USB devices arriving and leaving, the meter's HID interface
// is its hidraw node, and a USB reset re-enumerates a device.
#include <map>
#include <memory>
#include <string>

#include "GlibSource.h"
#include "HidBus.h"

struct udev;
struct udev_device;
struct udev_monitor;

namespace vantrel::usb {

class LinuxHidBus : public HidBus {
 public:
  explicit LinuxHidBus(GMainContext* context = nullptr);
  ~LinuxHidBus() override;

  uint32_t watch(const std::vector<HidMatch>& rows, DeviceCallback added, DeviceCallback removed) override;
  void unwatch() override;
  uint32_t open(uint32_t location, uint16_t usagePage, uint16_t usage, InputCallback input,
                Handle* handle) override;
  uint32_t writeReport(Handle handle, const HidReport& report) override;
  void close(Handle handle) override;
  uint32_t reenumerate(uint32_t location) override;
  const char* kind() const override { return "linux"; }

  // The location of a USB device from its bus number and port chain ("1.4.2"), in the form
  // bus << 24 followed by one nibble per port; a device whose chain does not fit (ports above
  // 15, deeper than six) gets a number of its own below 0x01000000. Unique, never 0.
  static uint32_t locationFromPath(unsigned busNumber, const std::string& portChain);
  // The top-level usage page and usage of a HID report descriptor; false when it has none.
  static bool topLevelUsage(const uint8_t* descriptor, size_t length, uint16_t* usagePage, uint16_t* usage);

 private:
  struct UsbDevice {
    HidDeviceInfo info;
    std::string syspath;
    unsigned busNumber = 0;
    unsigned deviceNumber = 0;
    bool reported = false;
  };
  struct OpenHid {
    int fd = -1;
    uint32_t location = 0;
    InputCallback input;
    std::unique_ptr<GlibFdWatch> watch;
  };

  void onMonitorEvent();
  void considerUsbDevice(udev_device* device, bool requireHidraw);
  void report(UsbDevice& device);
  bool readUsbDevice(udev_device* device, UsbDevice* out);
  bool hasHidraw(const std::string& usbSyspath);
  void onHidReadable(Handle handle);

  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  std::unique_ptr<GlibFdWatch> monitorWatch_;
  std::vector<HidMatch> rows_;
  DeviceCallback added_, removed_;
  std::map<std::string, UsbDevice> devices_;  // by syspath
  std::map<Handle, OpenHid> opens_;
  Handle nextHandle_ = 1;
};

}  // namespace vantrel::usb
