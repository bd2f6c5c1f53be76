#pragma once
// A raw MAL client protocol client for tests: sends exactly the bytes a test asks for and hands
// back every frame the server sends, with time-outs, so tests can drive a device server frame by
// frame, including with broken input.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "malProtocol.h"

namespace vantrel_test {

class MalRawClient {
 public:
  MalRawClient() = default;
  MalRawClient(const MalRawClient&) = delete;
  MalRawClient& operator=(const MalRawClient&) = delete;
  ~MalRawClient();

  // Connects to 127.0.0.1:port; a receiveBuffer > 0 shrinks the socket's receive buffer first.
  bool connect(int port, int receiveBuffer = 0);
  void close();
  bool isOpen() const { return socket_ >= 0; }
  // The port of this end (0 when not connected).
  uint16_t localPort() const;

  bool sendBytes(const void* bytes, size_t length);
  bool sendFrame(uint16_t command, const std::vector<uint8_t>& payload = {});
  bool sendFrameU16(uint16_t command, uint16_t serverRef, const std::vector<uint8_t>& payload = {});

  // The next frame, or nothing when none came within timeoutMs or the server closed.
  std::optional<MalFrame> receive(int timeoutMs = 30000);
  // Frames up to and including the first of `command`; nothing when it did not come.
  std::optional<MalFrame> receiveCommand(uint16_t command, int timeoutMs = 30000,
                                         std::vector<MalFrame>* before = nullptr);
  // True when no frame arrives within ms (and the connection stays open).
  bool quietFor(int ms);
  // True when the server closes the connection within timeoutMs (frames on the way are dropped).
  bool closedByServer(int timeoutMs = 30000);
  // Once the server has closed: 0 when it ended the connection in order, else the error the end
  // came with (ECONNRESET: it was reset).
  int endError() const { return endError_; }
  // The kernel's TCP state of this end (TCP_ESTABLISHED, TCP_CLOSE_WAIT...; netinet/tcp.h), or -1.
  int tcpState() const;

  // Sends a login and waits for its answer; the frames that came before it go to `before`.
  // Returns the answer's status (0 logged in, 1 refused) or -1 when none came.
  int login(const MalKey& key, std::vector<MalFrame>* before = nullptr);
  // Connect request; the mode of the answer, or INT16_MIN when none came. Frames that came
  // before the answer are kept: receive() hands them out first.
  int connectMeter(uint16_t serverRef, const MalKey& key);
  // Read request; the record frames and the kClientCmmdReadComplete that ends them (empty when
  // it did not come within timeoutMs). Other frames arriving meanwhile are dropped.
  std::vector<MalFrame> readMeter(uint16_t serverRef, int timeoutMs = 30000);

 private:
  bool fill(int timeoutMs);

  int socket_ = -1;
  bool peerClosed_ = false;
  int endError_ = 0;
  std::deque<MalFrame> kept_;
  MalFrameReader reader_{64 * 1024 * 1024};
};

// Payload helpers.
std::vector<uint8_t> keyPayload(const MalKey& key);
std::vector<uint8_t> u16Payload(uint16_t value);
uint16_t payloadU16(const MalFrame& frame, size_t offset);
// The serial number in the first MeterTop record frame, or "".
std::string topSerial(const std::vector<MalFrame>& frames);

}  // namespace vantrel_test
