#pragma once
// A client of a device server for benchmarks: its socket and receive buffer, and a frame walker
// that finds the end of the frame it waits for without copying any frame. Also the loopback
// connect and the whole send its benchmarks share.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "malProtocol.h"

namespace benchmal {

// A TCP connection to 127.0.0.1:port, or -1.
int connectTo(int port);
// Sends all of `bytes`; false when the connection failed.
bool sendAll(int socket, const std::vector<uint8_t>& bytes);

class MalStream {
 public:
  explicit MalStream(int socket);
  ~MalStream();
  MalStream(const MalStream&) = delete;
  MalStream& operator=(const MalStream&) = delete;
  int socket() const { return socket_; }

  // Receives frames until one of `command` has come whole; the bytes received, or 0 on failure.
  size_t receiveUntil(uint16_t command);

 private:
  // Follows frame heads across the received pieces; true when a frame of `command` ended here.
  bool walk(const uint8_t* at, size_t count, uint16_t command);

  int socket_;
  std::vector<uint8_t> buffer_;
  uint8_t head_[kMalFrameHeadSize] = {};
  size_t headFill_ = 0;
  uint64_t remaining_ = 0;
  uint16_t current_ = 0;
};

}  // namespace benchmal
