#pragma once
// The framed serial link of the Zentry meters (the low-level layer of ASTM E1381): a transfer
// opens with ENQ and ACK, every frame is STX, a frame number 0-7, text, ETX (last frame of a
// message) or ETB (continued), two hexadecimal checksum digits and CR LF, the receiver answers
// each frame with ACK or NAK, and EOT closes the transfer. Either side may open a transfer; when
// both send ENQ at once the meter wins and our frame waits for its EOT.
//
// The link knows nothing of commands: it frames one text at a time, hands every new good frame
// up and tells when our frame cannot be delivered. It is fed from one thread (the driver's run
// loop) and writes through a callback.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zentry {
constexpr uint8_t kSTX = 0x02;
constexpr uint8_t kETX = 0x03;
constexpr uint8_t kEOT = 0x04;
constexpr uint8_t kENQ = 0x05;
constexpr uint8_t kACK = 0x06;
constexpr uint8_t kLF = 0x0A;
constexpr uint8_t kCR = 0x0D;
constexpr uint8_t kNAK = 0x15;
constexpr uint8_t kETB = 0x17;
}  // namespace zentry

class ZentryLink {
 public:
  enum State : int {
    kIdle = 0,          // nothing under way
    kMeterMaySend = 1,  // we answered the meter's ENQ
    kInFrame = 3,       // between STX and LF of a meter frame
    kFrameAnswered = 4, // a meter frame was answered; its next frame or EOT comes
    kEnqSent = 5,       // our ENQ is out
    kFrameSent = 6,     // our frame is out
  };

  // Limits of the link. A frame the meter refuses this often, or an ENQ or frame it leaves
  // unanswered this long, is given up so that the command above ends instead of hanging.
  static constexpr int kNakLimit = 6;
  static constexpr int kAnswerLimitSeconds = 15;
  // A meter transfer that stalls this long (no byte at all) is dropped.
  static constexpr int kReceiveLimitSeconds = 30;
  // Longest frame taken (E1381 frames hold at most 247 characters).
  static constexpr size_t kMaxFrame = 512;
  static constexpr int kFirstReceiveSeconds = 15;
  static constexpr int kStartResendSeconds = 5;
  static constexpr int kResendSeconds = 3;

  struct Callbacks {
    // Bytes for the port.
    std::function<void(const std::string& bytes)> write;
    // A new good frame: its number, its text and CR LF (the frame trailer removed); `final`
    // when the frame ended a message (ETX).
    std::function<void(const std::string& line, bool final)> deliver;
    // Our frame could not be delivered (refused too often or never answered).
    std::function<void()> frameAbandoned;
    // Log lines (may be empty).
    std::function<void(const std::string& line)> log;
  };

  explicit ZentryLink(Callbacks callbacks);

  // Frames `text` (number "1") and sends it when the link allows; a frame not yet sent is
  // replaced. False (nothing queued) for a text that would break the framing: control bytes.
  bool queueMsg(const std::string& text);
  // Bytes from the meter.
  void receive(const uint8_t* data, size_t length);
  // The once-a-second link timer. True when no good frame came within the first 15 seconds:
  // the meter is to be given up (reported once).
  bool tick();
  // No more output at all (the meter is being given up or removed).
  void stop() { stopped_ = true; }

  // Frame helpers, shared with tests.
  static std::string buildFrame(const std::string& text, char number = '1');
  // The low 8 bits of the byte sum.
  static uint8_t checksum(const char* bytes, size_t length);
  // Checks a received frame (everything after its STX, up to and including its LF). True when
  // it is well formed and its checksum is right; then `body` is the number and the text and
  // `final` tells ETX from ETB.
  static bool checkFrame(const std::string& frame, std::string* body, bool* final);
  // Bytes as a log text, control characters by name.
  static std::string describe(const uint8_t* data, size_t length);

  int state() const { return state_; }
  bool linkUp() const { return linkUp_; }
  bool commandSent() const { return commandSent_; }
  bool frameReceived() const { return frameReceived_; }
  bool frameWaiting() const { return !outgoing_.empty(); }
  int resendCountdown() const { return resendCountdown_; }
  int bytesReceived() const { return bytesReceived_; }
  void clearBytesReceived() { bytesReceived_ = 0; }

 private:
  void send(uint8_t control);
  void sendFrame();
  void sendEnq();
  void acceptMeterEnq(int nextCountdown);
  void frameByte(uint8_t byte);
  void checkReceivedFrame();
  void abandonFrame(const char* why);
  void log(const std::string& line) const;
  // The byte handlers of each state; true when the rest of the chunk is dropped.
  bool onIdle(uint8_t byte);
  bool onMeterMaySend(uint8_t byte);
  void onFrameAnswered(uint8_t byte);
  void onEnqSent(uint8_t byte);
  void onFrameSent(uint8_t byte);

  Callbacks callbacks_;
  std::string receiveBuffer_;
  std::string lastFrame_;
  std::string outgoing_;
  int state_ = kIdle;
  int resendCountdown_ = kStartResendSeconds;
  bool linkUp_ = false;
  bool commandSent_ = false;
  bool frameReceived_ = false;
  int firstReceiveCountdown_ = kFirstReceiveSeconds;
  bool gaveUp_ = false;
  int bytesReceived_ = 0;
  int nakCount_ = 0;
  int answerWait_ = 0;   // seconds our ENQ or frame has waited for an answer
  int receiveWait_ = 0;  // seconds since the last byte of a meter transfer
  int expectedNumber_ = -1;  // the next frame number of the meter's transfer; -1 any
  int lastNumber_ = -1;
  bool stopped_ = false;
};
