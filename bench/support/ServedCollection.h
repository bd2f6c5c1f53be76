#pragma once
// A devhubd of its own (the real program) serving one full standard collection from a MAL file,
// with `clients` logged-in readers that have each read it twice: the bytes of one read are
// known, the server's buffers are warm. Where its log goes: standard output (its log file), the
// system log with a stand-in log daemon reading it, or -x without any log socket.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BenchMalStream.h"
#include "DevhubdServer.h"
#include "StandInLogDaemon.h"

enum class ServerLogging { kStandardOutput, kSystemLog, kNoLogSocket };

class ServedCollection {
 public:
  // `arguments`: more options for devhubd (such as its debug level).
  ServedCollection(int clients, ServerLogging logging = ServerLogging::kStandardOutput,
                   const std::vector<std::string>& arguments = {});

  const std::string& error() const { return error_; }
  size_t streamBytes() const { return streamBytes_; }
  int clients() const { return static_cast<int>(readers_.size()); }
  benchmal::MalStream& reader(int k) { return *readers_[static_cast<size_t>(k)]; }
  // The stand-in log daemon, with -x and a log socket.
  const StandInLogDaemon* logDaemon() const { return logDaemon_.get(); }

  // One full read by `reader`: the bytes that came, or 0 when it failed.
  size_t readOnce(benchmal::MalStream& reader);
  // Times rounds of one full read by every client at once (threads started once); the reads
  // made. The benchmark is skipped when the server did not come up or a read went wrong.
  double timeReads(benchmark::State& state);

  // The bytes of one full read, measured once from a devhubd of its own.
  static size_t oneReadBytes();

 private:
  vantrel_test::DevhubdServer server_;
  std::unique_ptr<StandInLogDaemon> logDaemon_;
  std::vector<std::unique_ptr<benchmal::MalStream>> readers_;
  size_t streamBytes_ = 0;
  std::string error_;
};
