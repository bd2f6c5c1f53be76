/*
 * Declares a HidBus whose devices are socket connections, each held in a map under its socket's
 * file name. A folder watch and a greeting helper feed that map, and the public calls reach its
 * entries by location or by handle.
 */
#pragma once
// The socket bus: simulated HID devices (tools/metersim) plug in as Unix sockets in a folder.
// The wire format is described in SocketBusProtocol.h.
#include <map>
#include <memory>
#include <string>

#include "GlibSource.h"
#include "HidBus.h"
#include "SocketBusFolder.h"
#include "SocketBusProtocol.h"
#include "SocketGreetings.h"

namespace vantrel::usb {

class SocketHidBus : public HidBus {
 public:
  SocketHidBus(std::string folder, GMainContext* context = nullptr);
  ~SocketHidBus() override;

  uint32_t watch(const std::vector<HidMatch>& rows, DeviceCallback added, DeviceCallback removed) override;
  void unwatch() override;
  uint32_t open(uint32_t location, uint16_t usagePage, uint16_t usage, InputCallback input,
                Handle* handle) override;
  uint32_t writeReport(Handle handle, const HidReport& report) override;
  void close(Handle handle) override;
  uint32_t reenumerate(uint32_t location) override;
  const char* kind() const override { return "socket"; }

 private:
  // One greeted connection. The bus owns fd and closes it when the entry goes, after resetting the
  // watch that polls it.
  struct Device {
    std::string name;
    int fd = -1;
    socketbus::Hello hello;
    uint32_t location = 0;
    // Set once the device has matched the watched rows, so that removed_ is called only for such
    // devices.
    bool reported = false;
    Handle handle = 0;
    InputCallback input;
    std::vector<uint8_t> buffer;
    std::unique_ptr<GlibFdWatch> watch;
  };

  void connectDevice(const std::string& name);
  void greeted(const std::string& name, int fd, const socketbus::Frame& first, std::vector<uint8_t> rest);
  void onReadable(const std::string& name);
  void dropDevice(const std::string& name);
  uint32_t locationFor(const std::string& name, uint32_t announced);
  Device* byLocation(uint32_t location);
  Device* byHandle(Handle handle);

  // Must stay ahead of folderWatch_ and greetings_: members are initialised in declaration order,
  // and both are built from it.
  std::string folder_;
  std::vector<HidMatch> rows_;
  DeviceCallback added_, removed_;
  SocketBusFolder folderWatch_;
  bool scanning_ = false;
  SocketGreetings greetings_;
  std::map<std::string, Device> devices_;
  // Outlives the entries in devices_, which gives a replugged device its former location.
  std::map<std::string, uint32_t> locations_;
  uint32_t nextLocation_ = 0x14100000;
  Handle nextHandle_ = 1;
};

}  // namespace vantrel::usb
