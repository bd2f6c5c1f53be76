#include "DosaltoSimMeter.h"

#include <fstream>

#include "BuildPaths.h"
#include "DosaltoScenario.h"

namespace vantrel_test {

std::string defaultDosaltoScenario() { return sourceDir() + "/resources/scenarios/dosalto-default.json"; }

bool writeDosaltoScenario(const std::string& path, const DosaltoMeterModel& model) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << dosaltoScenarioJson(model);
  return static_cast<bool>(out.flush());
}

bool defaultDosaltoMeter(DosaltoMeterModel& model, time_t clock, int firstStart, std::string& error) {
  if (!loadDosaltoScenario(defaultDosaltoScenario(), model, error)) return false;
  model.firstStart = firstStart;
  // A meter shows the wall clock of the computer's zone.
  struct tm t {};
  localtime_r(&clock, &t);
  model.month = t.tm_mon + 1, model.day = t.tm_mday, model.year = t.tm_year % 100;
  model.hour = t.tm_hour, model.minute = t.tm_min;
  return true;
}

bool writeSetUpDosaltoScenario(const std::string& path, std::string& error) {
  const time_t fixedNow = 1363262400;  // 12:00, 14 March 2013 UTC: the harness's clock
  return writeSetUpDosaltoScenarioAt(path, fixedNow, error);
}

bool writeSetUpDosaltoScenarioAt(const std::string& path, time_t clock, std::string& error) {
  DosaltoMeterModel model;
  if (!defaultDosaltoMeter(model, clock, 1, error)) return false;
  model.clockType = 0;
  if (writeDosaltoScenario(path, model)) return true;
  error = "cannot write " + path;
  return false;
}

bool DosaltoSimMeter::start(const std::string& bus, const std::string& name, const std::string& scenario,
                            const std::vector<std::string>& extra) {
  std::vector<std::string> arguments = {"--bus", bus, "--name", name, "--scenario", scenario};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  running_ = process_.start(buildDir() + "/bin/metersim", arguments);
  return running_ && process_.waitForOutput("ready");
}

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
  return parseDosaltoScenario(out.substr(at + 6, end - at - 6), model, error);
}

int DosaltoSimMeter::quit() {
  if (!running_) return -1;
  running_ = false;
  control("quit");
  return process_.wait();
}

}  // namespace vantrel_test
