#pragma once
// The real program as a person starts it, for the benchmarks that measure it from outside: an X
// server of its own where a GTK program has run before (as on a desktop), a temporary root,
// devhubd with (or without) a simulated meter set up with its clock at this moment, and the
// built program with the built bundle and the suite's fonts. The program's output goes to a log
// file in the root.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ChildProcess.h"
#include "DevhubdServer.h"
#include "DosaltoSimMeter.h"
#include "ScreenDriver.h"

class ProgramScene {
 public:
  ProgramScene() = default;
  ProgramScene(const ProgramScene&) = delete;
  ProgramScene& operator=(const ProgramScene&) = delete;
  // Ends the program and the meter.
  ~ProgramScene();

  // Starts everything and waits until the program shows its main window (and, with a meter,
  // the meter's read). `environment`: more for the program. False with error().
  bool start(bool withMeter, const vantrel_test::ChildProcess::Environment& environment = {});
  // Called once devhubd listens, just before the program starts (false stops the start).
  void setBeforeProgram(std::function<bool(vantrel_test::DevhubdServer&)> step) { beforeProgram_ = std::move(step); }
  // From the program's start to the meter's read on its screen, in ms (with a meter).
  double programToMeterMs() const { return programToMeterMs_; }

  vantrel_test::ScreenDriver& screen() { return screen_; }
  vantrel_test::DevhubdServer& server() { return server_; }
  vantrel_test::ChildProcess& program() { return program_; }
  std::filesystem::path root() const { return server_.root(); }
  const std::string& error() const { return error_; }
  // The last lines of the program's log.
  std::string logTail() const;

 private:
  bool fail(const std::string& why) {
    error_ = why;
    return false;
  }

  vantrel_test::ScreenDriver screen_;
  vantrel_test::DevhubdServer server_;
  std::unique_ptr<vantrel_test::DosaltoSimMeter> meter_;
  vantrel_test::ChildProcess program_;
  std::string error_;
  std::function<bool(vantrel_test::DevhubdServer&)> beforeProgram_;
  double programToMeterMs_ = -1;
};
