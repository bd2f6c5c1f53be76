/*
 * Models the chip between a host and the serial meter it owns. Control requests set the port state
 * and UART rate, and data passes in either direction while atMeterRate() holds; other data is
 * counted in lost_. In boot mode bulk data goes to takeFirmware() instead, and a good image clears
 * that mode. The host side calls attached() before traffic starts, and again after a
 * re-enumeration, when hello() reports the new mode.
 */
#include "SimBridge.h"

#include <algorithm>

#include "Bridge3410.h"

namespace socketbus = vantrel::usb::socketbus;

namespace {
constexpr size_t kMaxInChunk = 256;

int baudOfDivisor(uint16_t divisor) {
  // The table ends with a row whose baud is -1.
  for (const brTableEntry* row = brTable3410; row->baud != -1; ++row) {
    if (row->divisor == divisor) return row->baud;
  }
  return 0;
}
}  // namespace

SimBridge::SimBridge(SimBridgeSettings settings, std::unique_ptr<SerialMeterModel> meter)
    : settings_(std::move(settings)), meter_(std::move(meter)) {
  // The callback holds this object's address, so the bridge must stay where it was constructed.
  meter_->setSender([this](const std::vector<uint8_t>& bytes) { fromMeter(bytes); });
}

socketbus::BridgeHello SimBridge::hello() const {
  return socketbus::BridgeHello{settings_.vendorId, settings_.productId, settings_.release, settings_.bootMode,
                                settings_.location, settings_.name};
}

void SimBridge::attached(HostSender host) {
  host_ = std::move(host);
  portOpen_ = false;
  uartBaud_ = 0;
  // A half-received firmware block does not survive a new attach; the host has to send it from its
  // first byte.
  download_.clear();
  if (!settings_.bootMode) meter_->attached();
}

void SimBridge::detached() {
  host_ = nullptr;
  portOpen_ = false;
}

void SimBridge::onControl(const socketbus::Control& control) {
  controls_.push_back(control);
  switch (control.request) {
    case kReqSetUartConfig:
      if (control.data.size() >= 2) {
        // The divisor comes high byte first: 0x01, 0x02 is 0x0102, or 258. An unknown divisor sets
        // the rate to 0, which matches no meter with a positive rate.
        uartBaud_ = baudOfDivisor(static_cast<uint16_t>(control.data[0] << 8 | control.data[1]));
        tell("uart " + std::to_string(uartBaud_));
      }
      break;
    case kReqOpenPort:
      portOpen_ = true;
      break;
    case kReqClosePort:
      portOpen_ = false;
      tell("port closed");
      break;
    default:
      break;
  }
}

void SimBridge::onBulkOut(uint8_t pipe, const std::vector<uint8_t>& bytes) {
  if (settings_.bootMode) {
    if (pipe == kPipeFirmwareOut) takeFirmware(bytes);
    return;
  }
  if (pipe != kPipeDataOut) return;
  if (!atMeterRate()) {
    lost_ += bytes.size();
    tell("lost " + std::to_string(bytes.size()) + " at " + std::to_string(uartBaud_));
    return;
  }
  toMeter_ += bytes.size();
  meter_->receive(bytes.data(), bytes.size());
}

void SimBridge::fromMeter(const std::vector<uint8_t>& bytes) {
  if (!host_ || !atMeterRate()) {
    lost_ += bytes.size();
    return;
  }
  // 600 bytes go out as chunks of 256, 256 and 88.
  for (size_t at = 0; at < bytes.size(); at += kMaxInChunk) {
    size_t end = std::min(bytes.size(), at + kMaxInChunk);
    host_(kPipeDataIn, std::vector<uint8_t>(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(end)));
    // Delivering a chunk can lead to detached(), which clears host_; calling the empty function
    // for the next chunk would throw.
    if (!host_) return;
  }
}

// The block is the image's length (low, high), its byte sum, then the image; a block whose sum
// does not match is refused and the chip stays in boot mode.
void SimBridge::takeFirmware(const std::vector<uint8_t>& bytes) {
  // A block may arrive over several transfers, so nothing is decided until the three header bytes
  // and the whole image are here. For example, 02 00 03 01 02 is length 2, sum 3 and image 01 02,
  // whose sum 1 + 2 matches.
  download_.insert(download_.end(), bytes.begin(), bytes.end());
  if (download_.size() < 3) return;
  size_t length = static_cast<size_t>(download_[0] | (download_[1] << 8));
  if (download_.size() < 3 + length) return;
  std::vector<uint8_t> image(download_.begin() + 3, download_.begin() + 3 + static_cast<long>(length));
  uint8_t expected = download_[2];
  // Cleared before the sum is checked, so after a refusal the next transfer starts a new block.
  // Bytes beyond the image's end are dropped too.
  download_.clear();
  uint8_t sum = 0;
  for (uint8_t byte : image) sum = static_cast<uint8_t>(sum + byte);
  if (sum != expected) {
    tell("firmware refused: sum " + std::to_string(sum) + " != " + std::to_string(expected));
    return;
  }
  firmware_ = std::move(image);
  settings_.bootMode = false;  // it runs the firmware once re-enumerated
  tell("firmware " + std::to_string(firmware_.size()) + " bytes");
}

void SimBridge::tell(const std::string& what) {
  if (observer_) observer_(what);
}
