#pragma once
// The meter's side of the update protocol: it takes a firmware update (start, firmware
// records, last record), its user part (start, records, last record) and an image update
// (start, numbered blocks, the empty closing block), answers each command, and keeps every
// byte it received so a test can compare them with what was sent.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "HidBus.h"

class HidMeterUpdate {
 public:
  using Notify = std::function<void(const std::string& what)>;

  // True for the host commands of the update protocol.
  static bool handles(uint8_t code);

  // Takes one update command; `refuse` makes the meter turn it down (a failure status on the last
  // firmware record, an error report otherwise). The reports to answer with (none for an image
  // block that was taken: its credit comes back through the caller). After a refused image
  // block the meter drops the rest of that image.
  std::vector<vantrel::usb::HidReport> take(const vantrel::usb::HidReport& report, bool refuse, const Notify& notify);

  // Called with the data bytes of every record and block as they arrive.
  void setRecorder(std::function<void(const uint8_t* bytes, size_t length)> recorder) { recorder_ = std::move(recorder); }

  // The bytes taken so far: firmware part, user part, image (block numbers left out).
  const std::vector<uint8_t>& firmware() const { return firmware_; }
  const std::vector<uint8_t>& user() const { return user_; }
  const std::vector<uint8_t>& image() const { return image_; }
  uint32_t announcedLength() const { return announced_; }
  bool imageComplete() const { return imageComplete_; }

 private:
  void keep(std::vector<uint8_t>& part, const vantrel::usb::HidReport& report, size_t skip);
  std::vector<vantrel::usb::HidReport> takeBlock(const vantrel::usb::HidReport& report, const Notify& notify);

  std::function<void(const uint8_t*, size_t)> recorder_;
  std::vector<uint8_t> firmware_, user_, image_;
  uint32_t announced_ = 0;
  uint16_t nextBlock_ = 0;
  bool imageComplete_ = false;
  bool imageRefused_ = false;  // blocks after a refused one are dropped until the next start
};
