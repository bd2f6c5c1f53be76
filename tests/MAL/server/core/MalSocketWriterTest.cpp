// The sending end of a client connection: gathered writes over a real loopback socket whose
// buffers are kept small, so the socket takes each write only in part.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <thread>
#include <vector>

#include "LoopbackAddress.h"
#include "MalSocketWriter.h"

namespace vantrel_test {
namespace {

constexpr int kSmallBuffer = 4096;

// A connected loopback TCP pair; the sending end is non-blocking, both ends have small buffers.
struct SocketPair {
  SocketPair() {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = vantrel_test::loopbackAddress(0);
    socklen_t length = sizeof address;
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    listen(listener, 1);
    reader = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    setsockopt(reader, SOL_SOCKET, SO_RCVBUF, &kSmallBuffer, sizeof kSmallBuffer);
    EXPECT_EQ(connect(reader, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    sender = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    setsockopt(sender, SOL_SOCKET, SO_SNDBUF, &kSmallBuffer, sizeof kSmallBuffer);
    close(listener);
  }
  ~SocketPair() {
    if (reader >= 0) close(reader);
    close(sender);
  }
  int sender = -1;
  int reader = -1;
};

// Buffers of many sizes (empty ones, single bytes, ones far larger than the socket's buffer),
// each byte telling its buffer and place.
std::vector<std::vector<uint8_t>> patternedPieces() {
  const size_t sizes[] = {1, 0, 7, 300 * 1024, 0, 0, 12, 4095, 4096, 4097, 64 * 1024, 1, 900 * 1024, 3};
  std::vector<std::vector<uint8_t>> pieces;
  for (size_t size : sizes) {
    std::vector<uint8_t> piece(size);
    for (size_t i = 0; i < size; ++i) piece[i] = static_cast<uint8_t>(pieces.size() * 31 + i * 7 + i / 251);
    pieces.push_back(std::move(piece));
  }
  // Many small ones: more than one call can carry.
  for (int i = 0; i < 3000; ++i) pieces.push_back(std::vector<uint8_t>(1 + i % 13, static_cast<uint8_t>(i)));
  return pieces;
}

TEST(MalSocketWriterTest, ASlowReaderGetsEveryByteInOrderThroughPartialWrites) {
  SocketPair pair;
  const std::vector<std::vector<uint8_t>> pieces = patternedPieces();
  std::vector<uint8_t> expected;
  for (const auto& piece : pieces) expected.insert(expected.end(), piece.begin(), piece.end());

  std::vector<uint8_t> received;
  std::thread reader([&] {
    // Reads in small, uneven bites, so the sender keeps finding its socket full.
    uint8_t bite[701];
    for (size_t n = 1; received.size() < expected.size(); n = (n + 97) % sizeof bite + 1) {
      ssize_t got = recv(pair.reader, bite, n, 0);
      if (got <= 0) return;
      received.insert(received.end(), bite, bite + got);
    }
  });
  MalSocketWriter writer(pair.sender);
  MalSocketWriter::Result result = writer.write(pieces, 30000);
  reader.join();
  EXPECT_EQ(result, MalSocketWriter::Result::kSent);
  ASSERT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected) << "bytes lost, doubled or out of order";
}

TEST(MalSocketWriterTest, AReaderThatStopsReadingTimesOutAndAClosedOneFails) {
  {
    SocketPair pair;
    MalSocketWriter writer(pair.sender);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(writer.write({std::vector<uint8_t>(8 * 1024 * 1024, 1)}, 200), MalSocketWriter::Result::kTimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200)) << "waited for room first";
    EXPECT_GT(writer.failure().pieceLeft, 0u);
    EXPECT_EQ(writer.failure().pieceLength, 8u * 1024 * 1024);
  }
  {
    SocketPair pair;
    close(pair.reader);
    pair.reader = -1;
    MalSocketWriter writer(pair.sender);
    // The first bytes may still be taken; the peer's reset then fails the write (no signal).
    EXPECT_EQ(writer.write({std::vector<uint8_t>(2 * 1024 * 1024, 1)}, 30000), MalSocketWriter::Result::kFailed);
    EXPECT_TRUE(writer.failure().error == EPIPE || writer.failure().error == ECONNRESET) << writer.failure().error;
  }
}

}  // namespace
}  // namespace vantrel_test
