/*
 * Reads the context-switch counts the kernel keeps for each thread under /proc/<pid>/task, once at
 * either end of a window, and turns the differences into rates. start() and stop() each store a
 * map of counts by thread id together with a clock reading. counted() subtracts the two maps, and
 * perSecond() and report() divide what it gives by the window's length. Both need start() and then
 * stop() to have run, since they work only from those stored samples.
 */
#include "ThreadWakeups.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <vector>

namespace {
long long nowNs() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The value of "<key>:" in a /proc status file, or 0.
long long statusValue(const std::string& status, const std::string& key) {
  // The newline in front keeps "voluntary_ctxt_switches" from matching inside
  // "nonvoluntary_ctxt_switches". That key has 23 characters, so the number is read from at + 25,
  // past the newline and the colon; atoll skips the blanks before the digits.
  const size_t at = status.find("\n" + key + ":");
  return at == std::string::npos ? 0 : std::atoll(status.c_str() + at + key.size() + 2);
}

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

ThreadWakeups::ThreadWakeups(pid_t pid, std::string label) : pid_(pid), label_(std::move(label)) {}

std::map<pid_t, ThreadWakeups::Thread> ThreadWakeups::sample() const {
  std::map<pid_t, Thread> threads;
  const std::string folder = "/proc/" + std::to_string(pid_) + "/task";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return threads;
  while (struct dirent* entry = readdir(dir)) {
    // Thread folders are named by their number; this passes over "." and "..".
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const std::string status = readAll(folder + "/" + entry->d_name + "/status");
    if (status.empty()) continue;  // ended meanwhile
    Thread thread;
    std::string name = readAll(folder + "/" + entry->d_name + "/comm");
    thread.name = name.substr(0, name.find('\n'));
    thread.wakeups = statusValue(status, "voluntary_ctxt_switches");
    thread.preemptions = statusValue(status, "nonvoluntary_ctxt_switches");
    threads[static_cast<pid_t>(std::atoi(entry->d_name))] = thread;
  }
  closedir(dir);
  return threads;
}

void ThreadWakeups::start() {
  // stop() keeps this same order, counts first and then the clock, so the time one sample takes
  // falls out of the window's length about equally at both ends.
  before_ = sample();
  startNs_ = nowNs();
}

void ThreadWakeups::stop() {
  after_ = sample();
  stopNs_ = nowNs();
}

double ThreadWakeups::seconds() const { return static_cast<double>(stopNs_ - startNs_) / 1e9; }

std::map<pid_t, ThreadWakeups::Counted> ThreadWakeups::counted() const {
  std::map<pid_t, Counted> out;
  for (const auto& [tid, thread] : after_) {
    auto earlier = before_.find(tid);
    // A thread first seen at the end starts from zeros. One that stood at 120 wakeups before and
    // 150 after counts 30.
    const Thread start = earlier != before_.end() ? earlier->second : Thread{};
    out[tid] = Counted{thread.name, thread.wakeups - start.wakeups, thread.preemptions - start.preemptions};
  }
  return out;
}

double ThreadWakeups::perSecond() const {
  long long total = 0;
  for (const auto& [tid, thread] : counted()) total += thread.wakeups;
  return seconds() > 0 ? static_cast<double>(total) / seconds() : 0;
}

std::string ThreadWakeups::report() const {
  std::vector<std::pair<Counted, pid_t>> switched;
  long long preemptions = 0;
  for (const auto& [tid, thread] : counted()) {
    preemptions += thread.preemptions;
    // A thread that was not switched at all gets no line of its own.
    if (thread.wakeups + thread.preemptions > 0) switched.emplace_back(thread, tid);
  }
  std::sort(switched.begin(), switched.end(), [](const auto& a, const auto& b) { return a.first.wakeups > b.first.wakeups; });
  char line[256];
  std::snprintf(line, sizeof line, "%s: %.2f wakeups/s (%.2f preemptions/s) over %.1f s", label_.c_str(), perSecond(),
                static_cast<double>(preemptions) / seconds(), seconds());
  std::string out = line;
  for (const auto& [thread, tid] : switched) {
    std::snprintf(line, sizeof line, "\n    %-24s %.2f wakeups/s, %.2f preemptions/s",
                  (thread.name + " (" + std::to_string(tid) + ")").c_str(), static_cast<double>(thread.wakeups) / seconds(),
                  static_cast<double>(thread.preemptions) / seconds());
    out += line;
  }
  return out;
}
