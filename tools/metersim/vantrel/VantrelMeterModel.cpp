/*
 * Plays the meter's end of the serial line. Bytes from receive() gather in line_ until a line
 * feed, then onLine() spends any fault waiting for that command word and answers, sending its text
 * in chunks. Identity and results come from scenario_ and the time from clock_, so an answer is
 * built afresh for each command and shows the clock as it runs. Whatever sets the time must write
 * both clock_ and scenario_.clock, which holds the last time set.
 */
#include "VantrelMeterModel.h"

#include <cstdio>
#include <cstdlib>

#include "MeterText.h"

namespace {
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr size_t kLineMax = 256;  // a longer line is noise: it is dropped
constexpr size_t kChunk = 64;

const char* monthName(int month) { return month >= 1 && month <= 12 ? kMonths[month - 1] : "???"; }

MeterDateTime fieldsOf(const VantrelClock& c) { return {c.year, c.month, c.day, c.hour, c.minute, c.second}; }
VantrelClock clockOf(const MeterDateTime& t) { return {t.year, t.month, t.day, t.hour, t.minute, t.second}; }

// The result is cut at 127 characters, so keep texts of free length out of it, as header() does by
// joining serial and version itself.
std::string format(const char* fmt, auto... values) {
  char text[128];
  snprintf(text, sizeof text, fmt, values...);
  return text;
}
}  // namespace

VantrelMeterModel::VantrelMeterModel(VantrelScenario scenario, std::function<int64_t()> nowMs)
    : scenario_(std::move(scenario)), clock_(std::move(nowMs)) {
  clock_.set(fieldsOf(scenario_.clock));
}

VantrelClock VantrelMeterModel::clockNow() const { return clockOf(clock_.now()); }

std::string VantrelMeterModel::dumpJson() const {
  // The running time goes into a copy, so a dump leaves scenario_.clock at the time last set.
  VantrelScenario shown = scenario_;
  shown.clock = clockNow();
  return vantrelScenarioJson(shown);
}

std::unique_ptr<SerialMeterModel> VantrelMeterModel::make(const std::string& scenarioPath, std::string& error) {
  VantrelScenario scenario;
  if (scenarioPath.empty()) {
    scenario.clock = {2026, 12, 13, 10, 15, 0};
    scenario.results = {{"112", 2026, 12, 12, 7, 10, "G", 0},
                        {"187", 2026, 12, 12, 18, 40, "G", 0},
                        {"96", 2026, 12, 13, 7, 5, "G", 0}};
  } else if (!loadVantrelScenario(scenarioPath, scenario, error)) {
    return nullptr;
  }
  return std::make_unique<VantrelMeterModel>(std::move(scenario));
}

std::string VantrelMeterModel::clockLine(const VantrelClock& c) {
  return format("Clock: %s %d %d %02d:%02d:%02d", monthName(c.month), c.day, c.year, c.hour, c.minute, c.second);
}

std::string VantrelMeterModel::withChecksum(const std::string& body, bool prefix, bool bad) {
  unsigned sum = 0;
  // The unsigned type makes bytes from 0x80 up add 128 to 255 instead of a negative amount.
  for (unsigned char c : body) sum += c;
  // %04X sets only a minimum width, so the mask is what keeps the sum to four digits. The body
  // "AB" gives 0x41 + 0x42 = 0083, or 0084 when bad.
  sum = (sum + (bad ? 1 : 0)) & 0xFFFF;
  return body + (prefix ? format("0x%04X", sum) : format("  %04X", sum)) + "  END\r\n";
}

std::string VantrelMeterModel::header() const {
  return "\r\n" + meterBytes(scenario_.serial) + "\r\n" + meterBytes(scenario_.version) + "\r\n" +
         clockLine(clockNow()) + "\r\n";
}

std::string VantrelMeterModel::dumpText(bool badChecksum) const {
  std::string body = header();
  // An empty log ends without a checksum line, so badChecksum changes nothing here.
  if (scenario_.results.empty()) return body + "Log Empty\r\nEND\r\n";
  bool xSerial = scenario_.serial[0] == 'X';
  body += std::to_string(scenario_.results.size()) + "\r\n";
  if (!xSerial) body += "Glucose Log\r\n";
  for (const VantrelReading& r : scenario_.results) {
    // An X model names the kind of test; the others send a zero in its place.
    std::string kind = xSerial ? r.kind : "0";
    // The reading 96 of 13 December 2026, 7:05, kind G and status 0, becomes "96   Dec 13 2026
    // 07:05 0 00", or "G 00" at the end on an X model.
    body += format("%-3s  %s %d %d %02d:%02d %s %02X", meterBytes(r.value).c_str(), monthName(r.month), r.day, r.year,
                   r.hour, r.minute, kind.c_str(), static_cast<unsigned>(r.status));
    body += "\r\n";
  }
  return withChecksum(body, scenario_.checksumPrefix, badChecksum);
}

std::string VantrelMeterModel::colqText(bool badChecksum) const {
  return withChecksum(header(), scenario_.checksumPrefix, badChecksum);
}

void VantrelMeterModel::advanceClock(int seconds) {
  // Starts from the running time, not scenario_.clock, so the time passed since the last set is
  // kept.
  MeterDateTime at = clock_.now();
  at.second += seconds;  // SimMeterClock::set normalises the fields
  clock_.set(at);
  scenario_.clock = clockOf(clock_.now());
}

void VantrelMeterModel::receive(const uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    // A command may arrive split over several calls; line_ holds its beginning until the line feed
    // comes.
    char c = static_cast<char>(bytes[i]);
    if (c == '\n') {
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      std::string line = std::move(line_);
      // A moved-from string has no guaranteed content, so it is emptied before the next line
      // starts.
      line_.clear();
      if (!line.empty()) onLine(line);
    } else if (static_cast<unsigned char>(c) < 0x20 && c != '\r') {
      continue;  // a control byte (an ENQ of a probe, noise) is no part of a command
    } else if (line_.size() < kLineMax) {
      line_.push_back(c);
    } else {
      line_.clear();
    }
  }
}

bool VantrelMeterModel::addFault(const std::string& text) {
  size_t first = text.find(':');
  size_t last = text.rfind(':');
  if (first == std::string::npos || last == first) return false;
  std::string kind = text.substr(0, first);
  std::string word = text.substr(first + 1, last - first - 1);
  std::string countText = text.substr(last + 1);
  char* end = nullptr;
  long count = strtol(countText.c_str(), &end, 10);
  // The end check refuses trailing text, as in "5x", and a number too large for long is clamped by
  // strtol and fails the upper limit.
  if (word.empty() || countText.empty() || *end != '\0' || count < 1 || count > 1000) return false;
  if (kind == "unplug") {
    if (word != "mem" && word != "xmem") return false;
    // This counter is shared by both dump commands, whichever comes first, and adds up over calls;
    // the tables below overwrite the count of their word instead.
    faults_.unplugMidDump += static_cast<int>(count);
    return true;
  }
  auto* table = kind == "noanswer" ? &faults_.noAnswer
                : kind == "checksum" ? &faults_.badChecksum
                : kind == "fail"     ? &faults_.fail
                                     : nullptr;
  if (table == nullptr) return false;
  (*table)[word] = static_cast<int>(count);
  return true;
}

bool VantrelMeterModel::takeFault(std::map<std::string, int>& table, const std::string& word) {
  // Looking up with find keeps words without a fault from being added to the table.
  auto found = table.find(word);
  if (found == table.end() || found->second <= 0) return false;
  --found->second;
  return true;
}

void VantrelMeterModel::sendInChunks(const std::string& text) {
  for (size_t at = 0; at < text.size(); at += kChunk) send(text.substr(at, kChunk));
}

void VantrelMeterModel::onLine(const std::string& line) {
  // Noted before any fault is looked at, so commands left unanswered are listed too.
  received_.push_back(line);
  if (line.empty() || line[0] != '$') return;  // not a command (an ENQ at the wrong rate, noise)
  // "$tim,12,13,26,10,15" has its comma at 4, giving the three characters "tim"; without a comma
  // the rest of the line is the word.
  std::string word = line.substr(1, line.find(',') == std::string::npos ? std::string::npos : line.find(',') - 1);
  // The order matters: a silent command returns before the other tables are touched. With one
  // noanswer and one fail set for "mem", the first "$mem" gets silence and the second "CMD Fail!".
  if (takeFault(faults_.noAnswer, word)) return;
  if (takeFault(faults_.fail, word)) {
    sendInChunks("CMD Fail!\r\n");
    return;
  }
  bool bad = takeFault(faults_.badChecksum, word);
  if (word == "mem" || word == "xmem") {
    std::string dump = dumpText(bad);
    if (faults_.unplugMidDump > 0) {
      --faults_.unplugMidDump;
      // Half the text goes out before the unplug callback runs, and the closing END line is never
      // sent.
      sendInChunks(dump.substr(0, dump.size() / 2));
      if (unplug_) unplug_();
      return;
    }
    sendInChunks(dump);
  } else if (word == "colq") {
    sendInChunks(colqText(bad));
  } else if (word == "tim") {
    int month = 0, day = 0, year = 0, hour = 0, minute = 0;
    char end = 0;
    // The final %c catches anything after the minutes: a complete command yields exactly 5 fields,
    // trailing text makes 6, and a missing number fewer.
    int fields = sscanf(line.c_str(), "$tim,%d,%d,%d,%d,%d%c", &month, &day, &year, &hour, &minute, &end);
    if (fields != 5 || month < 1 || month > 12 || day < 1 || day > 31 || year < 0 || year > 99 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59) {
      sendInChunks("CMD Fail!\r\n");
      return;
    }
    scenario_.clock = {2000 + year, month, day, hour, minute, 0};
    clock_.set(fieldsOf(scenario_.clock));
    sendInChunks("CMD OK\r\n");
  } else {
    sendInChunks("CMD Fail!\r\n");
  }
}
