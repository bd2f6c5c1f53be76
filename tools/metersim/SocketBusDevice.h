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
  void sendHeld();
  void replugAfter(uint32_t ms);

  std::string folder_;
  SimHidDevice& device_;
  int listenFd_ = -1;
  int hostFd_ = -1;
  std::unique_ptr<vantrel::usb::GlibFdWatch> listenWatch_, hostWatch_;
  std::vector<uint8_t> buffer_;
  // While the host's reports are taken, the device's answers to them (a credit, then the
  // reply) wait here and go out in one write: the host wakes once for them, not once each.
  bool holding_ = false;
  std::vector<uint8_t> held_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
