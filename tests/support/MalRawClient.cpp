/*
 * Speaks the framed MAL protocol over one loopback TCP socket. Bytes leave through sendBytes and
 * come in through fill, which waits with poll and feeds the frame reader; receive takes frames out
 * of it one at a time, and the login, connect and read requests wait for their answers through
 * receiveCommand on top of that. Frames that connectMeter sets aside sit in kept_ and go out
 * before newer ones. The server's close is noticed only in fill, so peerClosed_ and endError_
 * change only when a call reads from the socket.
 */
#include "MalRawClient.h"

#include "LoopbackAddress.h"
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <iterator>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantrel_test {

namespace {
// Uses the steady clock, so a change of the computer's time cannot stretch or cut a time-out.
int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

MalRawClient::~MalRawClient() { close(); }

bool MalRawClient::connect(int port, int receiveBuffer) {
  close();
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) return false;
  if (receiveBuffer > 0) {
    // This has to come before the handshake, because TCP settles its window scaling there.
    setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  }
  sockaddr_in address = vantrel_test::loopbackAddress(static_cast<uint16_t>(port));
  if (::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close();
    return false;
  }
  // The marks of an earlier connection are cleared only once the new one stands, and a fresh
  // reader drops any half-received frame left from before.
  peerClosed_ = false;
  endError_ = 0;
  reader_ = MalFrameReader(64 * 1024 * 1024);
  return true;
}

void MalRawClient::close() {
  if (socket_ >= 0) ::close(socket_);
  // The -1 makes a second close do nothing, so connect and the destructor can call this in any
  // state.
  socket_ = -1;
}

bool MalRawClient::sendBytes(const void* bytes, size_t length) {
  const uint8_t* data = static_cast<const uint8_t*>(bytes);
  size_t sent = 0;
  while (sent < length) {
    // send may take only part of the bytes, hence the loop. With MSG_NOSIGNAL a connection the
    // server has closed gives an error here instead of a SIGPIPE that would end the test program.
    ssize_t n = ::send(socket_, data + sent, length - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool MalRawClient::sendFrame(uint16_t command, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> frame = malBuildFrame(command, payload.data(), payload.size());
  return sendBytes(frame.data(), frame.size());
}

bool MalRawClient::sendFrameU16(uint16_t command, uint16_t serverRef,
                                const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> frame = malBuildFrameU16(command, serverRef, payload.data(), payload.size());
  return sendBytes(frame.data(), frame.size());
}

// Takes in one batch of bytes, which may hold part of a frame or several. False means a time-out,
// a failed poll or the end of the connection; peerClosed_ tells the last from the others.
bool MalRawClient::fill(int timeoutMs) {
  if (socket_ < 0 || peerClosed_) return false;
  struct pollfd watch {socket_, POLLIN, 0};
  if (poll(&watch, 1, timeoutMs) <= 0) return false;
  uint8_t buffer[65536];
  ssize_t n = recv(socket_, buffer, sizeof buffer, 0);
  if (n <= 0) {
    peerClosed_ = true;
    endError_ = n < 0 ? errno : 0;
    return false;
  }
  reader_.feed(buffer, static_cast<size_t>(n));
  return true;
}

std::optional<MalFrame> MalRawClient::receive(int timeoutMs) {
  if (!kept_.empty()) {
    MalFrame frame = std::move(kept_.front());
    kept_.pop_front();
    return frame;
  }
  int64_t end = nowMs() + timeoutMs;
  for (;;) {
    MalFrame frame;
    // The reader is asked before the socket, so a frame already taken in is returned even when
    // timeoutMs is 0. Only kNeedMore leads to another read; a status other than that and kFrame
    // ends the wait at once.
    MalFrameReader::Status status = reader_.next(frame);
    if (status == MalFrameReader::Status::kFrame) return frame;
    if (status != MalFrameReader::Status::kNeedMore) return std::nullopt;
    int64_t left = end - nowMs();
    if (left <= 0 || !fill(static_cast<int>(left))) return std::nullopt;
  }
}

std::optional<MalFrame> MalRawClient::receiveCommand(uint16_t command, int timeoutMs,
                                                     std::vector<MalFrame>* before) {
  // The deadline covers the whole wait, not each frame: if an unrelated frame comes 12000 ms into
  // a wait of 30000, the next receive gets the remaining 18000.
  int64_t end = nowMs() + timeoutMs;
  for (;;) {
    int64_t left = end - nowMs();
    if (left <= 0) return std::nullopt;
    std::optional<MalFrame> frame = receive(static_cast<int>(left));
    if (!frame) return std::nullopt;
    if (frame->command == command) return frame;
    if (before != nullptr) before->push_back(std::move(*frame));
  }
}

uint16_t MalRawClient::localPort() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (socket_ < 0 || getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

int MalRawClient::tcpState() const {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (socket_ < 0 || getsockopt(socket_, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return -1;
  return info.tcpi_state;
}

// receive must run first, since it is what notices a close. A frame that breaks the quiet is
// consumed and not handed out later.
bool MalRawClient::quietFor(int ms) { return !receive(ms).has_value() && !peerClosed_; }

bool MalRawClient::closedByServer(int timeoutMs) {
  int64_t end = nowMs() + timeoutMs;
  while (!peerClosed_) {
    int64_t left = end - nowMs();
    if (left <= 0) return false;
    MalFrame ignored;
    // Complete frames are emptied out on each turn so that they do not pile up in the reader while
    // only the close matters.
    while (reader_.next(ignored) == MalFrameReader::Status::kFrame) {
    }
    fill(static_cast<int>(left));
  }
  return true;
}

int MalRawClient::login(const MalKey& key, std::vector<MalFrame>* before) {
  if (!sendFrame(kServerCmmdLogin, keyPayload(key))) return -1;
  std::optional<MalFrame> answer = receiveCommand(kClientCmmdLoginRsp, 30000, before);
  if (!answer || answer->payload.size() < 2) return -1;
  // The status is an unsigned 16-bit number, so no answer can be mistaken for -1.
  return payloadU16(*answer, 0);
}

int MalRawClient::connectMeter(uint16_t serverRef, const MalKey& key) {
  if (!sendFrameU16(kServerCmmdConnectReq, serverRef, keyPayload(key))) return INT16_MIN;
  // What the server says meanwhile (an attach, a detach of the meter) stays for the test.
  std::vector<MalFrame> others;
  std::optional<MalFrame> answer = receiveCommand(kClientCmmdConnectRsp, 30000, &others);
  // They go to the front because receive took them from kept_ or the socket ahead of whatever
  // kept_ still holds, so the order of arrival survives. This happens even when no answer came.
  kept_.insert(kept_.begin(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
  if (!answer || answer->payload.size() < 6) return INT16_MIN;
  // The mode is signed: the bytes FF FF at offset 2 give -1.
  return static_cast<int16_t>(payloadU16(*answer, 2));
}

std::vector<MalFrame> MalRawClient::readMeter(uint16_t serverRef, int timeoutMs) {
  std::vector<MalFrame> frames;
  if (!sendFrameU16(kServerCmmdReadMeterData, serverRef)) return {};
  std::vector<MalFrame> all;
  std::optional<MalFrame> done = receiveCommand(kClientCmmdReadComplete, timeoutMs, &all);
  if (!done) return {};
  for (MalFrame& frame : all) {
    if (frame.command == kClientCmmdSendMeterData) frames.push_back(std::move(frame));
  }
  frames.push_back(std::move(*done));
  return frames;
}

std::vector<uint8_t> keyPayload(const MalKey& key) {
  return std::vector<uint8_t>(key.bytes, key.bytes + kMalKeyLength);
}

std::vector<uint8_t> u16Payload(uint16_t value) {
  // Low byte first: 0x1234 becomes 34 12.
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}

std::string topSerial(const std::vector<MalFrame>& frames) {
  for (const MalFrame& frame : frames) {
    // The record starts 2 bytes into the payload, so its type at offset 2 is read at 4 and its
    // serial at 8. The serial's 14 bytes end at 22, which is the least size accepted.
    if (frame.command != kClientCmmdSendMeterData || frame.payload.size() < 2 + 20) continue;
    if (malGetU16(frame.payload.data() + 4) != 1) continue;  // MeterTop
    return malPayloadText(frame.payload.data() + 8, 14);  // serialNumber at offset 6 of the record
  }
  return {};
}

uint16_t payloadU16(const MalFrame& frame, size_t offset) {
  // A payload too short for the number gives 0xFFFF, the same value that two FF bytes give, so
  // callers who must tell them apart check the size first, as login does.
  if (offset + 2 > frame.payload.size()) return 0xFFFF;
  return malGetU16(frame.payload.data() + offset);
}

}  // namespace vantrel_test
