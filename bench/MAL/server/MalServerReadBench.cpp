// Five clients reading a full standard collection from the device server at once, beside the
// time to push the same bytes to five readers over plain loopback sockets.
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "InProcessServer.h"
#include "MalFixtures.h"
#include "fileio.h"
#include "malDeviceTable.h"

namespace {

using vantrel_test::CollectionSpec;

constexpr int kClients = 5;
constexpr uint16_t kFileRef = 0xC000;

CollectionSpec fullCollection() {
  CollectionSpec shape;
  shape.results = kStandardResults;
  shape.events = kStandardEvents;
  shape.tags = kStandardTags;
  shape.reminders = kStandardReminders;
  shape.tagTables = kStandardTagTables;
  return shape;
}

// The bytes one full read puts on the wire: a frame per record and the completion frame.
size_t readStreamBytes() {
  MeterCollection* c = vantrel_test::makeCollection(fullCollection());
  std::vector<uint8_t> records = vantrel_test::collectionFileBytes(c);
  size_t recordCount = 2 + 3 * 1024 + kStandardTags + kStandardReminders;
  freeMeterCollection(c);
  return records.size() + recordCount * (kMalFrameHeadSize + 2) + kMalFrameHeadSize + 4;
}

// Reads exactly `count` bytes from a socket.
void drain(int socket, size_t count) {
  std::vector<uint8_t> buffer(256 * 1024);
  while (count > 0) {
    ssize_t n = recv(socket, buffer.data(), std::min(buffer.size(), count), 0);
    if (n <= 0) return;
    count -= static_cast<size_t>(n);
  }
}

void BM_DevhubdFiveClientsReadFullCollection(benchmark::State& state) {
  eprintfDebugLevel = 2;  // the log is not what is measured
  std::string folder = std::filesystem::temp_directory_path() / ("malserver-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::string file = folder + "/full.mal";
  vantrel_test::writeMalFile(file, fullCollection());
  size_t streamBytes = readStreamBytes();
  {
    vantrel_test::InProcessServer server;
    server.run([&] { loadMalFile(file.c_str()); });
    std::vector<int> sockets;
    for (int i = 0; i < kClients; ++i) {
      int s = socket(AF_INET, SOCK_STREAM, 0);
      struct sockaddr_in address {};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<uint16_t>(server.port()));
      connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
      std::vector<uint8_t> login = malBuildFrame(kServerCmmdLogin, vantrel_test::testLoginKeys().readOnly.bytes, kMalKeyLength);
      send(s, login.data(), login.size(), 0);
      // The attach frame (serverRef + serial) and the login answer.
      drain(s, kMalFrameHeadSize + 2 + 10 + kMalFrameHeadSize + kMalLoginRspSize);
      sockets.push_back(s);
    }
    std::vector<uint8_t> read = malBuildFrameU16(kServerCmmdReadMeterData, kFileRef, nullptr, 0);
    for (auto _ : state) {
      std::vector<std::thread> readers;
      for (int s : sockets) {
        readers.emplace_back([s, &read, streamBytes] {
          send(s, read.data(), read.size(), 0);
          drain(s, streamBytes);
        });
      }
      for (auto& reader : readers) reader.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kClients * streamBytes));
    for (int s : sockets) close(s);
  }
  std::filesystem::remove_all(folder);
}

void BM_PlainLoopbackSameBytes(benchmark::State& state) {
  size_t streamBytes = readStreamBytes();
  std::vector<uint8_t> bytes(streamBytes, 0x5A);
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  listen(listener, kClients);
  std::vector<int> readers, writers;
  for (int i = 0; i < kClients; ++i) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    readers.push_back(s);
    writers.push_back(accept(listener, nullptr, nullptr));
  }
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
      int out = writers[static_cast<size_t>(i)];
      int in = readers[static_cast<size_t>(i)];
      threads.emplace_back([out, &bytes] { send(out, bytes.data(), bytes.size(), MSG_NOSIGNAL); });
      threads.emplace_back([in, streamBytes] { drain(in, streamBytes); });
    }
    for (auto& thread : threads) thread.join();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kClients * streamBytes));
  for (int s : readers) close(s);
  for (int s : writers) close(s);
  close(listener);
}

}  // namespace

BENCHMARK(BM_DevhubdFiveClientsReadFullCollection)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainLoopbackSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
