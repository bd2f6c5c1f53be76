#pragma once
// The "$" text command layer of a simulated insulin-calculator meter. Lines arrive one at a time
// (each ending CR LF); every finished command gets a reply of data lines, a checksum line
// "CKSM:<hex byte sum>" and "CMD OK" (or "CMD Fail!"). Multi-line set commands ("$custthm" up to
// "END", "$rmndrstr,0" with 9 lines, "$rmndr,0" with one line per reminder) are collected first;
// since "$rmndr,0" has no end marker, it ends at 12 lines, at the next "$" command, or when the
// transport reports a quiet gap (onQuiet). A command with an end marker ("$custthm") or a fixed
// number of lines ("$rmndrstr,0") waits for it however long the host pauses between its lines. Texts travel as Windows-1252 bytes: a set command
// whose text holds a byte the meter cannot keep is answered "CMD Fail!" and changes nothing.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DosaltoMeterModel.h"
#include "SimMeterClock.h"

// Faults to inject per command word ("$date?" -> "date?", "$date,1,2,3" -> "date"): each counter
// is the number of next commands with that word that get the fault.
struct DosaltoFaults {
  std::map<std::string, int> fail;          // answered "CMD Fail!"
  std::map<std::string, int> badChecksum;   // checksum off by one
  std::map<std::string, int> noAnswer;      // no reply at all
  std::map<std::string, int> unplug;        // the meter leaves the bus when the command arrives
};

class DosaltoCommandLayer {
 public:
  // `nowMs`: what the meter's clock runs on (the process's MalClock when empty).
  explicit DosaltoCommandLayer(DosaltoMeterModel& model, std::function<int64_t()> nowMs = {});

  // One line from the host, with or without its CR LF. Returns the reply text when a command is
  // complete and answered (a held multi-line command can be completed by the next "$" line: its
  // reply then comes first, joined with the new reply).
  std::optional<std::string> onLine(const std::string& line);
  // Ends a held multi-line command now, whatever it is; its reply, if one is due.
  std::optional<std::string> flushPending();
  // The host has been quiet for a while: ends a held command that has no end marker (its reply,
  // if one is due); one that has a marker keeps waiting for it.
  std::optional<std::string> onQuiet();
  bool hasPending() const { return !pending_.empty(); }
  // True when the meter is to leave the bus on this command line (an injected fault); the
  // line is then not taken.
  bool unplugsOn(const std::string& line);

  DosaltoFaults& faults() { return faults_; }
  // Every complete command the layer received, in order (multi-line ones joined with CR LF).
  const std::vector<std::string>& received() const { return received_; }

  // A reply as the meter frames it, for the data lines given (each without its CR LF).
  static std::string frameReply(const std::vector<std::string>& lines, bool ok, bool badChecksum = false);
  // The word that names a command for fault injection.
  static std::string commandWord(const std::string& command);

 private:
  std::optional<std::string> finish(const std::string& command, const std::vector<std::string>& extra);
  std::optional<std::string> answer(const std::string& command, const std::vector<std::string>& extra);
  bool query(const std::string& word, const std::vector<std::string>& args, std::vector<std::string>& out);
  bool set(const std::string& word, const std::vector<int>& numbers, const std::vector<std::string>& args,
           const std::vector<std::string>& extra);
  bool takeFault(std::map<std::string, int>& counters, const std::string& word);
  // The meter's clock now. The model's clock fields are the clock as last set (by the scenario,
  // the host or a test); the clock has run on from there.
  MeterDateTime clockNow();
  void setClock(const MeterDateTime& at);

  DosaltoMeterModel& model_;
  DosaltoFaults faults_;
  SimMeterClock clock_;
  MeterDateTime clockSetTo_;            // the model's clock fields when the clock was last set
  std::string pending_;                 // a multi-line command being collected
  std::vector<std::string> pendingLines_;
  std::vector<std::string> received_;
};
