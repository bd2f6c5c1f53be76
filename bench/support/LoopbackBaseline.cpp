/*
 * Measures what loopback TCP alone costs for the bytes of one served read. The connections and
 * threads are made before the timed loop, so an iteration holds only the transfer. Each client has
 * one writing and one reading thread, and a round ends when both are done.
 */
#include "LoopbackBaseline.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "BenchMalStream.h"
#include "LoopbackAddress.h"
#include "RoundThreads.h"
#include "ServedCollection.h"

namespace {
constexpr size_t kReceiveBuffer = 256 * 1024;
}  // namespace

void plainLoopbackSameBytes(benchmark::State& state) {
  const int clients = static_cast<int>(state.range(0));
  // The first call starts a server to learn the size, so it must stay ahead of the timed loop.
  const size_t streamBytes = ServedCollection::oneReadBytes();
  const std::vector<uint8_t> bytes(streamBytes, 0x5A);
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = vantrel_test::loopbackAddress(0);
  socklen_t length = sizeof address;
  // Binding to port 0 lets the system choose; getsockname writes the chosen port back for the
  // connects below.
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || listen(listener, clients) != 0) {
    close(listener);
    state.SkipWithError("no loopback listener");
    return;
  }
  std::vector<int> readers, writers;
  for (int k = 0; k < clients; ++k) {
    readers.push_back(benchmal::connectTo(ntohs(address.sin_port)));
    writers.push_back(accept(listener, nullptr, nullptr));
  }
  std::vector<std::vector<uint8_t>> buffers(static_cast<size_t>(clients), std::vector<uint8_t>(kReceiveBuffer));
  RoundThreads threads(2 * clients, [&](int k) {
    // Threads 4 and 5 both serve client 2: the even one writes, the odd one reads.
    const size_t client = static_cast<size_t>(k / 2);
    if (k % 2 == 0) {
      benchmal::sendAll(writers[client], bytes);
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
  // No round is running now, so the waiting threads no longer touch these sockets.
  for (int s : readers) close(s);
  for (int s : writers) close(s);
  close(listener);
}
