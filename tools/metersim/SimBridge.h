#pragma once
// A simulated USB-serial bridge chip with a serial meter behind it. It keeps the UART set up by
// the host's vendor requests, hands the meter the host's bytes only while the port is open and
// its rate equals the meter's baud rate (bytes at another rate are lost), and passes what the
// meter sends to the host in chunks of at most 256 bytes (lost too at a wrong rate). Started in
// boot mode it takes the firmware download block and comes back running once re-enumerated.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SerialMeterModel.h"
#include "SocketBusProtocol.h"

struct SimBridgeSettings {
  uint16_t vendorId = 0;
  uint16_t productId = 0x3410;
  uint16_t release = 0x0110;
  uint32_t location = 0;  // 0: the host picks
  std::string name = "bridge1";
  bool bootMode = false;
};

class SimBridge {
 public:
  // Bytes the chip sends to the host on an IN pipe.
  using HostSender = std::function<void(uint8_t pipe, const std::vector<uint8_t>& bytes)>;

  SimBridge(SimBridgeSettings settings, std::unique_ptr<SerialMeterModel> meter);

  vantrel::usb::socketbus::BridgeHello hello() const;
  // The chip is on the bus (again); what it sends goes to `host`.
  void attached(HostSender host);
  void detached();
  void onControl(const vantrel::usb::socketbus::Control& control);
  void onBulkOut(uint8_t pipe, const std::vector<uint8_t>& bytes);

  // The rate the UART runs at (0 when the divisor is not one of the chip's).
  int uartBaud() const { return uartBaud_; }
  bool portOpen() const { return portOpen_; }
  bool bootMode() const { return settings_.bootMode; }
  const std::vector<vantrel::usb::socketbus::Control>& controls() const { return controls_; }
  const std::vector<uint8_t>& firmware() const { return firmware_; }
  size_t bytesToMeter() const { return toMeter_; }
  size_t bytesLost() const { return lost_; }
  SerialMeterModel& meter() { return *meter_; }
  // Tells of the port's state changes, firmware and lost bytes, for the program's output.
  void setObserver(std::function<void(const std::string&)> observer) { observer_ = std::move(observer); }

 private:
  bool atMeterRate() const { return portOpen_ && uartBaud_ == meter_->baudRate(); }
  void fromMeter(const std::vector<uint8_t>& bytes);
  void takeFirmware(const std::vector<uint8_t>& bytes);
  void tell(const std::string& what);

  SimBridgeSettings settings_;
  std::unique_ptr<SerialMeterModel> meter_;
  HostSender host_;
  std::function<void(const std::string&)> observer_;
  std::vector<vantrel::usb::socketbus::Control> controls_;
  std::vector<uint8_t> download_;
  std::vector<uint8_t> firmware_;
  int uartBaud_ = 0;
  bool portOpen_ = false;
  size_t toMeter_ = 0;
  size_t lost_ = 0;
};
