#pragma once
// A program's log read back for the lines it sums (MalRepeatedLog): the summaries and ends of a
// kind of line ("recv failure: 12 more in 20.0 s, 53 in all since 2026-12-17 10:00:00; errno
// 104; over: the device server answers"), each with its counts and figures, and the lines of a
// kind that were written in full.
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vantrel_test {

// The start of a run as its summaries give it ("since 2026-12-17 10:00:00"), the time in group 1.
inline const std::regex& runStart() {
  static const std::regex start("since ([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2})");
  return start;
}

// `log` with every run's start written "since T", for texts a test knows whole.
inline std::string withoutRunStarts(const std::string& log) { return std::regex_replace(log, runStart(), "since T"); }

struct Summary {
  long more = 0;   // lines it counts (0: an end that counted none)
  long total = 0;  // lines of the run so far
  std::string since;
  std::map<std::string, std::pair<long long, long long>> figures;  // label: low, high
  std::string over;  // why the run ended, or empty
};

// The summaries and ends of the kind `name` in `log`, in order.
inline std::vector<Summary> summariesOf(const std::string& log, const std::string& name) {
  static const std::regex shape(
      "(?:([0-9]+) more in [0-9]+\\.[0-9] s, )?([0-9]+) in all since ([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8})"
      "(?:; ((?!over: )[^;]*))?(?:; over: (.*))?");
  std::vector<Summary> found;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::smatch parts;
    if (line.rfind(name + ": ", 0) != 0) continue;
    const std::string rest = line.substr(name.size() + 2);
    if (!std::regex_match(rest, parts, shape)) continue;
    Summary summary;
    summary.more = parts[1].matched ? std::stol(parts[1].str()) : 0;
    summary.total = std::stol(parts[2].str());
    summary.since = parts[3].str();
    std::istringstream figures(parts[4].str());
    for (std::string figure; std::getline(figures, figure, ',');) {
      const size_t space = figure.rfind(' ');
      if (space == std::string::npos) continue;
      const std::string label = figure.substr(figure.find_first_not_of(' '), space - figure.find_first_not_of(' '));
      const std::string range = figure.substr(space + 1);
      const size_t dash = range.find('-', 1);
      const long long low = std::stoll(range.substr(0, dash));
      summary.figures[label] = {low, dash == std::string::npos ? low : std::stoll(range.substr(dash + 1))};
    }
    summary.over = parts[5].str();
    found.push_back(summary);
  }
  return found;
}

// How an attempt of a person whom the device server on `port` turns away fails, as her program
// logs it: the server's reset met as she sends or reads, or before she could ask the kernel who
// listens. Each kind: its name, and the pattern of its line as it is written in full.
inline std::vector<std::pair<std::string, std::string>> turnedAwayKinds(int port) {
  const std::string number = std::to_string(port);
  return {{"recv failure", "recv failure \\(errno [0-9]+\\)"},
          {"send failure", "send returned .*"},
          {"MALClient: port " + number + ": the kernel cannot tell who holds it",
           "MALClient: the kernel cannot tell who holds port " + number + ": nothing is sent to it"}};
}

// The lines of `log` that `shape` matches whole (the lines of a kind written in full).
inline std::vector<std::string> linesLike(const std::string& log, const std::regex& shape) {
  std::vector<std::string> found;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_match(line, shape)) found.push_back(line);
  }
  return found;
}

}  // namespace vantrel_test
