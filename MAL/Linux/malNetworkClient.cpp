#include "malNetworkClient.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "MalClientNetworkEvents.h"
#include "MalClock.h"
#include "MalLoopbackPeer.h"
#include "fileio.h"
#include "malProtocol.h"

namespace {
// Under a virtual clock (tests) time moves without the thread hearing of it: a waiting read
// then looks at the answer time-outs this often.
constexpr int kVirtualClockPollMs = 50;
// A server that stops reading must not block a sender for ever.
constexpr int kSendTimeoutSeconds = 10;

void setSendTimeout(int fd) {
  struct timeval timeout {};
  timeout.tv_sec = kSendTimeoutSeconds;
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

int connectLoopback(int fd, uint16_t port) {
  struct sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address);
}
}  // namespace

MalNetworkClient::MalNetworkClient(MalClientNetworkEvents& client)
    : client_(client), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

MalNetworkClient::~MalNetworkClient() {
  stop();
  // Only a client deleted from inside its own callback gets here with the thread still running
  // (it then still needs its wake descriptor).
  if (thread_.joinable()) {
    thread_.detach();
  } else if (wakeFd_ >= 0) {
    close(wakeFd_);
  }
}

void MalNetworkClient::wake() {
  if (wakeFd_ < 0) return;
  const uint64_t one = 1;
  ssize_t written = write(wakeFd_, &one, sizeof one);
  (void)written;  // a full counter already wakes the thread
}

int MalNetworkClient::readWaitMs() const {
  // Without a wake descriptor the thread cannot hear of a new time-out: it looks now and then.
  if (wakeFd_ < 0 || MalClock::instance()->isVirtual()) return kVirtualClockPollMs;
  const int64_t due = client_.nextAnswerDeadlineMs();
  if (due < 0) return -1;
  const int64_t left = due - MalClock::instance()->nowMs();
  return static_cast<int>(std::clamp<int64_t>(left, 0, INT32_MAX));
}

int MalNetworkClient::startClientNetwork(int port) {
  std::lock_guard<std::mutex> life(lifeMutex_);
  if (thread_.joinable()) return 0;
  port_ = (port > 0 && port <= 0xFFFF) ? static_cast<uint16_t>(port) : kDefaultPort;
  {
    std::lock_guard<std::mutex> guard(stateMutex_);
    stopping_ = false;
  }
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error& error) {
    eprintf(1, "startClientNetwork: thread not started (%d)\n", error.code().value());
    return -1;
  }
  return 0;
}

void MalNetworkClient::stop() {
  {
    std::lock_guard<std::mutex> guard(stateMutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  wake();
  {
    std::lock_guard<std::mutex> guard(sendMutex_);
    shutdownLocked();
  }
  // From inside a callback the thread ends by itself once the callback returns.
  if (onNetworkThread()) return;
  std::lock_guard<std::mutex> life(lifeMutex_);
  if (thread_.joinable()) thread_.join();
}

void MalNetworkClient::setRetryIntervalMs(unsigned ms) {
  std::lock_guard<std::mutex> guard(stateMutex_);
  retryMs_ = ms;
}

bool MalNetworkClient::isConnected() const {
  std::lock_guard<std::mutex> guard(sendMutex_);
  return socket_ >= 0;
}

bool MalNetworkClient::onNetworkThread() const {
  return networkThreadId_.load() == std::this_thread::get_id();
}

bool MalNetworkClient::stopping() const {
  std::lock_guard<std::mutex> guard(stateMutex_);
  return stopping_;
}

bool MalNetworkClient::waitBeforeRetry() {
  std::unique_lock<std::mutex> lock(stateMutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(retryMs_), [this] { return stopping_; });
  return !stopping_;
}

void MalNetworkClient::attemptFailed(int level, std::string_view name, const std::string& line,
                                     std::initializer_list<MalRepeatedLog::Figure> figures) {
  std::lock_guard<std::mutex> guard(failuresMutex_);
  failures_.note(level, name, line, figures);
}

void MalNetworkClient::answered() {
  std::lock_guard<std::mutex> guard(failuresMutex_);
  failures_.end("the device server answers");
}

void MalNetworkClient::receiveFailed(int error) {
  attemptFailed(1, "recv failure", "recv failure (errno " + std::to_string(error) + ")\n", {{"errno", error}});
}

void MalNetworkClient::shutdownLocked() {
  if (socket_ >= 0) shutdown(socket_, SHUT_RDWR);
}

void MalNetworkClient::run() {
  pthread_setname_np(pthread_self(), "mal-network");
  networkThreadId_ = std::this_thread::get_id();
  while (!stopping()) {
    // A socket that cannot be made now (descriptors used up) may be possible later.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      const int error = errno;
      attemptFailed(1, "socket(TCP) returned error", "socket(TCP) returned error\n", {{"errno", error}});
      if (!waitBeforeRetry()) break;
      continue;
    }
    uint16_t port = client_.serverTcpPort();
    if (port != 0) port_ = port;
    if (!serveOneConnection(fd, port_) && !waitBeforeRetry()) break;
  }
}

bool MalNetworkClient::serveOneConnection(int fd, uint16_t port) {
  if (connectLoopback(fd, port) != 0) {
    const int error = errno;
    attemptFailed(0, "Waiting on MalServer", "Waiting on MalServer (" + std::to_string(error) + ")...\n",
                  {{"errno", error}});
    close(fd);
    return false;
  }
  // Nothing, the login key least of all, goes to a listener that is not the device server's:
  // while the server is away (a restart, an upgrade) any local user may take its port.
  if (!client_.trustListener(port, MalLoopbackPeer::listenerOwner(fd))) {
    close(fd);
    return false;
  }
  setSendTimeout(fd);
  {
    std::lock_guard<std::mutex> guard(sendMutex_);
    socket_ = fd;
    if (stopping()) shutdownLocked();
  }
  eprintf(0, "Connected to MalServer ... \n");
  client_.startSessionFromServer();
  readFrames(fd);
  {
    std::lock_guard<std::mutex> guard(sendMutex_);
    socket_ = -1;
  }
  close(fd);
  // A stopped client reports nothing more to its owner.
  client_.endSessionFromServer(!stopping());
  return true;
}

void MalNetworkClient::readFrames(int fd) {
  MalFrameReader reader(kMalClientMaxLength);
  std::vector<uint8_t> chunk(kMalLengthFieldSize + kMalClientMaxLength);
  MalFrame frame;
  bool heard = false;  // a frame of the server came on this connection
  while (!stopping()) {
    // Asleep until the server sends, a stop or a new time-out wakes it, or the nearest answer
    // time-out comes.
    struct pollfd waiting[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    int ready = poll(waiting, wakeFd_ >= 0 ? 2 : 1, readWaitMs());
    if (ready < 0 && errno != EINTR) return receiveFailed(errno);
    if (ready > 0 && (waiting[1].revents & POLLIN) != 0) {
      uint64_t count = 0;
      ssize_t got = read(wakeFd_, &count, sizeof count);
      (void)got;  // only the wake matters
    }
    client_.checkAnswerTimeouts();
    if (ready <= 0 || waiting[0].revents == 0) continue;
    ssize_t got = recv(fd, chunk.data(), chunk.size(), 0);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return receiveFailed(errno);
    }
    if (got == 0) return attemptFailed(0, "Server Disconnected", "Server Disconnected\n");
    reader.feed(chunk.data(), static_cast<size_t>(got));
    for (;;) {
      MalFrameReader::Status status = reader.next(frame);
      if (status == MalFrameReader::Status::kNeedMore) break;
      const int64_t length = reader.badLength();
      if (status == MalFrameReader::Status::kTooLong) {
        return attemptFailed(1, "Server Message too long",
                             "Server Message too long (" + std::to_string(length) + " vs " +
                                 std::to_string(kMalClientMaxLength) + " limit)\n",
                             {{"lengths", length}});
      }
      if (status == MalFrameReader::Status::kTooShort) {
        return attemptFailed(1, "Server Message too short",
                             "Server Message too short (" + std::to_string(length) + ")\n", {{"lengths", length}});
      }
      if (!heard) answered();
      heard = true;
      client_.processMalMsgFromServer(frame);
      if (stopping()) return;
    }
  }
}

int MalNetworkClient::sendToMalServer(const void* frame, size_t length) {
  std::lock_guard<std::mutex> guard(sendMutex_);
  if (socket_ < 0) return -1;
  const uint8_t* bytes = static_cast<const uint8_t*>(frame);
  size_t remain = length;
  while (remain > 0) {
    ssize_t sent = send(socket_, bytes + (length - remain), remain, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) {
      const int error = errno;
      attemptFailed(1, "send failure",
                    "send returned " + std::to_string(sent) + " (totlen " + std::to_string(length) + "  remainLen " +
                        std::to_string(remain) + "  errno " + std::to_string(error) + ")\n",
                    {{"errno", error}});
      // Part of a frame may be out: the stream is unusable, so the connection starts over.
      shutdownLocked();
      return -1;
    }
    remain -= static_cast<size_t>(sent);
  }
  return 0;
}
