#pragma once
// A simulated Vantrel strip meter on the serial line behind the bridge, at 19200 baud. It answers
// the memory commands "$mem" and "$xmem" with its dump (identity, clock, results, checksum), the
// poll "$colq" with its identity and clock, and "$tim,MM,DD,YY,hh,mm" by setting its clock. Its
// clock runs from the scenario's time, as a meter's does; a test injects the clock it runs on.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SerialMeterModel.h"
#include "SimMeterClock.h"
#include "VantrelScenario.h"

// Faults to inject, each for the next COUNT commands of a word ("mem", "xmem", "colq", "tim").
struct VantrelFaults {
  std::map<std::string, int> noAnswer;     // the meter stays silent
  std::map<std::string, int> badChecksum;  // the checksum line is off by one
  std::map<std::string, int> fail;         // "CMD Fail!"
  int unplugMidDump = 0;                   // half a dump, then the meter goes (see setUnplug)
};

class VantrelMeterModel : public SerialMeterModel {
 public:
  static constexpr int kBaudRate = 19200;

  // `nowMs`: what the meter's clock runs on (the process's MalClock when empty).
  explicit VantrelMeterModel(VantrelScenario scenario = {}, std::function<int64_t()> nowMs = {});
  // The meter of a scenario file; without a path, a meter with a few readings.
  static std::unique_ptr<SerialMeterModel> make(const std::string& scenarioPath, std::string& error);

  int baudRate() const override { return kBaudRate; }
  void receive(const uint8_t* bytes, size_t length) override;
  std::string dumpJson() const override;

  // The scenario; its clock is the meter clock as last set (clockNow() is what the meter shows).
  VantrelScenario& scenario() { return scenario_; }
  const VantrelScenario& scenario() const { return scenario_; }
  VantrelFaults& faults() { return faults_; }
  // Adds a fault given as "KIND:WORD:COUNT": KIND noanswer, checksum, fail or unplug (the next
  // COUNT dumps stop halfway and the meter goes; WORD is then mem or xmem); false when malformed.
  bool addFault(const std::string& text);
  // The commands the meter heard, without their line ends.
  const std::vector<std::string>& received() const { return received_; }
  // What the meter does to be unplugged in the middle of a dump (without it, it only goes silent).
  void setUnplug(std::function<void()> unplug) { unplug_ = std::move(unplug); }
  // Moves the meter clock forward (a test standing in for time passing at the meter).
  void advanceClock(int seconds);
  VantrelClock clockNow() const;

  // The answers as the meter sends them.
  std::string dumpText(bool badChecksum = false) const;
  std::string colqText(bool badChecksum = false) const;
  // `body` followed by its checksum line: the 16-bit byte sum of `body` in six characters, then
  // "  END" and CR LF.
  static std::string withChecksum(const std::string& body, bool prefix, bool bad = false);
  static std::string clockLine(const VantrelClock& clock);

 private:
  void onLine(const std::string& line);
  bool takeFault(std::map<std::string, int>& table, const std::string& word);
  void sendInChunks(const std::string& text);
  std::string header() const;

  VantrelScenario scenario_;
  VantrelFaults faults_;
  std::vector<std::string> received_;
  std::string line_;
  std::function<void()> unplug_;
  SimMeterClock clock_;
};
