#pragma once
// A simulated Zentry meter on its 9600-baud serial line. It speaks the framed link of the real
// meters: it answers the host's ENQ with ACK, checks each host frame (ACK or NAK), runs the
// command of the message when the host ends with EOT, and sends its reply as a transfer of its
// own: ENQ, numbered frames (ETB for all but the last, which ends with ETX), each waiting for
// ACK (a NAK resends it), then EOT. When both sides send ENQ at once the meter wins. An ENQ of
// the meter that gets no answer within the scenario's time-out (15 s) ends with EOT: a reply is
// given up, the power-up transfer is offered again with a new ENQ.
//
// Commands: "ID", "GET_METER" (clock), "GET_EVENTS" (stored events, then "END_OF_DATA"),
// "!160C80" (glucose unit), "!1C" + minute, hour, month, day and year as hexadecimal pairs (sets
// the clock) and "!FF" (sleep: the meter goes silent).
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SerialMeterModel.h"
#include "ZentryScenario.h"

class ZentryMeterModel : public SerialMeterModel {
 public:
  static constexpr int kBaudRate = 9600;
  static constexpr int kNakLimit = 6;

  // `nowMs` is the clock the meter's own clock runs on (the process's MalClock when empty).
  explicit ZentryMeterModel(ZentryScenario scenario, std::function<int64_t()> nowMs = {});
  ~ZentryMeterModel() override;
  // The meter of a scenario file (an empty path: the built-in default meter); null with the
  // reason in `error` when the file cannot be used.
  static std::unique_ptr<SerialMeterModel> make(const std::string& scenarioPath, std::string& error);

  int baudRate() const override { return kBaudRate; }
  void receive(const uint8_t* bytes, size_t length) override;
  void attached() override;
  std::string dumpJson() const override;

  ZentryScenario& scenario() { return scenario_; }
  ZentryFaults& faults() { return scenario_.faults; }
  // Called when the meter pulls itself off the bridge (the unplug fault).
  void setUnplugHandler(std::function<void()> handler) { unplug_ = std::move(handler); }
  // Runs work after a delay (the ENQ time-out); by default a timer of the calling thread's run loop.
  using Scheduler = std::function<void(uint32_t ms, std::function<void()> work)>;
  void setScheduler(Scheduler scheduler) { scheduler_ = std::move(scheduler); }

  // What happened, for tests and the control lines of metersim.
  const std::vector<std::string>& commands() const { return commands_; }
  int clockSets() const { return clockSets_; }
  bool asleep() const { return asleep_; }
  int framesRefused() const { return framesRefused_; }
  // The meter clock now, "YYYY-MM-DD HH:MM:SS".
  std::string clockText() const;
  // The meter's own ENQ, as at power-up.
  void sendEnq();

 private:
  enum class Mode { Idle, HostMaySend, InHostFrame, EnqSent, FrameSent, Silent };

  void sendOwnEnq();
  void enqTimedOut(uint64_t transfer);
  void onIdle(uint8_t byte);
  void onHostMaySend(uint8_t byte);
  void onHostFrameByte(uint8_t byte);
  void onEnqSent(uint8_t byte);
  void onFrameSent(uint8_t byte);
  void hostFrameDone();
  void runCommand(const std::string& text);
  void sendFrame();
  std::string frame(size_t index, bool corrupt) const;
  std::string serialField() const;
  time_t clockNow() const;
  bool setClock(const std::string& hex);
  int64_t now() const;

  ZentryScenario scenario_;
  std::function<int64_t()> nowMs_;
  std::function<void()> unplug_;
  Scheduler scheduler_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the scheduled time-outs
  uint64_t transfer_ = 0;        // counts the meter's ENQs: a time-out belongs to one of them
  bool powerUpTransfer_ = false;
  Mode mode_ = Mode::Idle;
  std::string hostFrame_;
  std::string hostMessage_;  // host frames of the transfer so far (ETB continues)
  std::string pendingCommand_;
  std::vector<std::string> reply_;  // texts of the reply frames
  size_t replyIndex_ = 0;
  int nakCount_ = 0;
  bool replyIsEvents_ = false;
  int eventFramesSent_ = 0;
  time_t clockBase_ = 0;   // the meter clock (as UTC fields) at clockStartMs_
  int64_t clockStartMs_ = 0;
  std::vector<std::string> commands_;
  int clockSets_ = 0;
  std::string lastClockSet_;
  bool asleep_ = false;
  int framesRefused_ = 0;
};
