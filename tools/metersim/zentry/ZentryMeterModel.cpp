/*
 * Plays the meter's side of the serial link as a state machine driven byte by byte from receive().
 * Host frames are checked and joined into a pending command, which runs when the host sends EOT;
 * its answer is stored as a list of texts and sent as a transfer of the meter's own, one frame per
 * ACK. The mode decides which handler sees the next byte, and a scheduled time-out ends an ENQ
 * that stays unanswered. Faults from the scenario are applied at the points where bytes are taken
 * in or sent.
 */
#include "ZentryMeterModel.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "MalClock.h"
#include "MalRunLoop.h"
#include "MeterText.h"
#include "malstring.h"

namespace {
constexpr uint8_t kSTX = 0x02, kETX = 0x03, kEOT = 0x04, kENQ = 0x05, kACK = 0x06, kLF = 0x0A, kNAK = 0x15,
                  kETB = 0x17;
constexpr size_t kMaxHostFrame = 512;
constexpr size_t kSerialField = 13;

// Converts the fields as UTC, so the computer's time zone and summer time never shift the meter
// clock. timegm also carries excess days over: 30 February 2026 becomes 2 March.
time_t civil(int year, int month, int day, int hour, int minute, int second) {
  struct tm fields = {};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return timegm(&fields);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

uint8_t sum8(const std::string& bytes) {
  unsigned sum = 0;
  for (unsigned char c : bytes) sum += c;
  return static_cast<uint8_t>(sum);
}
}  // namespace

ZentryMeterModel::ZentryMeterModel(ZentryScenario scenario, std::function<int64_t()> nowMs)
    : scenario_(std::move(scenario)), nowMs_(std::move(nowMs)) {
  int y = 2026, mo = 1, d = 1, h = 0, mi = 0, s = 0;
  // Sixteen characters are the shortest full form, "YYYY-MM-DD HH:MM"; the time begins at index
  // 11, after the separator. A shorter clock text leaves the defaults above in use.
  if (scenario_.clock.size() >= 16) {
    parseZentryDateTime(scenario_.clock.substr(0, 10), scenario_.clock.substr(11), &y, &mo, &d, &h, &mi, &s);
  }
  clockBase_ = civil(y, mo, d, h, mi, s);
  clockStartMs_ = now();
}

// Scheduled time-outs hold their own share of this flag, so they can still read it after the meter
// is gone and then leave the dead object alone.
ZentryMeterModel::~ZentryMeterModel() { *alive_ = false; }

std::unique_ptr<SerialMeterModel> ZentryMeterModel::make(const std::string& scenarioPath, std::string& error) {
  ZentryScenario scenario;
  if (!scenarioPath.empty() && !loadZentryScenario(scenarioPath, scenario, error)) return nullptr;
  return std::make_unique<ZentryMeterModel>(std::move(scenario));
}

int64_t ZentryMeterModel::now() const { return nowMs_ ? nowMs_() : MalClock::instance()->nowMs(); }

// Elapsed milliseconds are cut to whole seconds: 2500 ms after the base was set, the clock shows 2
// seconds more.
time_t ZentryMeterModel::clockNow() const { return clockBase_ + static_cast<time_t>((now() - clockStartMs_) / 1000); }

std::string ZentryMeterModel::clockText() const {
  time_t t = clockNow();
  struct tm f = {};
  gmtime_r(&t, &f);
  char text[80];
  snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, f.tm_hour,
           f.tm_min, f.tm_sec);
  return text;
}

void ZentryMeterModel::attached() {
  if (scenario_.enqAtPowerUp) sendEnq();
}

void ZentryMeterModel::sendEnq() {
  if (asleep_ || scenario_.faults.noAnswer || mode_ == Mode::Silent) return;
  // A power-up transfer carries the meter's name, so the host sees a frame at once.
  reply_ = {meterBytes(scenario_.meterName) + "\t" + serialField()};
  replyIndex_ = 0;
  replyIsEvents_ = false;
  powerUpTransfer_ = true;
  sendOwnEnq();
}

void ZentryMeterModel::sendOwnEnq() {
  mode_ = Mode::EnqSent;
  send(std::vector<uint8_t>{kENQ});
  // The timer is not cancelled when the host answers. Each ENQ takes a new number instead, and the
  // work carries the number it was started for.
  uint64_t transfer = ++transfer_;
  auto work = [this, alive = alive_, transfer]() {
    if (*alive) enqTimedOut(transfer);
  };
  auto ms = static_cast<uint32_t>(scenario_.enqTimeoutMs);
  if (scheduler_) {
    scheduler_(ms, std::move(work));
  } else {
    MalRunLoop::current().addTimer(ms, false, std::move(work));
  }
}

// Nobody answered the meter's ENQ: it ends the attempt with EOT and is idle again, ready for the
// host's ENQ; a power-up transfer is offered again at once.
void ZentryMeterModel::enqTimedOut(uint64_t transfer) {
  // A time-out counts only if its ENQ is the latest one and still unanswered; otherwise an old
  // timer would break off a running transfer.
  if (transfer != transfer_ || mode_ != Mode::EnqSent) return;
  mode_ = Mode::Idle;
  send(std::vector<uint8_t>{kEOT});
  if (powerUpTransfer_ && !asleep_ && !scenario_.faults.noAnswer) sendOwnEnq();
}

void ZentryMeterModel::receive(const uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    // Tested again for each byte, because a byte in this same block can put the meter to sleep or
    // unplug it; the rest of the block is then dropped.
    if (asleep_ || scenario_.faults.noAnswer || mode_ == Mode::Silent) return;
    uint8_t byte = bytes[i];
    switch (mode_) {
      case Mode::Idle:
        onIdle(byte);
        break;
      case Mode::HostMaySend:
        onHostMaySend(byte);
        break;
      case Mode::InHostFrame:
        onHostFrameByte(byte);
        break;
      case Mode::EnqSent:
        onEnqSent(byte);
        break;
      case Mode::FrameSent:
        onFrameSent(byte);
        break;
      case Mode::Silent:
        return;
    }
  }
}

void ZentryMeterModel::onIdle(uint8_t byte) {
  if (byte != kENQ) return;  // a stray ACK or EOT of the host
  hostMessage_.clear();
  pendingCommand_.clear();
  mode_ = Mode::HostMaySend;
  send(std::vector<uint8_t>{kACK});
}

void ZentryMeterModel::onHostMaySend(uint8_t byte) {
  if (byte == kSTX) {
    hostFrame_.clear();
    mode_ = Mode::InHostFrame;
  } else if (byte == kENQ) {
    send(std::vector<uint8_t>{kACK});
  } else if (byte == kEOT) {
    // The mode must be Idle before the command runs, since runCommand() starts the reply and moves
    // the mode on to EnqSent. Setting it afterwards would lose the host's ACK.
    mode_ = Mode::Idle;
    std::string command = pendingCommand_;
    pendingCommand_.clear();
    if (!command.empty()) runCommand(command);
  }
}

void ZentryMeterModel::onHostFrameByte(uint8_t byte) {
  hostFrame_.push_back(static_cast<char>(byte));
  if (byte == kLF) {
    mode_ = Mode::HostMaySend;
    // LF closes the frame, and the check then answers with ACK or NAK. Without an LF, the 513th
    // byte gets the frame refused, which bounds the buffer.
    hostFrameDone();
  } else if (hostFrame_.size() > kMaxHostFrame) {
    mode_ = Mode::HostMaySend;
    framesRefused_++;
    send(std::vector<uint8_t>{kNAK});
  }
}

void ZentryMeterModel::hostFrameDone() {
  // number, text, ETX or ETB, two checksum digits, CR LF
  const std::string& f = hostFrame_;
  // STX was not stored, so the shortest frame has 6 bytes and the end mark is always fifth from
  // the end. For "1ID", ETX, "C1", CR, LF the size is 8 and ETX is at index 3.
  bool good = f.size() >= 6 && (static_cast<uint8_t>(f[f.size() - 5]) == kETX ||
                                static_cast<uint8_t>(f[f.size() - 5]) == kETB);
  if (good) {
    size_t end = f.size() - 5;
    int high = hexDigit(f[end + 1]), low = hexDigit(f[end + 2]);
    // The sum covers the frame number through the end mark: 31 + 49 + 44 + 03 hexadecimal gives C1
    // for the frame "1ID".
    good = high >= 0 && low >= 0 && sum8(f.substr(0, end + 1)) == high * 16 + low && f[0] >= '0' && f[0] <= '7';
    if (good) {
      hostMessage_ += f.substr(1, end - 1);
      // ETX completes the command, while after ETB the text stays in hostMessage_ and the next
      // frame is added to it.
      if (static_cast<uint8_t>(f[end]) == kETX) {
        pendingCommand_ = hostMessage_;
        hostMessage_.clear();
      }
    }
  }
  if (!good || scenario_.faults.nakForever) {
    framesRefused_++;
    send(std::vector<uint8_t>{kNAK});
    return;
  }
  send(std::vector<uint8_t>{kACK});
}

std::string ZentryMeterModel::serialField() const {
  std::string serial = meterBytes(scenario_.serialNumber);
  // Padding is counted after conversion to meter bytes, so the field width holds on the line: a
  // 10-character serial gets 3 blanks.
  if (scenario_.padSerial && serial.size() < kSerialField) serial.append(kSerialField - serial.size(), ' ');
  return serial;
}

bool ZentryMeterModel::setClock(const std::string& hex) {
  if (hex.size() != 10) return false;
  int v[5];
  for (int i = 0; i < 5; ++i) {
    int high = hexDigit(hex[2 * i]), low = hexDigit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    v[i] = high * 16 + low;
  }
  // minute, hour, month, day, year - 2000
  if (v[0] > 59 || v[1] > 23 || v[2] < 1 || v[2] > 12 || v[3] < 1 || v[3] > 31 || v[4] > 99) return false;
  clockBase_ = civil(2000 + v[4], v[2], v[3], v[1], v[0], 0);
  clockStartMs_ = now();
  return true;
}

void ZentryMeterModel::runCommand(const std::string& text) {
  commands_.push_back(text);
  reply_.clear();
  replyIsEvents_ = false;
  if (text == "ID") {
    reply_.push_back(meterBytes(scenario_.meterName) + "\t" + serialField());
  } else if (text == "GET_METER") {
    time_t t = clockNow();
    struct tm f = {};
    gmtime_r(&t, &f);
    char line[96];
    // Hour and minute go out without leading zeros: five past eight is "8:5".
    snprintf(line, sizeof line, "%04d%02d%02d\t%d:%d\t", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, f.tm_hour,
             f.tm_min);
    reply_.push_back(line + serialField());
  } else if (text == "GET_EVENTS") {
    replyIsEvents_ = true;
    eventFramesSent_ = 0;
    for (const ZentryEvent& event : scenario_.events) {
      int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
      parseZentryDateTime(event.date, event.time, &y, &mo, &d, &h, &mi, &s);
      char line[128];
      // The default event becomes 1, 1, 20261201, 7:30, 100, 0 with tabs between the fields.
      snprintf(line, sizeof line, "%d\t%d\t%04d%02d%02d\t%d:%d\t%d\t%d", event.type, event.valid, y, mo, d, h, mi,
               event.value, event.flag);
      reply_.push_back(line);
    }
    // This closing text also gives an empty event list one frame to send; frame() needs at least
    // one text in the reply.
    reply_.push_back("END_OF_DATA");
  } else if (text == "!160C80") {
    char line[8];
    snprintf(line, sizeof line, "55%02X", scenario_.unitsValue & 0xFF);
    reply_.push_back(line);
  } else if (text.rfind("!1C", 0) == 0) {
    bool set = setClock(text.substr(3));
    if (set) {
      clockSets_++;
      lastClockSet_ = text.substr(3);
    }
    reply_.push_back(set ? "55" : "AA");
  } else if (text == "!FF") {
    // Returning here skips the ENQ below. Nothing in this class clears the flag, so the meter
    // stays asleep for the life of the object.
    asleep_ = true;  // sleeps without an answer
    return;
  } else {
    reply_.push_back("?");
  }
  replyIndex_ = 0;
  nakCount_ = 0;
  // Marks the transfer as a reply, so an unanswered ENQ drops it instead of offering it again.
  powerUpTransfer_ = false;
  sendOwnEnq();
}

void ZentryMeterModel::onEnqSent(uint8_t byte) {
  // The host's own ENQ crossing ours is ignored: the meter sends first.
  if (byte == kACK) sendFrame();
}

std::string ZentryMeterModel::frame(size_t index, bool corrupt) const {
  bool last = index + 1 == reply_.size();
  bool final = last || (replyIsEvents_ && scenario_.etxEachFrame);
  // Numbers start at 1 and wrap after 7: index 6 is sent as 7, index 7 as 0. For the single reply
  // "55" the sum of "1", "5", "5" and ETX is 9E; a corrupt frame carries 9F.
  std::string summed = std::string(1, static_cast<char>('0' + (index + 1) % 8)) + reply_[index] +
                       static_cast<char>(final ? kETX : kETB);
  char digits[3];
  snprintf(digits, sizeof digits, "%02X", static_cast<uint8_t>(sum8(summed) + (corrupt ? 1 : 0)));
  return std::string(1, static_cast<char>(kSTX)) + summed + digits + "\r\n";
}

void ZentryMeterModel::sendFrame() {
  // Only acknowledged event frames are counted. With a limit of 2, the meter goes silent in place
  // of the third frame; with 0, before the first.
  if (replyIsEvents_ && scenario_.faults.unplugAfterFrames >= 0 &&
      eventFramesSent_ >= scenario_.faults.unplugAfterFrames) {
    mode_ = Mode::Silent;
    if (unplug_) unplug_();
    return;
  }
  bool corrupt = scenario_.faults.badChecksum > 0;
  // Each sending uses up one bad checksum, so with a count of 1 the resend after a NAK is correct.
  if (corrupt) scenario_.faults.badChecksum--;
  mode_ = Mode::FrameSent;
  send(frame(replyIndex_, corrupt));
}

void ZentryMeterModel::onFrameSent(uint8_t byte) {
  if (byte == kACK) {
    // An ACK restarts the count, so the limit applies to each frame: it is sent at most six times,
    // and the sixth NAK in a row ends the transfer.
    nakCount_ = 0;
    if (replyIsEvents_) eventFramesSent_++;
    if (++replyIndex_ < reply_.size()) {
      sendFrame();
      return;
    }
    mode_ = Mode::Idle;
    send(std::vector<uint8_t>{kEOT});
  } else if (byte == kNAK) {
    if (++nakCount_ >= kNakLimit) {
      mode_ = Mode::Idle;
      send(std::vector<uint8_t>{kEOT});
      return;
    }
    sendFrame();
  } else if (byte == kEOT) {
    mode_ = Mode::Idle;  // the host broke the transfer off
  }
}

std::string ZentryMeterModel::dumpJson() const {
  // The scenario goes through its JSON text to get an object to add to. Its "clock" remains the
  // starting time, while "clockNow" is the running one, and "badChecksum" shows what is left of
  // the count.
  nlohmann::json json = nlohmann::json::parse(zentryScenarioJson(scenario_));
  json["clockNow"] = clockText();
  json["clockSets"] = clockSets_;
  json["lastClockSet"] = lastClockSet_;
  json["asleep"] = asleep_;
  // The host's commands as the meter read them (Windows-1252): a dump is always UTF-8.
  nlohmann::json commands = nlohmann::json::array();
  for (const std::string& command : commands_) commands.push_back(malStringToUTF8(command.data(), command.size()));
  json["commands"] = commands;
  json["framesRefused"] = framesRefused_;
  return json.dump();
}
