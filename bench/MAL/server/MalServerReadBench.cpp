// 5 and 20 clients reading a full standard collection at once from a devhubd of their own (the
// real program, logging at its default level to its log file), beside pushing the same bytes to
// as many readers over plain loopback sockets. Both sides keep their threads and buffers from
// one iteration to the next, so each times only the moving of the bytes. Detached (-x), devhubd
// logs to the system log: timed with a stand-in log daemon reading its socket, and with no log
// socket at all.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchRatios.h"
#include "DevhubdServer.h"
#include "LogSocket.h"
#include "MalFixtures.h"
#include "RoundThreads.h"
#include "malProtocol.h"

namespace {

using vantrel_test::DevhubdServer;

constexpr uint16_t kFileRef = 0xC000;  // the meter of a MAL file served with -f
constexpr size_t kReceiveBuffer = 256 * 1024;

int connectTo(int port) {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(s);
    return -1;
  }
  return s;
}

bool sendAll(int s, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(s, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// One client of the server: its socket and receive buffer, and a frame walker that finds the
// end of the frame it waits for without copying any frame.
class Reader {
 public:
  explicit Reader(int socket) : socket_(socket), buffer_(kReceiveBuffer) {}
  ~Reader() { close(socket_); }
  int socket() const { return socket_; }

  // Receives frames until one of `command` has come whole; the bytes received, or 0 on failure.
  size_t receiveUntil(uint16_t command) {
    size_t total = 0;
    for (;;) {
      ssize_t n = recv(socket_, buffer_.data(), buffer_.size(), 0);
      if (n <= 0) return 0;
      total += static_cast<size_t>(n);
      if (walk(buffer_.data(), static_cast<size_t>(n), command)) return total;
    }
  }

 private:
  // Follows frame heads across the received pieces; true when a frame of `command` ended here.
  bool walk(const uint8_t* at, size_t count, uint16_t command) {
    bool ended = false;
    while (count > 0) {
      if (remaining_ == 0) {
        const size_t take = std::min(count, kMalFrameHeadSize - headFill_);
        std::copy(at, at + take, head_ + headFill_);
        headFill_ += take;
        at += take;
        count -= take;
        if (headFill_ < kMalFrameHeadSize) break;
        headFill_ = 0;
        current_ = malGetU16(head_ + kMalLengthFieldSize);
        remaining_ = malGetU32(head_) - 2;
        if (remaining_ == 0) {
          ended = ended || current_ == command;
        }
        continue;
      }
      const size_t take = std::min<size_t>(count, remaining_);
      at += take;
      count -= take;
      remaining_ -= take;
      if (remaining_ == 0) ended = ended || current_ == command;
    }
    return ended;
  }

  int socket_;
  std::vector<uint8_t> buffer_;
  uint8_t head_[kMalFrameHeadSize] = {};
  size_t headFill_ = 0;
  uint64_t remaining_ = 0;
  uint16_t current_ = 0;
};

// Where devhubd's system log goes.
enum class Logging { kStandardOutput, kSystemLog, kNoLogSocket };

// A log daemon's socket below a server's root, read (and dropped) by a thread of its own.
class StandInLogDaemon {
 public:
  explicit StandInLogDaemon(const std::string& root)
      : path_(root + "/dev/log"), socket_(vantrel_test::bindLogSocket(root)) {
    if (socket_ < 0) return;
    reader_ = std::thread([this] {
      std::vector<char> datagram(64 * 1024 + 256);
      // Every line of the server has a head: an empty datagram is the end.
      while (recv(socket_, datagram.data(), datagram.size(), 0) > 0) {
      }
    });
  }
  ~StandInLogDaemon() {
    if (reader_.joinable()) {
      struct sockaddr_un address {};
      address.sun_family = AF_UNIX;
      path_.copy(address.sun_path, sizeof address.sun_path - 1);
      int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sendto(s, "", 0, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
      close(s);
      reader_.join();
    }
    if (socket_ >= 0) close(socket_);
  }
  bool listening() const { return reader_.joinable(); }

 private:
  const std::string path_;
  const int socket_;
  std::thread reader_;
};

// A devhubd serving one full collection from a MAL file, with `clients` logged-in readers.
class ServedCollection {
 public:
  explicit ServedCollection(int clients, Logging logging = Logging::kStandardOutput) {
    const std::string file = server_.root() + "/full.mal";
    std::vector<std::string> arguments = {"-f", file, "-p", std::to_string(DevhubdServer::freePort())};
    if (logging != Logging::kStandardOutput) arguments.push_back("-x");
    if (logging == Logging::kSystemLog) {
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
    const std::vector<uint8_t> login =
        malBuildFrame(kServerCmmdLogin, server_.keys().readOnly.bytes, kMalKeyLength);
    for (int k = 0; k < clients; ++k) {
      int s = connectTo(server_.port());
      if (s < 0 || !sendAll(s, login)) {
        error_ = "a client could not connect";
        return;
      }
      readers_.push_back(std::make_unique<Reader>(s));
      if (readers_.back()->receiveUntil(kClientCmmdLoginRsp) == 0) {
        error_ = "a client was not logged in";
        return;
      }
    }
    // Two reads each: the second one's bytes are one read's stream, whatever came before it.
    for (int round = 0; round < 2; ++round) {
      for (auto& reader : readers_) streamBytes_ = readOnce(*reader);
    }
    if (streamBytes_ == 0) error_ = "a read did not complete";
  }

  const std::string& error() const { return error_; }
  size_t streamBytes() const { return streamBytes_; }
  int clients() const { return static_cast<int>(readers_.size()); }

  size_t readOnce(Reader& reader) {
    static const std::vector<uint8_t> request = malBuildFrameU16(kServerCmmdReadMeterData, kFileRef, nullptr, 0);
    if (!sendAll(reader.socket(), request)) return 0;
    return reader.receiveUntil(kClientCmmdReadComplete);
  }
  Reader& reader(int k) { return *readers_[static_cast<size_t>(k)]; }

 private:
  DevhubdServer server_;
  std::unique_ptr<StandInLogDaemon> logDaemon_;
  std::vector<std::unique_ptr<Reader>> readers_;
  size_t streamBytes_ = 0;
  std::string error_;
};

// The bytes of one full read, measured once from a devhubd of its own.
size_t oneReadBytes() {
  static const size_t bytes = [] {
    ServedCollection served(1);
    return served.streamBytes();
  }();
  return bytes;
}

void clientsReadFullCollection(benchmark::State& state, Logging logging) {
  const int clients = static_cast<int>(state.range(0));
  ServedCollection served(clients, logging);
  if (!served.error().empty()) {
    state.SkipWithError(served.error().c_str());
    return;
  }
  bool failed = false;
  RoundThreads threads(clients, [&](int k) {
    if (served.readOnce(served.reader(k)) != served.streamBytes()) failed = true;
  });
  for (auto _ : state) {
    threads.runRound();
  }
  if (failed) state.SkipWithError("a read brought other bytes than the first ones");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * clients * static_cast<int64_t>(served.streamBytes()));
}

void BM_DevhubdClientsReadFullCollection(benchmark::State& state) {
  clientsReadFullCollection(state, Logging::kStandardOutput);
}

void BM_DetachedDevhubdClientsReadFullCollection(benchmark::State& state) {
  clientsReadFullCollection(state, Logging::kSystemLog);
}

void BM_DetachedDevhubdWithoutLogSocket(benchmark::State& state) {
  clientsReadFullCollection(state, Logging::kNoLogSocket);
}

// Baseline: a writer and a reader thread per client, started once, moving the same bytes over
// loopback sockets in every iteration.
void BM_PlainLoopbackSameBytes(benchmark::State& state) {
  const int clients = static_cast<int>(state.range(0));
  const size_t streamBytes = oneReadBytes();
  const std::vector<uint8_t> bytes(streamBytes, 0x5A);
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || listen(listener, clients) != 0) {
    close(listener);
    state.SkipWithError("no loopback listener");
    return;
  }
  std::vector<int> readers, writers;
  for (int k = 0; k < clients; ++k) {
    readers.push_back(connectTo(ntohs(address.sin_port)));
    writers.push_back(accept(listener, nullptr, nullptr));
  }
  std::vector<std::vector<uint8_t>> buffers(static_cast<size_t>(clients), std::vector<uint8_t>(kReceiveBuffer));
  RoundThreads threads(2 * clients, [&](int k) {
    const size_t client = static_cast<size_t>(k / 2);
    if (k % 2 == 0) {
      sendAll(writers[client], bytes);
      return;
    }
    std::vector<uint8_t>& buffer = buffers[client];
    for (size_t left = streamBytes; left > 0;) {
      ssize_t n = recv(readers[client], buffer.data(), std::min(buffer.size(), left), 0);
      if (n <= 0) return;
      left -= static_cast<size_t>(n);
    }
  });
  for (auto _ : state) {
    threads.runRound();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * clients * static_cast<int64_t>(streamBytes));
  for (int s : readers) close(s);
  for (int s : writers) close(s);
  close(listener);
}

BENCHMARK(BM_DevhubdClientsReadFullCollection)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DetachedDevhubdClientsReadFullCollection)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DetachedDevhubdWithoutLogSocket)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainLoopbackSameBytes)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

const bool kRatios = [] {
  using benchratios::Clock;
  benchratios::addRatio("devhubd / plain loopback, 5 clients", "BM_DevhubdClientsReadFullCollection/5/real_time",
                        "BM_PlainLoopbackSameBytes/5/real_time", 5, Clock::Real);
  benchratios::addRatio("devhubd -x (system log) / plain loopback, 5 clients",
                        "BM_DetachedDevhubdClientsReadFullCollection/5/real_time", "BM_PlainLoopbackSameBytes/5/real_time",
                        5, Clock::Real);
  benchratios::addRatio("devhubd -x (no log socket) / plain loopback, 5 clients",
                        "BM_DetachedDevhubdWithoutLogSocket/5/real_time", "BM_PlainLoopbackSameBytes/5/real_time", 5,
                        Clock::Real);
  benchratios::addRatio("devhubd / plain loopback, 20 clients", "BM_DevhubdClientsReadFullCollection/20/real_time",
                        "BM_PlainLoopbackSameBytes/20/real_time", 6, Clock::Real);
  return true;
}();

}  // namespace

BENCHRATIOS_MAIN()
