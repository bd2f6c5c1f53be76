/*
 * Turns command lines from the host into reads and changes of the meter model, and frames each
 * result as reply text. onLine() holds a multi-line command in pending_ and pendingLines_ until it
 * is complete; finish() then records it and answer() applies injected faults before handing it to
 * query() or set(). Both work on the model directly, so a read after a write shows the written
 * value. The clock is the exception: it runs in clock_, and the model's date and time fields keep
 * the moment it was last set.
 */
#include "DosaltoCommandLayer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "MeterText.h"

namespace {

constexpr size_t kMaxThemeBytes = 13328;
constexpr size_t kThemeBytesPerLine = 16;
constexpr size_t kReminderTextLines = 9;

std::string stripLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// Keeps empty parts and returns at least one: "a,,b" gives "a", "" and "b", and an empty text
// gives one empty part.
std::vector<std::string> splitCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

// The whole text must be a number: "12" passes, "12x" and "" do not. On failure `value` is left
// alone.
bool toInt(const std::string& text, int& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  long parsed = strtol(text.c_str(), &end, 10);
  if (*end != '\0') return false;
  value = static_cast<int>(parsed);
  return true;
}

template <typename Container>
std::string joinAll(const Container& numbers) {
  std::string line;
  for (int n : numbers) line.append(line.empty() ? "" : ",").append(std::to_string(n));
  return line;
}

// A template cannot deduce its container type from a braced list, so this overload names it.
std::string joinNumbers(std::initializer_list<int> numbers) {
  return joinAll(numbers);
}

// A text the host sent, at most `max` characters, into the model; false (the model unchanged)
// when it holds a byte that is no character of the meter.
bool take(const std::string& bytes, size_t max, std::string& text) {
  std::optional<std::string> taken = meterTextFromBytes(bytes, max);
  if (taken) text = std::move(*taken);
  return taken.has_value();
}

// Six lines: "0,<value>" to "4,<value>", then the extra value alone.
void indexedLines(const DosaltoIndexed& setting, std::vector<std::string>& out) {
  for (int i = 0; i < 5; ++i) out.push_back(joinNumbers({i, setting.values[i]}));
  out.push_back(std::to_string(setting.last));
}

// Takes index, value and the extra value: 2,15,1 puts 15 in values[2] and 1 in last.
bool setIndexed(DosaltoIndexed& setting, const std::vector<int>& n) {
  if (n.size() != 3 || n[0] < 0 || n[0] > 4) return false;
  setting.values[n[0]] = n[1];
  setting.last = n[2];
  return true;
}

// Sixteen bytes to a line, so 20 bytes give a line of 16 and a line of 4; an empty theme gives no
// line at all.
void themeLines(const std::vector<unsigned char>& theme, std::vector<std::string>& out) {
  for (size_t at = 0; at < theme.size(); at += kThemeBytesPerLine) {
    std::string line;
    for (size_t i = at; i < std::min(theme.size(), at + kThemeBytesPerLine); ++i) {
      char hex[4];
      snprintf(hex, sizeof hex, "%02X", theme[i]);
      line.append(line.empty() ? "" : " ").append(hex);
    }
    out.push_back(line);
  }
}

// Reads hex bytes parted by spaces, any number to a line. The bytes gather in a local list, so a
// refused line or a theme that is too long leaves the old theme in place; no lines at all give an
// empty theme.
bool parseThemeLines(const std::vector<std::string>& lines, std::vector<unsigned char>& theme) {
  std::vector<unsigned char> bytes;
  for (const std::string& line : lines) {
    const char* p = line.c_str();
    while (*p != '\0') {
      char* end = nullptr;
      unsigned long value = strtoul(p, &end, 16);
      // No digit was read when end == p. Bytes run together are refused too: "0AFF" reads as one
      // number, 2815, which is over 255.
      if (end == p || value > 0xFF) return false;
      bytes.push_back(static_cast<unsigned char>(value));
      p = end;
      while (*p == ' ') ++p;
    }
  }
  if (bytes.size() > kMaxThemeBytes) return false;
  theme = std::move(bytes);
  return true;
}

// The model holds a two-digit year and no seconds, so 26 becomes 2026 and seconds are 0.
MeterDateTime modelClock(const DosaltoMeterModel& m) { return {2000 + m.year, m.month, m.day, m.hour, m.minute, 0}; }

}  // namespace

DosaltoCommandLayer::DosaltoCommandLayer(DosaltoMeterModel& model, std::function<int64_t()> nowMs)
    : model_(model), clock_(std::move(nowMs)) {
  setClock(modelClock(model_));
}

MeterDateTime DosaltoCommandLayer::clockNow() {
  // Fields changed from outside set the clock anew.
  const MeterDateTime fields = modelClock(model_);
  // A broken clock (a scenario's impossible date or time) shows what it holds and does not run.
  if (!SimMeterClock::isValid(fields)) return fields;
  // The model's fields do not follow the running clock, so a difference from clockSetTo_ can only
  // come from outside. Set at 12:00 and read ten minutes later, the clock says 12:10 while the
  // model still says 12:00; if a test then writes hour 9, the clock starts again from 9:00.
  if (fields != clockSetTo_) setClock(fields);
  return clock_.now();
}

void DosaltoCommandLayer::setClock(const MeterDateTime& at) {
  clock_.set(at);
  model_.month = at.month, model_.day = at.day, model_.year = at.year % 100;
  model_.hour = at.hour, model_.minute = at.minute;
  // Taken back from the model and not from `at`, because the model drops the seconds. Storing
  // 12:00:30 here would differ from the model's 12:00:00 at each read and restart the clock every
  // time.
  clockSetTo_ = modelClock(model_);
}

// "$date,1,2,26" gives "date" and "$date?" gives "date?". The question mark stays, so a query and
// its set command have separate fault counters.
std::string DosaltoCommandLayer::commandWord(const std::string& command) {
  std::string body = stripLineEnd(command);
  if (!body.empty() && body.front() == '$') body.erase(0, 1);
  size_t comma = body.find(',');
  return comma == std::string::npos ? body : body.substr(0, comma);
}

std::string DosaltoCommandLayer::frameReply(const std::vector<std::string>& lines, bool ok, bool badChecksum) {
  std::string reply;
  for (const std::string& line : lines) reply += line + "\r\n";
  // The sum covers the data lines with their CR LF, but not the checksum and status lines. One
  // line "1" adds 0x31, 0x0D and 0x0A and gives "CKSM:48"; no data lines give "CKSM:0".
  unsigned sum = 0;
  // Read as unsigned char, so text bytes from 0x80 up add to the sum and do not subtract from it.
  for (unsigned char c : reply) sum += c;
  if (badChecksum) sum += 1;
  char check[32];
  snprintf(check, sizeof check, "CKSM:%X\r\n", sum);
  reply += check;
  reply += ok ? "CMD OK\r\n" : "CMD Fail!\r\n";
  return reply;
}

// Spends one count if there is one. It looks up with find(), so asking about a word without a
// fault adds no entry.
bool DosaltoCommandLayer::takeFault(std::map<std::string, int>& counters, const std::string& word) {
  auto it = counters.find(word);
  if (it == counters.end() || it->second <= 0) return false;
  --it->second;
  return true;
}

bool DosaltoCommandLayer::unplugsOn(const std::string& rawLine) {
  std::string line = stripLineEnd(rawLine);
  // takeFault() comes last in the chain, so a count is spent only on a line that starts with "$".
  return !line.empty() && line.front() == '$' && takeFault(faults_.unplug, commandWord(line));
}

std::optional<std::string> DosaltoCommandLayer::onLine(const std::string& rawLine) {
  std::string line = stripLineEnd(rawLine);
  std::optional<std::string> earlier;
  if (!pending_.empty()) {
    bool newCommand = !line.empty() && line.front() == '$';
    // While a command is held, a line without "$" belongs to it, even an empty one, which counts
    // towards the fixed number of lines.
    if (!newCommand) {
      pendingLines_.push_back(line);
      std::string word = commandWord(pending_);
      bool done = (word == "custthm" && line == "END") ||
                  (word == "rmndrstr" && pendingLines_.size() == kReminderTextLines) ||
                  (word == "rmndr" && pendingLines_.size() == 12);
      return done ? flushPending() : std::nullopt;
    }
    // A new "$" line ends the held command with the lines it has so far, even one still waiting
    // for its marker. The reply is kept to go out ahead of the new one.
    earlier = flushPending();
  }
  if (line.empty()) return earlier;
  std::string word = commandWord(line);
  bool multiLine = word == "custthm" && line.find('?') == std::string::npos;
  // These two must match exactly; with another argument the command is finished at once, without
  // further lines.
  multiLine = multiLine || line == "$rmndrstr,0" || line == "$rmndr,0";
  if (multiLine) {
    pending_ = line;
    pendingLines_.clear();
    // The opening line gets no reply of its own; what is returned here belongs to the command
    // before it.
    return earlier;
  }
  std::optional<std::string> reply = finish(line, {});
  // Either reply can be missing because of a no-answer fault; the other then goes out alone.
  if (earlier && reply) return *earlier + *reply;
  return earlier ? earlier : reply;
}

std::optional<std::string> DosaltoCommandLayer::flushPending() {
  if (pending_.empty()) return std::nullopt;
  std::string command = pending_;
  std::vector<std::string> extra = pendingLines_;
  // The marker is not theme data. Left in, it would fail the whole command: "E" reads as a hex
  // digit, but "ND" does not.
  if (commandWord(command) == "custthm" && !extra.empty() && extra.back() == "END") extra.pop_back();
  pending_.clear();
  pendingLines_.clear();
  return finish(command, extra);
}

std::optional<std::string> DosaltoCommandLayer::onQuiet() {
  // A gap says nothing about a command that knows its own end (its marker, or its fixed number
  // of lines): a loaded host or meter can pause mid-command, and ending it early would take its
  // later lines as commands of their own.
  const std::string word = commandWord(pending_);
  if (word == "custthm" || word == "rmndrstr") return std::nullopt;
  return flushPending();
}

std::optional<std::string> DosaltoCommandLayer::finish(const std::string& command,
                                                       const std::vector<std::string>& extra) {
  std::string whole = command;
  for (const std::string& line : extra) whole += "\r\n" + line;
  // Recorded before faults are looked at, so received() also lists commands that failed or got no
  // reply.
  received_.push_back(whole);
  return answer(command, extra);
}

std::optional<std::string> DosaltoCommandLayer::answer(const std::string& command,
                                                       const std::vector<std::string>& extra) {
  std::string word = commandWord(command);
  // A command that gets no answer is not carried out either, and its other fault counters are not
  // spent.
  if (takeFault(faults_.noAnswer, word)) return std::nullopt;
  bool forcedFail = takeFault(faults_.fail, word);
  // Taken before the forced failure returns, so one reply can both fail and carry a wrong
  // checksum.
  bool badChecksum = takeFault(faults_.badChecksum, word);
  // A failed command leaves the meter as it was: a later read shows whether a write took.
  if (forcedFail) return frameReply({}, false, badChecksum);

  std::string body = command.size() > 1 ? command.substr(1) : std::string();
  std::vector<std::string> args = splitCommas(body);
  // Drops the command word. splitCommas() returns at least one part, so there is one to erase;
  // "$date,1,2,26" leaves "1", "2" and "26".
  args.erase(args.begin());
  std::vector<std::string> lines;
  bool ok;
  if (!word.empty() && word.back() == '?') {
    ok = query(word, args, lines);
  } else if (word == "getrmndrst" || word == "getrmndr" || word == "mlcalget" || word == "gettags") {
    ok = query(word, args, lines);
  } else {
    std::vector<int> numbers;
    for (const std::string& arg : args) {
      int value = 0;
      // Arguments that are not numbers are left out, so positions in `numbers` can differ from
      // those in `args`. Commands that carry text take it from `args`.
      if (toInt(arg, value)) numbers.push_back(value);
    }
    ok = set(word, numbers, args, extra);
  }
  return frameReply(lines, ok, badChecksum);
}

// Adds the data lines for one query word. Both false returns come before a line is added, so a
// failed query is framed without data.
bool DosaltoCommandLayer::query(const std::string& word, const std::vector<std::string>& args,
                                std::vector<std::string>& out) {
  DosaltoMeterModel& m = model_;
  // The tables point into the model, so a plain setting needs just an entry here, and one in set()
  // if the host may change it.
  const std::map<std::string, int*> single = {
      {"actthm?", &m.activeTheme},         {"gunits?", &m.glucoseUnits},
      {"clktyp?", &m.clockType},           {"lang?", &m.language},
      {"actinscal?", &m.calculatorActive}, {"foodunits?", &m.foodUnits},
      {"svgsdef?", &m.servingsDefinition}, {"corsetup?", &m.correctionSetup},
      {"insdose?", &m.doseIncrement},      {"cttype?", &m.correctionType},
      {"ntsound?", &m.notificationSound},  {"btsound?", &m.buttonSound},
      {"tagsenbl?", &m.tagsEnabled},       {"frststrt?", &m.firstStart},
  };
  const std::map<std::string, std::array<int, 2>*> pairs = {
      {"inslock?", &m.insulinLock},
      {"iobstatus?", &m.insulinOnBoard},
      {"inslog?", &m.insulinLogging},
      {"inscalsetup?", &m.calculatorSetup},
  };
  const std::map<std::string, DosaltoIndexed*> indexed = {
      {"carbratio?", &m.carbRatio}, {"svgsratio?", &m.servingsRatio},
      {"bgdrop?", &m.bgDrop},       {"bgtrgt?", &m.bgTarget},
  };
  if (auto it = single.find(word); it != single.end()) {
    out.push_back(std::to_string(*it->second));
  } else if (auto pair = pairs.find(word); pair != pairs.end()) {
    out.push_back(joinAll(*pair->second));
  } else if (auto idx = indexed.find(word); idx != indexed.end()) {
    indexedLines(*idx->second, out);
  } else if (word == "serlnum?") {
    out.push_back(meterBytes(m.serialNumber, 13));
  } else if (word == "swver?") {
    out.push_back(meterBytes(m.softwareVersion, 31));
    out.push_back(std::to_string(m.recoveryFlag));
  } else if (word == "date?") {
    const MeterDateTime now = clockNow();
    out.push_back(joinNumbers({now.month, now.day, now.year % 100}));
  } else if (word == "time?") {
    const MeterDateTime now = clockNow();
    out.push_back(joinNumbers({now.hour, now.minute}));
  } else if (word == "ptname?") {
    out.push_back(meterBytes(m.firstName, 58) + "," + meterBytes(m.lastName, 58) + "," + meterBytes(m.middleName, 8));
  } else if (word == "ptid?") {
    out.push_back(meterBytes(m.patientId, 128));
  } else if (word == "getrmndrst") {
    for (const DosaltoReminderText& t : m.reminderTexts) {
      out.push_back(std::to_string(t.number) + "," + meterBytes(t.text, 20));
    }
  } else if (word == "getrmndr") {
    for (const DosaltoReminder& r : m.reminders) out.push_back(joinNumbers({r.type, r.textIndex, r.status, r.hour, r.minute}));
  } else if (word == "rmdstrorder?") {
    out.push_back(joinAll(m.reminderOrder));
  } else if (word == "wktrend?") {
    out.push_back(joinAll(m.weeklyTrend));
  } else if (word == "alllang?") {
    std::string line;
    // One line for all languages: (0,1) and (3,0) give "0,1,3,0".
    for (const auto& [id, status] : m.languages) line.append(line.empty() ? "" : ",").append(joinNumbers({id, status}));
    out.push_back(line);
  } else if (word == "mlcalget") {
    out.push_back(joinAll(m.mealDoses));
  } else if (word == "bgtgrng?") {
    for (int i = 0; i < 5; ++i) out.push_back(joinNumbers({i, m.bgTargetRange.low[i], m.bgTargetRange.high[i]}));
    out.push_back(std::to_string(m.bgTargetRange.last));
  } else if (word == "custthm?") {
    themeLines(m.customTheme, out);
  } else if (word == "taglang?") {
    out.push_back(joinNumbers({m.tagTable, m.tagLanguage}));
  } else if (word == "tagorder?") {
    std::vector<int> line{m.tagTable};
    line.insert(line.end(), m.tagOrder.begin(), m.tagOrder.end());
    out.push_back(joinAll(line));
  } else if (word == "gettags") {
    int table = 0;
    if (args.empty() || !toInt(args[0], table)) return false;
    // A table number the model does not have is added here as an empty table, and the reply then
    // lists eleven empty tags.
    const DosaltoTagTable& tags = m.tagTables[table];
    out.push_back(std::to_string(table));
    out.push_back(std::to_string(tags.info));
    for (size_t n = 0; n < tags.tags.size(); ++n) {
      const DosaltoTag& tag = tags.tags[n];
      // Tags count from 1 on the wire and from 0 in the array: tags[0] is sent as "T1=".
      out.push_back("T" + std::to_string(n + 1) + "=" + std::to_string(tag.k) + "," + meterBytes(tag.text, 20));
    }
  } else if (word == "result?") {
    for (const DosaltoResult& r : m.results) {
      std::string line = joinNumbers({r.type, r.recordNumber, r.month, r.day, r.year, r.hour, r.minute, r.valid});
      // The values after the common part go out as they are stored, without conversion.
      for (const std::string& value : r.rest) line += "," + value;
      out.push_back(line);
    }
  } else {
    return false;
  }
  return true;
}

// Carries out one set command. Each branch checks its input before it changes the model, so false
// means nothing was written. Keep that order in new branches, since a failed command must leave
// the old values readable.
bool DosaltoCommandLayer::set(const std::string& word, const std::vector<int>& n,
                              const std::vector<std::string>& args, const std::vector<std::string>& extra) {
  DosaltoMeterModel& m = model_;
  const std::map<std::string, int*> single = {
      {"clktyp", &m.clockType},         {"lang", &m.language},
      {"ntsound", &m.notificationSound}, {"btsound", &m.buttonSound},
      {"frststrt", &m.firstStart},       {"actthm", &m.activeTheme},
      {"insdose", &m.doseIncrement},     {"actinscal", &m.calculatorActive},
      {"foodunits", &m.foodUnits},       {"corsetup", &m.correctionSetup},
      {"svgsdef", &m.servingsDefinition}, {"cttype", &m.correctionType},
      {"tagsenbl", &m.tagsEnabled},
  };
  // Insulin lock is missing here, as glucose units are above, so the host can read these two but
  // gets a failure when it tries to set them.
  const std::map<std::string, std::array<int, 2>*> pairs = {
      {"inslog", &m.insulinLogging},
      {"iobstatus", &m.insulinOnBoard},
      {"inscalsetup", &m.calculatorSetup},
  };
  const std::map<std::string, DosaltoIndexed*> indexed = {
      {"carbratio", &m.carbRatio}, {"svgsratio", &m.servingsRatio},
      {"bgdrop", &m.bgDrop},       {"bgtrgt", &m.bgTarget},
  };
  if (auto it = single.find(word); it != single.end()) {
    if (n.size() != 1) return false;
    *it->second = n[0];
  } else if (auto pair = pairs.find(word); pair != pairs.end()) {
    if (n.size() != 2) return false;
    *pair->second = {n[0], n[1]};
  } else if (auto idx = indexed.find(word); idx != indexed.end()) {
    return setIndexed(*idx->second, n);
  } else if (word == "date") {
    if (n.size() != 3 || n[0] < 1 || n[0] > 12 || n[1] < 1 || n[1] > 31 || n[2] < 10 || n[2] > 41) return false;
    if (!SimMeterClock::isValid({2000 + n[2], n[0], n[1], 0, 0, 0})) return false;  // no 30th of February
    // Starts from the running clock, because the model's hour and minute are those of the last
    // setting; the time of day goes on undisturbed.
    MeterDateTime at = clockNow();
    at.month = n[0], at.day = n[1], at.year = 2000 + n[2];
    setClock(at);
  } else if (word == "time") {
    if (n.size() != 2 || n[0] < 0 || n[0] > 23 || n[1] < 0 || n[1] > 59) return false;
    MeterDateTime at = clockNow();
    at.hour = n[0], at.minute = n[1], at.second = 0;
    setClock(at);
  } else if (word == "ptname") {
    // Local texts first, so a middle name that is refused leaves the first and last names
    // unchanged too.
    std::string first, last, middle;
    if (args.size() != 3 || !take(args[0], 58, first) || !take(args[1], 58, last) || !take(args[2], 8, middle)) {
      return false;
    }
    m.firstName = first, m.lastName = last, m.middleName = middle;
  } else if (word == "ptid") {
    // A comma inside the ID would split it in two and fail here.
    if (args.size() != 1) return false;
    return take(args[0], 128, m.patientId);
  } else if (word == "wktrend") {
    if (n.size() != 3) return false;
    // Only the first three of the nine values change; the date and time behind them stay.
    m.weeklyTrend[0] = n[0], m.weeklyTrend[1] = n[1], m.weeklyTrend[2] = n[2];
  } else if (word == "mlcalset") {
    if (n.size() != 2 || n[0] < 0 || n[0] > 2) return false;
    m.mealDoses[n[0]] = n[1];
  } else if (word == "bgtgrng") {
    if (n.size() != 4 || n[0] < 0 || n[0] > 4) return false;
    m.bgTargetRange.low[n[0]] = n[1], m.bgTargetRange.high[n[0]] = n[2], m.bgTargetRange.last = n[3];
  } else if (word == "custthm") {
    return parseThemeLines(extra, m.customTheme);
  } else if (word == "rmndrstr") {
    // Works on a copy, so a bad line changes none of the texts. The command brings at most nine
    // lines for twelve slots, and slots without a line keep their text.
    std::array<DosaltoReminderText, 12> texts = m.reminderTexts;
    for (size_t i = 0; i < extra.size() && i < texts.size(); ++i) {
      std::vector<std::string> parts = splitCommas(extra[i]);
      int number = 0;
      if (parts.size() < 2 || !toInt(parts[0], number)) return false;
      texts[i].number = number;
      // Takes everything after the first comma, so the text may hold commas: "0,Eat, then test"
      // gives number 0 and "Eat, then test".
      if (!take(extra[i].substr(parts[0].size() + 1), 20, texts[i].text)) return false;
    }
    m.reminderTexts = texts;
  } else if (word == "rmdstrorder") {
    if (n.size() > 12) return false;
    m.reminderOrder = n;
  } else if (word == "rmndr") {
    // Starts from blank slots, unlike the reminder texts: a command with three lines empties the
    // other nine.
    std::array<DosaltoReminder, 12> slots{};
    for (size_t i = 0; i < extra.size() && i < slots.size(); ++i) {
      std::vector<int> v;
      for (const std::string& part : splitCommas(extra[i])) {
        int value = 0;
        if (!toInt(part, value)) return false;
        v.push_back(value);
      }
      if (v.size() != 5) return false;
      slots[i] = {v[0], v[1], v[2], v[3], v[4]};
    }
    m.reminders = slots;
  } else if (word == "deltags") {
    // Empties the tags of the table selected last; the table's info number stays.
    m.tagTables[m.tagTable].tags = {};
  } else if (word == "tagorder") {
    if (n.empty() || n.size() > 12) return false;
    m.tagTable = n[0];
    // The first number selects the table and the rest are the order: 1,3,2 gives table 1 and order
    // 3,2. A table number alone clears the order.
    m.tagOrder.assign(n.begin() + 1, n.end());
  } else if (word == "taglang") {
    if (n.size() != 2) return false;
    m.tagTable = n[0], m.tagLanguage = n[1];
  } else if (word == "settag") {
    if (args.size() < 3 || n.size() < 2 || n[1] < 1 || n[1] > 11) return false;
    std::string text;
    // Puts back the commas that splitting took out: "$settag,1,3,Bread, white" stores "Bread,
    // white" in tags[2] of table 1 and marks it present.
    for (size_t i = 2; i < args.size(); ++i) text += (i > 2 ? "," : "") + args[i];
    if (!take(text, 20, text)) return false;
    m.tagTables[n[0]].tags[n[1] - 1] = {1, text};
  } else {
    return false;
  }
  return true;
}
