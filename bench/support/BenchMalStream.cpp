/*
 * Connects to a loopback server, sends whole requests and counts the bytes received until a wanted
 * frame ends. Each piece from recv goes through walk, which keeps its place in the head or payload
 * in members, so a frame may be split anywhere. The stream owns its socket and closes it.
 */
#include "BenchMalStream.h"

#include "LoopbackAddress.h"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace benchmal {

namespace {
constexpr size_t kReceiveBuffer = 256 * 1024;
}  // namespace

int connectTo(int port) {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = vantrel_test::loopbackAddress(static_cast<uint16_t>(port));
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(s);
    return -1;
  }
  return s;
}

bool sendAll(int s, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // A send may take only part of the bytes; MSG_NOSIGNAL makes a closed peer return false here
    // instead of raising SIGPIPE.
    ssize_t n = send(s, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

MalStream::MalStream(int socket) : socket_(socket), buffer_(kReceiveBuffer) {}

MalStream::~MalStream() { close(socket_); }

size_t MalStream::receiveUntil(uint16_t command) {
  size_t total = 0;
  for (;;) {
    ssize_t n = recv(socket_, buffer_.data(), buffer_.size(), 0);
    if (n <= 0) return 0;
    total += static_cast<size_t>(n);
    // Whole pieces are counted, including bytes that came after the wanted frame.
    if (walk(buffer_.data(), static_cast<size_t>(n), command)) return total;
  }
}

bool MalStream::walk(const uint8_t* at, size_t count, uint16_t command) {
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
      // The length includes the command's two bytes: a length of 10 leaves 8 to skip.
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
    // The walk goes on after a match, so the next call resumes at the right byte.
    if (remaining_ == 0) ended = ended || current_ == command;
  }
  return ended;
}

}  // namespace benchmal
