#pragma once
// A meter on a serial line behind a USB-serial bridge: the bridge hands it the host's bytes only
// while the bridge's UART runs at the meter's own baud rate (bytes at another rate are lost), and
// passes what the meter sends back to the host. A family's meter plugs in here.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class SerialMeterModel {
 public:
  using Sender = std::function<void(const std::vector<uint8_t>& bytes)>;

  virtual ~SerialMeterModel() = default;
  // The only rate at which this meter hears and speaks.
  virtual int baudRate() const = 0;
  // Bytes from the host, already at the right rate, in the order they arrived.
  virtual void receive(const uint8_t* bytes, size_t length) = 0;
  // The bridge came up with the meter behind it (a meter may speak first, as at power-up).
  virtual void attached() {}
  // The model as one JSON text, for a test to compare with what the host read or wrote.
  virtual std::string dumpJson() const = 0;

  // Set by the bridge before attached(); the meter calls send() for every chunk it transmits.
  void setSender(Sender sender) { sender_ = std::move(sender); }

 protected:
  void send(const std::vector<uint8_t>& bytes) const {
    if (sender_ && !bytes.empty()) sender_(bytes);
  }
  void send(const std::string& text) const { send(std::vector<uint8_t>(text.begin(), text.end())); }

 private:
  Sender sender_;
};
