/*
 * Plays the device server over a real loopback socket, with one thread of its own. The constructor
 * starts listening and then the thread, which takes a client, cuts its bytes into frames and
 * answers a login, while the test's thread waits for that login and sends frames to the same
 * client. mutex_ guards what the two threads share: the client's descriptor, the key and the two
 * flags.
 */
#include "FakeMalServer.h"

#include "LoopbackAddress.h"
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

FakeMalServer::FakeMalServer() {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 lets the kernel pick a free port; getsockname reads back which one.
  sockaddr_in address = vantrel_test::loopbackAddress(0);
  socklen_t length = sizeof address;
  if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listenFd_, 4) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("fake MAL server cannot listen");
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

FakeMalServer::~FakeMalServer() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // Set before the shutdowns, as the thread they wake from recv or poll looks at it next.
    stopping_ = true;
    if (clientFd_ >= 0) shutdown(clientFd_, SHUT_RDWR);
  }
  shutdown(listenFd_, SHUT_RDWR);
  thread_.join();
  close(listenFd_);
}

bool FakeMalServer::waitForLogin(MalKey& key, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return loggedIn_; }))
    return false;
  key = key_;
  return true;
}

void FakeMalServer::attachMeter(uint16_t serverRef) {
  send(malBuildFrameU16(kClientCmmdMeterAttach, serverRef, nullptr, 0));
}

void FakeMalServer::sendPrivData(uint16_t serverRef, uint16_t subCode, const std::string& data) {
  send(malBuildFrame2U16(kClientCmmdPrivData, serverRef, subCode, data.data(), data.size()));
}

void FakeMalServer::send(const std::vector<uint8_t>& frame) {
  std::lock_guard<std::mutex> guard(mutex_);
  size_t done = 0;
  // Without a client the frame is dropped in silence. A short write is continued, and MSG_NOSIGNAL
  // turns a vanished client into an error instead of a SIGPIPE.
  while (clientFd_ >= 0 && done < frame.size()) {
    ssize_t n = ::send(clientFd_, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

void FakeMalServer::serve() {
  while (true) {
    struct pollfd ready {listenFd_, POLLIN, 0};
    int n = poll(&ready, 1, 100);
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (stopping_) return;
    }
    if (n <= 0) continue;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      clientFd_ = fd;
    }
    MalFrameReader reader(kMalClientMaxLength);
    uint8_t buffer[2048];
    while (true) {
      ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      reader.feed(buffer, static_cast<size_t>(got));
      MalFrame frame;
      while (reader.next(frame) == MalFrameReader::Status::kFrame) {
        if (frame.command != kServerCmmdLogin || frame.payload.size() != kMalKeyLength) continue;
        uint8_t answer[kMalLoginRspSize] = {};
        strncpy(reinterpret_cast<char*>(answer + 2), "fake-server", kMalLoginRspUuidLength - 1);
        answer[2 + kMalLoginRspUuidLength] = 1;  // auto-launch on
        // send() takes mutex_ itself, so the lock below comes after it. The answer is thus out
        // before waitForLogin returns, and a test's frames follow it.
        send(malBuildFrame(kClientCmmdLoginRsp, answer, sizeof answer));
        std::lock_guard<std::mutex> guard(mutex_);
        memcpy(key_.bytes, frame.payload.data(), kMalKeyLength);
        loggedIn_ = true;
        changed_.notify_all();
      }
    }
    // Closed under the lock, so that send() cannot write to a descriptor number already given
    // back.
    std::lock_guard<std::mutex> guard(mutex_);
    close(fd);
    clientFd_ = -1;
    loggedIn_ = false;
  }
}
