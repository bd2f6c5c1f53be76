#include "linuxMalNetworkServer.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "fileio.h"
#include "malServerNetwork.h"

int malSendTimeoutMs = 5000;

namespace {
// The sending thread only builds and sends frames: a small stack is plenty, and a thousand
// idle clients must not cost a thousand full-size stacks.
constexpr size_t kSendStackBytes = 256 * 1024;

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

linuxMalServerMsg::linuxMalServerMsg(int socket) : socket_(socket) {}

linuxMalServerMsg::~linuxMalServerMsg() {
  finish();
  if (socket_ >= 0) close(socket_);
}

bool linuxMalServerMsg::startSending() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kSendStackBytes);
  int error = pthread_create(&sender_, &attributes, &linuxMalServerMsg::sendThreadMain, this);
  pthread_attr_destroy(&attributes);
  senderRunning_ = error == 0;
  errno = error;
  return senderRunning_;
}

void* linuxMalServerMsg::sendThreadMain(void* self) {
  static_cast<linuxMalServerMsg*>(self)->clientSendThread();
  return nullptr;
}

void linuxMalServerMsg::hangUp() { shutdown(socket_, SHUT_RDWR); }

int linuxMalServerMsg::sendToMalClient(std::vector<uint8_t> frame) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (closing_) return -1;
  // The sending thread comes with the first frame: a connection that never hears anything
  // (one that does not log in) costs no thread.
  if (!senderRunning_ && !startSending()) {
    // No thread for it (the system's limit): this client goes, the server serves on.
    eprintf(1, "%d: connection not set up (errno %d), client dropped\n", clientIndex(), errno);
    closing_ = true;
    hangUp();
    return -1;
  }
  if (outgoingBytes_ + frame.size() > kMalServerMaxQueuedBytes) {
    eprintf(1, "%d: client does not read, dropped\n", clientIndex());
    closing_ = true;
    hangUp();
    wake_.notify_all();
    return -1;
  }
  outgoingBytes_ += frame.size();
  outgoing_.push_back(std::move(frame));
  wake_.notify_all();
  return 0;
}

bool linuxMalServerMsg::sendAll(const std::vector<uint8_t>& frame) {
  size_t sent = 0;
  int64_t progressMs = nowMs();
  while (sent < frame.size()) {
    ssize_t n = ::send(socket_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      progressMs = nowMs();
      continue;
    }
    int error = errno;
    if (n < 0 && error == EINTR) continue;
    if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
      int64_t left = malSendTimeoutMs - (nowMs() - progressMs);
      struct pollfd room {socket_, POLLOUT, 0};
      if (left > 0 && (poll(&room, 1, static_cast<int>(left)) >= 0 || errno == EINTR)) continue;
      eprintf(1, "%d: send timed out, client dropped\n", clientIndex());
    } else {
      eprintf(1, "send returned %d (totlen %d  remainLen %d  errno %d)\n", static_cast<int>(n),
              static_cast<int>(frame.size()), static_cast<int>(frame.size() - sent), error);
    }
    return false;
  }
  return true;
}

void linuxMalServerMsg::clientSendThread() {
  for (;;) {
    std::vector<uint8_t> frame;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return closing_ || !outgoing_.empty(); });
      if (closing_) return;
      frame = std::move(outgoing_.front());
      outgoing_.pop_front();
      outgoingBytes_ -= frame.size();
    }
    if (!sendAll(frame)) {
      std::lock_guard<std::mutex> guard(mutex_);
      closing_ = true;
      hangUp();
      return;
    }
  }
}

void linuxMalServerMsg::finish() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    closing_ = true;
    wake_.notify_all();
  }
  if (senderRunning_) pthread_join(sender_, nullptr);
  senderRunning_ = false;
}
