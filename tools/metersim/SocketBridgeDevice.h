#pragma once
// The device side of the socket bus for a simulated bridge chip (wire format in
// SocketBusProtocol.h): a listening Unix socket "<name>.bridge" in the bus folder.
#include <memory>
#include <string>
#include <vector>

#include "GlibSource.h"
#include "SimBridge.h"

class SocketBridgeDevice {
 public:
  SocketBridgeDevice(std::string folder, SimBridge& bridge);
  ~SocketBridgeDevice();
  SocketBridgeDevice(const SocketBridgeDevice&) = delete;
  SocketBridgeDevice& operator=(const SocketBridgeDevice&) = delete;

  // Puts the chip on the bus; false (with the reason in *error) when the socket cannot be made.
  bool plug(std::string* error = nullptr);
  // Takes the chip off the bus: its socket file goes and the host's connection closes.
  void unplug();
  bool plugged() const { return listenFd_ >= 0; }
  bool hostConnected() const { return hostFd_ >= 0; }
  std::string path() const;
  // Tells when the chip left and came back after the host asked it to re-enumerate.
  void setObserver(std::function<void(const std::string&)> observer) { observer_ = std::move(observer); }

 private:
  void onAccept();
  void onHostReadable();
  void dropHost();
  void sendToHost(uint8_t pipe, const std::vector<uint8_t>& bytes);

  std::string folder_;
  SimBridge& bridge_;
  int listenFd_ = -1;
  int hostFd_ = -1;
  std::unique_ptr<vantrel::usb::GlibFdWatch> listenWatch_, hostWatch_;
  std::vector<uint8_t> buffer_;
  std::function<void(const std::string&)> observer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
