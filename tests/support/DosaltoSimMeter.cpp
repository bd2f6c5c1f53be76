/*
 * Prepares scenario files for a simulated meter and drives the simulator process through text
 * lines on its input and output. The scenario functions share meterAt, which loads the default
 * scenario, sets its clock and moves its results to match. DosaltoSimMeter starts the process, and
 * control notes in mark_ how much output there was before each line it sends, so that waitFor and
 * model look only at what came later.
 */
#include "DosaltoSimMeter.h"

#include <fstream>

#include "BuildPaths.h"
#include "DosaltoScenario.h"

namespace vantrel_test {

std::string defaultDosaltoScenario() { return sourceDir() + "/resources/scenarios/dosalto-default.json"; }

bool writeDosaltoScenario(const std::string& path, const DosaltoMeterModel& model) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << dosaltoScenarioJson(model);
  // Flushing brings a failed write to light here; otherwise it would show up only when the stream
  // closes, after the result was returned.
  return static_cast<bool>(out.flush());
}

namespace {

// The default meter at `clock` (the computer's zone's wall clock), its results moved as `how` says.
bool meterAt(DosaltoMeterModel& model, time_t clock, int firstStart, ScenarioClock::Move how, std::string& error) {
  if (!loadDosaltoScenario(defaultDosaltoScenario(), model, error)) return false;
  model.firstStart = firstStart;
  struct tm t {};
  localtime_r(&clock, &t);
  ScenarioClock placed;
  // Reads the scenario's own clock from the model, so it must come before the lines below
  // overwrite that clock. The model keeps a two-digit year: for 2013, tm_year is 113, stored as 13
  // and read back as 2000 + 13.
  placed.place({2000 + model.year, model.month, model.day, model.hour, model.minute, 0},
               {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, 0}, how);
  model.month = t.tm_mon + 1, model.day = t.tm_mday, model.year = t.tm_year % 100;
  model.hour = t.tm_hour, model.minute = t.tm_min;
  return moveDosaltoResults(model, placed, error);
}

bool writeSetUp(const std::string& path, time_t clock, ScenarioClock::Move how, std::string& error) {
  DosaltoMeterModel model;
  if (!meterAt(model, clock, 1, how, error)) return false;
  model.clockType = 0;
  if (writeDosaltoScenario(path, model)) return true;
  error = "cannot write " + path;
  return false;
}

}  // namespace

bool defaultDosaltoMeter(DosaltoMeterModel& model, time_t clock, int firstStart, std::string& error) {
  return meterAt(model, clock, firstStart, ScenarioClock::Move::None, error);
}

bool presentDosaltoMeter(DosaltoMeterModel& model, time_t clock, int firstStart, std::string& error) {
  return meterAt(model, clock, firstStart, ScenarioClock::Move::Days, error);
}

bool writeSetUpDosaltoScenario(const std::string& path, std::string& error) {
  const time_t fixedNow = 1363262400;  // 12:00, 14 March 2013 UTC: the harness's clock
  return writeSetUp(path, fixedNow, ScenarioClock::Move::None, error);
}

bool writeSetUpDosaltoScenarioAt(const std::string& path, time_t clock, std::string& error) {
  return writeSetUp(path, clock, ScenarioClock::Move::Days, error);
}

bool DosaltoSimMeter::start(const std::string& bus, const std::string& name, const std::string& scenario,
                            const std::vector<std::string>& extra) {
  std::vector<std::string> arguments = {"--bus", bus, "--name", name, "--scenario", scenario};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  // running_ records the launch alone: if "ready" never comes, start returns false but quit can
  // still end the process.
  running_ = process_.start(buildDir() + "/bin/metersim", arguments);
  return running_ && process_.waitForOutput("ready");
}

// The mark is taken before the line is sent; taken afterwards, it could lie behind a quick answer
// and waitFor would miss it.
void DosaltoSimMeter::control(const std::string& line) {
  mark_ = process_.output().size();
  process_.writeInput(line + "\n");
}

bool DosaltoSimMeter::waitFor(const std::string& text, int timeoutMs) {
  return process_.waitForOutput(text, timeoutMs, mark_);
}

bool DosaltoSimMeter::model(DosaltoMeterModel& model, std::string& error) {
  control("dump");
  if (!waitFor("model end\n")) {
    error = "no model dump";
    return false;
  }
  const std::string& out = process_.output();
  size_t at = out.find("model {", mark_);
  if (at == std::string::npos) {
    error = "no model line";
    return false;
  }
  size_t end = out.find('\n', at);
  // What the meter is sent after the dump is what waitFor looks at next: the output of the
  // control line may have come in late, after lines the meter wrote before it.
  mark_ = out.find('\n', out.find("model end\n", end)) + 1;
  // "model " is 6 characters, so the text passed on starts at the brace and stops before the
  // newline. For "model {}\n" at 0, end is 8 and the length 8 - 0 - 6 = 2.
  return parseDosaltoScenario(out.substr(at + 6, end - at - 6), model, error);
}

int DosaltoSimMeter::quit() {
  if (!running_) return -1;
  // Cleared first, so that a second quit returns -1 and sends nothing to a process that has ended.
  running_ = false;
  control("quit");
  return process_.wait();
}

}  // namespace vantrel_test
