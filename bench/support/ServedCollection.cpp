/*
 * Starts a devhubd that serves a full collection from a file, logs in a set of clients and times
 * them reading it together. The constructor does all the setup and leaves the first failure in
 * error_, which timeReads() checks before it runs. The stream size learnt during setup is then the
 * measure for every timed read.
 */
#include "ServedCollection.h"

#include "MalFixtures.h"
#include "RoundThreads.h"
#include "malProtocol.h"

namespace {
constexpr uint16_t kFileRef = 0xC000;  // the meter of a MAL file served with -f
}  // namespace

ServedCollection::ServedCollection(int clients, ServerLogging logging, const std::vector<std::string>& extra) {
  using vantrel_test::DevhubdServer;
  const std::string file = server_.root() + "/full.mal";
  std::vector<std::string> arguments = {"-f", file, "-p", std::to_string(DevhubdServer::freePort())};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  if (logging != ServerLogging::kStandardOutput) arguments.push_back("-x");
  if (logging == ServerLogging::kSystemLog) {
    logDaemon_ = std::make_unique<StandInLogDaemon>(server_.root());
    if (!logDaemon_->listening()) {
      error_ = "no stand-in log socket";
      return;
    }
  }
  if (!vantrel_test::writeMalFile(file, vantrel_test::fullCollectionSpec()) || !server_.start(arguments)) {
    error_ = "devhubd did not start: " + server_.log();
    return;
  }
  const std::vector<uint8_t> login = malBuildFrame(kServerCmmdLogin, server_.keys().readOnly.bytes, kMalKeyLength);
  for (int k = 0; k < clients; ++k) {
    int s = benchmal::connectTo(server_.port());
    if (s < 0 || !benchmal::sendAll(s, login)) {
      error_ = "a client could not connect";
      return;
    }
    readers_.push_back(std::make_unique<benchmal::MalStream>(s));
    if (readers_.back()->receiveUntil(kClientCmmdLoginRsp) == 0) {
      error_ = "a client was not logged in";
      return;
    }
  }
  // Two reads each: the second one's bytes are one read's stream, whatever came before it.
  for (int round = 0; round < 2; ++round) {
    // The value that remains is the last client's second read; timeReads() compares all clients
    // with it.
    for (auto& reader : readers_) streamBytes_ = readOnce(*reader);
  }
  if (streamBytes_ == 0) error_ = "a read did not complete";
}

size_t ServedCollection::readOnce(benchmal::MalStream& reader) {
  // Built once and shared, since every read by every client sends the same frame.
  static const std::vector<uint8_t> request = malBuildFrameU16(kServerCmmdReadMeterData, kFileRef, nullptr, 0);
  if (!benchmal::sendAll(reader.socket(), request)) return 0;
  return reader.receiveUntil(kClientCmmdReadComplete);
}

double ServedCollection::timeReads(benchmark::State& state) {
  if (!error_.empty()) {
    state.SkipWithError(error_.c_str());
    return 0;
  }
  bool failed = false;
  RoundThreads threads(clients(), [&](int k) {
    // A failed send returns 0, which differs from the expected size and so marks the run as failed
    // too.
    if (readOnce(reader(k)) != streamBytes_) failed = true;
  });
  for (auto _ : state) {
    threads.runRound();
  }
  if (failed) state.SkipWithError("a read brought other bytes than the first ones");
  // Each iteration is one read per client: 100 iterations with 8 clients make 800 reads.
  const double reads = static_cast<double>(state.iterations()) * clients();
  state.SetBytesProcessed(static_cast<int64_t>(reads) * static_cast<int64_t>(streamBytes_));
  return reads;
}

size_t ServedCollection::oneReadBytes() {
  // The first call starts a one-client server and shuts it down again; later calls return the
  // stored size, so callers should make the first one outside timed code.
  static const size_t bytes = [] {
    ServedCollection served(1);
    return served.streamBytes();
  }();
  return bytes;
}
