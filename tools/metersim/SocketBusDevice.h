#pragma once
// The device side of the socket bus (wire format in SocketBusProtocol.h): one simulated device
// as a listening Unix socket in the bus folder.
#include <memory>
#include <string>
#include <vector>

#include "GlibSource.h"
#include "SimHidDevice.h"

class SocketBusDevice {
 public:
  SocketBusDevice(std::string folder, SimHidDevice& device);
  ~SocketBusDevice();
  SocketBusDevice(const SocketBusDevice&) = delete;
  SocketBusDevice& operator=(const SocketBusDevice&) = delete;

  // Puts the device on the bus; false (with the reason in *error) when the socket cannot be made.
  bool plug(std::string* error = nullptr);
  // Takes the device off the bus: its socket file goes and the host's connection closes.
  void unplug();
  bool plugged() const { return listenFd_ >= 0; }
  bool hostConnected() const { return hostFd_ >= 0; }
  std::string path() const;

 private:
  void onAccept();
  void onHostReadable();
  void dropHost();
  void send(const std::vector<vantrel::usb::HidReport>& batch);
  void replugAfter(uint32_t ms);

  std::string folder_;
  SimHidDevice& device_;
  int listenFd_ = -1;
  int hostFd_ = -1;
  std::unique_ptr<vantrel::usb::GlibFdWatch> listenWatch_, hostWatch_;
  std::vector<uint8_t> buffer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
