/*
 * Plays the receiving end of firmware, user part and image transfers. take handles one command and
 * returns the reports for the caller to send; it sends nothing itself. Start commands announce a
 * transfer, records and blocks pass through keep into the buffer of their part, and the closing
 * command reports the size reached. Image blocks must arrive in number order from zero, and a
 * refused one silences the rest of that image.
 */
#include "HidMeterUpdate.h"

#include "MALSerialHidMessage.h"

using vantrel::usb::HidReport;

namespace {
HidReport reply(uint8_t code, std::vector<uint8_t> payload = {}) {
  HidReport report{};
  report[0] = code;
  report[1] = static_cast<uint8_t>(payload.size());
  std::copy(payload.begin(), payload.end(), report.begin() + 2);
  return report;
}
// Little-endian, counted from the start of the payload: bytes 78 56 34 12 give 0x12345678. Callers
// check the length first.
uint32_t u32At(const HidReport& report, size_t at) {
  const uint8_t* p = report.data() + 2 + at;
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
// Limits the host's length byte to what a report can hold.
int lengthOf(const HidReport& report) { return std::min<int>(report[1], kHidPayloadMax); }
}  // namespace

bool HidMeterUpdate::handles(uint8_t code) {
  switch (code) {
    case kCmdUserPartStart:
    case kCmdUserPartRecord:
    case kCmdLastUserPartRecord:
    case kCmdFWStart:
    case kCmdFWRecord:
    case kCmdLastFWRecord:
    case kCmdImageStart:
    case kCmdImageBlock:
      return true;
    default:
      return false;
  }
}

// Leaves out the first skip bytes, which for an image block are its number. A report with nothing
// beyond them adds nothing and doesn't reach the recorder.
void HidMeterUpdate::keep(std::vector<uint8_t>& part, const HidReport& report, size_t skip) {
  int length = lengthOf(report);
  if (static_cast<size_t>(length) <= skip) return;
  const uint8_t* bytes = report.data() + 2 + skip;
  size_t count = static_cast<size_t>(length) - skip;
  part.insert(part.end(), bytes, bytes + count);
  if (recorder_) recorder_(bytes, count);
}

std::vector<HidReport> HidMeterUpdate::take(const HidReport& report, bool refuse, const Notify& notify) {
  uint8_t code = report[0] & 0x3F;
  if (refuse) {
    notify("fault: refuse");
    // Remembered so that takeBlock gives no further replies to blocks the host sends after this
    // one.
    if (code == kCmdImageBlock) imageRefused_ = true;
    // The last firmware record has a status of its own; everything else gets an error report.
    if (code == kCmdLastFWRecord) return {reply(kCmdRspFWLast, {1})};
    return {reply(kCmdRspError, {1})};
  }
  switch (code) {
    case kCmdFWStart:
      // A start too short to hold the length counts as announcing 0.
      announced_ = lengthOf(report) >= 4 ? u32At(report, 0) : 0;
      // Both parts are emptied here, because the user part's start clears nothing.
      firmware_.clear();
      user_.clear();
      notify("update firmware start " + std::to_string(announced_));
      return {reply(kCmdRspFWStart)};
    case kCmdFWRecord:
      keep(firmware_, report, 0);
      return {reply(kCmdRspFWRecord)};
    case kCmdLastFWRecord:
      keep(firmware_, report, 0);
      notify("update firmware part " + std::to_string(firmware_.size()));
      return {reply(kCmdRspFWLast, {0})};
    case kCmdUserPartStart:
      notify("update user start " + std::to_string(lengthOf(report) >= 4 ? u32At(report, 0) : 0));
      return {reply(kCmdRspUserStart)};
    case kCmdUserPartRecord:
      keep(user_, report, 0);
      return {reply(kCmdRspUserRecord)};
    case kCmdLastUserPartRecord:
      keep(user_, report, 0);
      notify("update user part " + std::to_string(user_.size()));
      return {reply(kCmdRspUserLast)};
    case kCmdImageStart:
      // The image length is the second 32-bit value of the payload, hence the need for eight
      // bytes.
      announced_ = lengthOf(report) >= 8 ? u32At(report, 4) : 0;
      image_.clear();
      nextBlock_ = 0;
      imageComplete_ = false;
      imageRefused_ = false;
      notify("update image start " + std::to_string(announced_));
      return {reply(kCmdRspImageStart)};
    case kCmdImageBlock:
      return takeBlock(report, notify);
    default:
      return {};
  }
}

std::vector<HidReport> HidMeterUpdate::takeBlock(const HidReport& report, const Notify& notify) {
  if (imageRefused_) return {};
  // The low byte comes first: 02 01 is block 258.
  uint16_t number = static_cast<uint16_t>(report[2] | report[3] << 8);
  // A wrong number leaves nextBlock_ alone, so the expected block is still accepted afterwards.
  // The error doesn't set imageRefused_ either.
  if (lengthOf(report) < 2 || number != nextBlock_) {
    notify("update image block out of order " + std::to_string(number));
    return {reply(kCmdRspError, {2})};
  }
  nextBlock_++;
  // A block with a number but no data closes the image. It must carry the next number in order
  // like the others.
  if (lengthOf(report) == 2) {
    imageComplete_ = true;
    notify("update image end " + std::to_string(image_.size()));
    return {};
  }
  keep(image_, report, 2);
  return {};
}
