/*
 * Runs the link as a state machine with two inputs: receive() passes each byte to the handler of
 * the current state, and tick() counts the waits. Our framed text stays in outgoing_ until the
 * meter's ACK clears it or the frame is given up, so contention, a NAK or a stalled transfer finds
 * it still there to send. A command goes out as ENQ, ACK, frame, ACK, EOT; the reply then comes in
 * a transfer the meter opens, and each of its frames is answered before its text goes to the
 * deliver callback.
 */
#include "ZentryLink.h"

#include <cstdio>

using namespace zentry;

namespace {
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;  // any other character counts as 0
}
}  // namespace

ZentryLink::ZentryLink(Callbacks callbacks) : callbacks_(std::move(callbacks)) {}

uint8_t ZentryLink::checksum(const char* bytes, size_t length) {
  unsigned sum = 0;
  for (size_t i = 0; i < length; ++i) sum += static_cast<uint8_t>(bytes[i]);
  return static_cast<uint8_t>(sum & 0xFF);
}

// The checksum covers the number, the text and ETX, but not STX. Text "A" with number "1" sums
// 0x31 + 0x41 + 0x03 = 0x75, so the digits are "75".
std::string ZentryLink::buildFrame(const std::string& text, char number) {
  std::string summed;
  summed.push_back(number);
  summed += text;
  summed.push_back(static_cast<char>(kETX));
  char digits[3];
  snprintf(digits, sizeof digits, "%02X", checksum(summed.data(), summed.size()));
  return std::string(1, static_cast<char>(kSTX)) + summed + digits + "\r\n";
}

bool ZentryLink::checkFrame(const std::string& frame, std::string* body, bool* final) {
  // number, ETX or ETB, two checksum digits, CR LF at the least
  if (frame.size() < 6) return false;
  // Five bytes follow the body: terminator, two digits, CR and LF. A 7-byte frame holding "1A" has
  // its ETX at index 2.
  size_t end = frame.size() - 5;
  uint8_t terminator = static_cast<uint8_t>(frame[end]);
  if (terminator != kETX && terminator != kETB) return false;
  for (size_t i = 0; i < end; ++i) {
    uint8_t c = static_cast<uint8_t>(frame[i]);
    if (c == kETX || c == kETB || c == kSTX) return false;  // a frame ends only once
  }
  if (frame[0] < '0' || frame[0] > '7') return false;
  int expected = hexValue(frame[end + 1]) * 16 + hexValue(frame[end + 2]);
  if (checksum(frame.data(), end + 1) != expected) return false;
  if (body != nullptr) *body = frame.substr(0, end);
  if (final != nullptr) *final = terminator == kETX;
  return true;
}

std::string ZentryLink::describe(const uint8_t* data, size_t length) {
  static const char* const names[0x20] = {
      nullptr, nullptr, "<STX>", "<ETX>", "<EOT>", "<ENQ>", "<ACK>", nullptr, nullptr, "<TAB>", "<LF>",
      nullptr, nullptr, "<CR>", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "<NAK>",
      nullptr, "<ETB>", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = data[i];
    if (c == ' ') {
      text += "<SP>";
    } else if (c < 0x20 && names[c] != nullptr) {
      text += names[c];
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      snprintf(hex, sizeof hex, "<%02x>", c);
      text += hex;
    } else {
      text.push_back(static_cast<char>(c));
    }
  }
  return text;
}

void ZentryLink::log(const std::string& line) const {
  if (callbacks_.log) callbacks_.log(line);
}

void ZentryLink::send(uint8_t control) {
  if (stopped_ || !callbacks_.write) return;
  callbacks_.write(std::string(1, static_cast<char>(control)));
}

void ZentryLink::sendFrame() {
  state_ = kFrameSent;
  answerWait_ = 0;
  log("send frame " + describe(reinterpret_cast<const uint8_t*>(outgoing_.data()), outgoing_.size()));
  if (!stopped_ && callbacks_.write) callbacks_.write(outgoing_);
}

void ZentryLink::sendEnq() {
  // Only entering the state restarts the wait, so it measures the time since the first ENQ.
  if (state_ != kEnqSent) answerWait_ = 0;
  state_ = kEnqSent;
  resendCountdown_ = kResendSeconds;
  send(kENQ);
}

bool ZentryLink::queueMsg(const std::string& text) {
  for (char c : text) {
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) return false;
  }
  outgoing_ = buildFrame(text);
  nakCount_ = 0;
  if (state_ != kIdle) return true;  // it goes out after the meter's EOT or our ENQ's answer
  // On an open link the ENQ goes out now. Otherwise the frame waits for a timed ENQ, and onIdle
  // sends it when the meter's ACK arrives.
  if (linkUp_) {
    log("LegacyZentryDriver::queueMsg send ENQ");
    sendEnq();
  } else if (resendCountdown_ == 0) {
    // The link timer's ENQ opens the link first.
    resendCountdown_ = kResendSeconds;
  }
  return true;
}

void ZentryLink::receive(const uint8_t* data, size_t length) {
  if (data == nullptr || length == 0) return;
  // A lone zero byte is not counted as received data, though it still restarts the stall wait
  // below.
  if (!(length == 1 && data[0] == 0)) bytesReceived_ += static_cast<int>(length);
  receiveWait_ = 0;
  for (size_t i = 0; i < length; ++i) {
    uint8_t byte = data[i];
    bool dropRest = false;
    switch (state_) {
      case kIdle:
        dropRest = onIdle(byte);
        break;
      case kMeterMaySend:
        dropRest = onMeterMaySend(byte);
        break;
      case kInFrame:
        frameByte(byte);
        break;
      case kFrameAnswered:
        onFrameAnswered(byte);
        break;
      case kEnqSent:
        onEnqSent(byte);
        break;
      case kFrameSent:
        onFrameSent(byte);
        break;
      default:
        break;
    }
    // Whatever followed an ENQ in the same chunk was sent before our ACK, so it cannot belong to
    // the transfer being opened.
    if (dropRest) return;
  }
}

// A nonzero countdown makes tick() repeat the ACK if no frame starts; 0 sends it just once.
// lastFrame_ is kept, so a frame repeated in a new transfer is still recognised.
void ZentryLink::acceptMeterEnq(int nextCountdown) {
  send(kACK);
  resendCountdown_ = nextCountdown;
  expectedNumber_ = -1;  // a new transfer of the meter
  state_ = kMeterMaySend;
}

bool ZentryLink::onIdle(uint8_t byte) {
  if (byte == kENQ) {
    acceptMeterEnq(kResendSeconds);
    return true;
  }
  // An ACK in idle answers an ENQ sent by tick(), which leaves the state unchanged.
  if (byte == kACK) {
    resendCountdown_ = 0;
    linkUp_ = true;
    lastFrame_.clear();
    if (!outgoing_.empty()) {
      sendFrame();
    } else {
      send(kEOT);
    }
  }
  return false;
}

bool ZentryLink::onMeterMaySend(uint8_t byte) {
  if (byte == kSTX) {
    resendCountdown_ = 0;
    receiveBuffer_.clear();
    state_ = kInFrame;
  } else if (byte == kENQ) {
    acceptMeterEnq(kResendSeconds);
    return true;
  } else if (byte == kEOT) {
    // A meter that opened a transfer and had nothing to send ends it here.
    onFrameAnswered(byte);
  }
  return false;
}

void ZentryLink::frameByte(uint8_t byte) {
  receiveBuffer_.push_back(static_cast<char>(byte));
  resendCountdown_ = 0;
  if (byte == kLF) {
    // Set before the check, because deliver may queue the next command: queueMsg must find the
    // link busy and leave that frame waiting for the meter's EOT.
    state_ = kFrameAnswered;
    checkReceivedFrame();
    receiveBuffer_.clear();
    return;
  }
  if (receiveBuffer_.size() > kMaxFrame) {
    log("LegacyZentryDriver: frame too long, send NAK");
    receiveBuffer_.clear();
    // The rest of the overlong frame is skipped here, as this state reacts only to EOT and STX.
    state_ = kFrameAnswered;  // the meter sends the frame again or ends with EOT
    send(kNAK);
  }
}

void ZentryLink::checkReceivedFrame() {
  std::string body;
  bool final = false;
  if (!checkFrame(receiveBuffer_, &body, &final)) {
    log("LF, bad Cksum, send NAK");
    send(kNAK);
    return;
  }
  int number = body[0] - '0';
  // If our ACK of frame 2 was lost, the meter sends 2 again while 3 is expected. That repeat must
  // get an ACK, not a NAK, or the meter could never move on.
  bool repeated = number == lastNumber_ && body == lastFrame_;
  if (expectedNumber_ >= 0 && number != expectedNumber_ && !repeated) {
    char line[64];
    snprintf(line, sizeof line, "frame number %d, expected %d, send NAK", number, expectedNumber_);
    log(line);
    send(kNAK);
    return;
  }
  send(kACK);
  frameReceived_ = true;
  if (!linkUp_ || !commandSent_) {
    // Frames before our first acknowledged command only open the link.
    linkUp_ = true;
    lastFrame_ = body;
    lastNumber_ = number;
    // Numbers wrap: 7 is followed by 0.
    expectedNumber_ = (number + 1) % 8;
    return;
  }
  if (repeated || body == lastFrame_) {
    log("Msg a duplicate, ACK and ignore");
    return;
  }
  lastFrame_ = body;
  lastNumber_ = number;
  expectedNumber_ = (number + 1) % 8;
  // Called last, once the ACK is out and the frame is recorded. The line still begins with the
  // frame number.
  if (callbacks_.deliver) callbacks_.deliver(body + "\r\n", final);
}

void ZentryLink::onFrameAnswered(uint8_t byte) {
  if (byte == kEOT) {
    // A frame queued during the meter's transfer, or one that lost the contention, gets its turn
    // here.
    if (!outgoing_.empty()) {
      sendEnq();
    } else {
      log("EOT, Idle");
      resendCountdown_ = 0;
      bytesReceived_ = 0;
      state_ = kIdle;
    }
  } else if (byte == kSTX) {
    receiveBuffer_.clear();
    state_ = kInFrame;
  }
}

void ZentryLink::onEnqSent(uint8_t byte) {
  if (byte == kACK) {
    resendCountdown_ = 0;
    if (!outgoing_.empty()) {
      // Two commands may draw identical replies; without forgetting the last frame, the second
      // reply would be dropped as a duplicate.
      lastFrame_.clear();
      sendFrame();
    } else {
      state_ = kIdle;
    }
  } else if (byte == kENQ) {
    // Both sides asked at once: the meter wins and our frame waits for its EOT.
    log("contention, the meter sends first");
    acceptMeterEnq(0);
  }
}

void ZentryLink::onFrameSent(uint8_t byte) {
  if (byte == kACK) {
    outgoing_.clear();
    nakCount_ = 0;
    commandSent_ = true;
    state_ = kIdle;
    // EOT hands the line back, so the meter can open its own transfer with the reply.
    send(kEOT);
  } else if (byte == kNAK) {
    // The sixth NAK drops the frame, after five resends. Each resend restarts the answer wait, so
    // this count is what bounds the refusals.
    if (++nakCount_ >= kNakLimit) {
      abandonFrame("frame refused too often");
      return;
    }
    sendFrame();
  } else if (byte == kEOT) {
    // The meter ended the transfer without taking the frame, so it is offered again from the ENQ.
    if (!outgoing_.empty()) sendEnq();
  }
}

void ZentryLink::abandonFrame(const char* why) {
  log(std::string("LegacyZentryDriver: ") + why + ", frame dropped");
  outgoing_.clear();
  nakCount_ = 0;
  answerWait_ = 0;
  resendCountdown_ = 0;
  state_ = kIdle;
  send(kEOT);
  // Called after the link is idle and EOT is out, so a command queued from the callback starts
  // afresh.
  if (callbacks_.frameAbandoned) callbacks_.frameAbandoned();
}

bool ZentryLink::tick() {
  if (stopped_) return false;
  if (!frameReceived_) {
    // Reaches 0 on the fifteenth tick without a good frame. From then on tick() stops here and
    // resends nothing.
    if (--firstReceiveCountdown_ <= 0) {
      if (gaveUp_) return false;
      gaveUp_ = true;
      log("timeout with no valid data");
      return true;
    }
  }
  if (state_ == kEnqSent || state_ == kFrameSent) {
    if (++answerWait_ >= kAnswerLimitSeconds) {
      abandonFrame("no answer from the meter");
      return false;
    }
  } else if (state_ == kMeterMaySend || state_ == kInFrame || state_ == kFrameAnswered) {
    if (++receiveWait_ >= kReceiveLimitSeconds) {
      log("LegacyZentryDriver: meter transfer stalled, back to idle");
      receiveBuffer_.clear();
      receiveWait_ = 0;
      resendCountdown_ = 0;
      state_ = kIdle;
      // The partial frame is lost, but a command waiting behind the stalled transfer still goes
      // out.
      if (!outgoing_.empty()) sendEnq();
      return false;
    }
  }
  // Starting at 5, the first ENQ goes out on the fifth tick of a silent link, then one every 3
  // ticks until an answer clears the countdown.
  if (resendCountdown_ > 0 && --resendCountdown_ == 0) {
    if (state_ == kMeterMaySend) {
      log("timeout, resend ACK");
      send(kACK);
    } else {
      log("timeout, resend ENQ");
      send(kENQ);
    }
    resendCountdown_ = kResendSeconds;
  }
  return false;
}
