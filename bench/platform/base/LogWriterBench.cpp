// The log's writer sending the debug detail of one full meter read (thousands of short lines
// logged together) to a live system-log reader that takes messages as fast as it can, beside
// the same lines sent one message each, as a program that writes a message per line would.
// Lines that wait together go several to a message, so the reader has far fewer messages to
// take: the ratio shows what that gains.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "BenchRatios.h"
#include "LogQueue.h"
#include "StandInLogDaemon.h"
#include "SystemLogWriter.h"
#include "TempRoot.h"

namespace {

// A full read's frame lines: one per record sent, as the device server's debug level writes them.
constexpr int kLines = 3000;
const std::string kReadLines = [] {
  std::string lines;
  char line[96];
  for (int k = 0; k < kLines; ++k) {
    int n = snprintf(line, sizeof line, "%d: sendCmmdU16PayloadToClient cmmd %x  len %d\n", 1, 0x20, 20 + k % 40);
    lines.append(line, static_cast<size_t>(n));
  }
  return lines;
}();

// One reader, its socket and the log writer's queue for the whole run (the queue's writer thread
// lives as long as the program).
struct LiveReader {
  vantrel::testing::TempRoot root;
  StandInLogDaemon daemon{root.path()};
  SystemLogWriter* writer = new SystemLogWriter(root.path() + "/dev/log", "bench", LOG_USER);
  LogQueue* queue = new LogQueue(STDOUT_FILENO, 16 * 1024 * 1024);
  LiveReader() { queue->setSystemLog(writer); }

  // Waits until the reader has taken `lines` lines since `before`; false when they did not come.
  bool awaitLines(size_t before, size_t lines) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (daemon.lines() < before + lines) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::yield();
    }
    return true;
  }
};

// Its folder is removed at exit; the writer and its queue are left to the program's end.
LiveReader& liveReader() {
  static LiveReader reader;
  return reader;
}

void BM_LogWriterToLiveReader(benchmark::State& state) {
  LiveReader& reader = liveReader();
  if (!reader.daemon.listening() || !reader.writer->available()) {
    state.SkipWithError("no stand-in log socket");
    return;
  }
  size_t messages = reader.daemon.messages();
  for (auto _ : state) {
    const size_t before = reader.daemon.lines();
    // As the debug level logs a read's frames: all its lines at once.
    reader.queue->add(0, LOG_NOTICE, LogSink::kSystemLog, kReadLines.data(), kReadLines.size());
    if (!reader.awaitLines(before, kLines)) state.SkipWithError("the reader did not get every line");
  }
  state.counters["msgs/read"] =
      static_cast<double>(reader.daemon.messages() - messages) / static_cast<double>(state.iterations());
}

void BM_OneMessagePerLineToLiveReader(benchmark::State& state) {
  LiveReader& reader = liveReader();
  struct sockaddr_un address {};
  address.sun_family = AF_UNIX;
  const std::string path = reader.root.path() + "/dev/log";
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  const int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (!reader.daemon.listening() || connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    state.SkipWithError("no stand-in log socket");
    close(s);
    return;
  }
  const std::string head = SystemLogWriter::head(LOG_NOTICE, LOG_USER, time(nullptr), "bench", getpid());
  std::string message;
  for (auto _ : state) {
    const size_t before = reader.daemon.lines();
    for (size_t at = 0; at < kReadLines.size();) {
      const size_t end = kReadLines.find('\n', at) + 1;
      message.assign(head).append(kReadLines, at, end - at);
      if (send(s, message.data(), message.size(), MSG_NOSIGNAL) < 0) state.SkipWithError("send failed");
      at = end;
    }
    if (!reader.awaitLines(before, kLines)) state.SkipWithError("the reader did not get every line");
  }
  close(s);
}

BENCHMARK(BM_LogWriterToLiveReader)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_OneMessagePerLineToLiveReader)->Unit(benchmark::kMicrosecond)->UseRealTime();

const bool kRatios = [] {
  benchratios::addRatio("a full read's debug lines to a live log reader: the log's writer / one message a line",
                        "BM_LogWriterToLiveReader/real_time", "BM_OneMessagePerLineToLiveReader/real_time", 0,
                        benchratios::Clock::Real);
  return true;
}();

}  // namespace

BENCHRATIOS_MAIN()
