#include "SystemLogWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <thread>
#include <unistd.h>

namespace {
// Datagrams handed to the kernel in one call.
constexpr size_t kBatchDatagrams = 256;

// The time stamp of the traditional syslog head, in the C locale whatever the program's.
std::string stamp(time_t when) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  struct tm local {};
  localtime_r(&when, &local);
  char text[32];
  snprintf(text, sizeof text, "%s %2d %02d:%02d:%02d", kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour,
           local.tm_min, local.tm_sec);
  return text;
}
}  // namespace

SystemLogWriter::SystemLogWriter(std::string socketPath, std::string ident, int facility, Fallback fallback)
    : socketPath_(std::move(socketPath)), ident_(std::move(ident)), facility_(facility), fallback_(std::move(fallback)) {}

std::string SystemLogWriter::head(int priority, int facility, time_t when, const std::string& ident, int pid) {
  const int value = (priority & LOG_FACMASK) != 0 ? priority : (priority & LOG_PRIMASK) | facility;
  char text[512];
  snprintf(text, sizeof text, "<%d>%s %s[%d]: ", value, stamp(when).c_str(), ident.c_str(), pid);
  return text;
}

bool SystemLogWriter::available() {
  if (found_) return true;
  std::lock_guard<std::mutex> guard(mutex_);
  if (!looked_) {
    looked_ = true;
    // Before the writer thread starts, which alone uses the socket from then on.
    found_ = connectSocket();
  }
  return found_;
}

void SystemLogWriter::queue(int priority, const char* text, size_t length) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!started_) {
    started_ = true;
    // Never joined: it lives as long as the program and is drained at exit.
    std::thread([this] { run(); }).detach();
  }
  changed_.wait(lock, [this] { return queued_.texts.size() <= kMaxQueuedBytes || socketMissing_; });
  const bool wasIdle = queued_.lines.empty() && !writing_;
  queued_.lines.push_back(Line{priority, time(nullptr), queued_.texts.size(), length});
  queued_.texts.append(text, length);
  lock.unlock();
  // A busy writer looks at the queue again on its own.
  if (wasIdle) changed_.notify_all();
}

void SystemLogWriter::drain(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, limit, [this] { return queued_.lines.empty() && !writing_; });
}

void SystemLogWriter::run() {
  pthread_setname_np(pthread_self(), "log-syslog");
  Batch batch;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      writing_ = false;
      changed_.notify_all();
      changed_.wait(lock, [this] { return !queued_.lines.empty(); });
      batch.clear();
      std::swap(batch, queued_);
      writing_ = true;
    }
    changed_.notify_all();
    const size_t sent = socketMissing_ ? 0 : send(batch, 0);
    if (sent < batch.lines.size()) {
      {
        // Under the lock, so that no sender misses the news between its look and its wait.
        std::lock_guard<std::mutex> guard(mutex_);
      }
      changed_.notify_all();
      const size_t from = batch.lines[sent].offset;
      fallback_(batch.texts.data() + from, batch.texts.size() - from);
    }
  }
}

bool SystemLogWriter::connectSocket() {
  struct sockaddr_un address {};
  address.sun_family = AF_UNIX;
  if (socketPath_.size() >= sizeof address.sun_path) return false;
  memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
  socket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket_ >= 0 && connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
  return false;
}

size_t SystemLogWriter::send(const Batch& batch, size_t first) {
  if (socket_ < 0 && !connectSocket()) {
    socketMissing_ = true;
    return first;
  }
  const int pid = static_cast<int>(getpid());
  // Lines of one second share their head (and most lines of a batch are of one second).
  std::vector<std::string> heads(kBatchDatagrams);
  std::vector<struct iovec> pieces(2 * kBatchDatagrams);
  std::vector<struct mmsghdr> messages(kBatchDatagrams);
  bool reconnected = false;
  while (first < batch.lines.size()) {
    const size_t count = std::min(kBatchDatagrams, batch.lines.size() - first);
    for (size_t k = 0; k < count; ++k) {
      const Line& line = batch.lines[first + k];
      const Line* before = k > 0 ? &batch.lines[first + k - 1] : nullptr;
      if (before == nullptr || before->when != line.when || before->priority != line.priority) {
        heads[k] = head(line.priority, facility_, line.when, ident_, pid);
        pieces[2 * k] = iovec{heads[k].data(), heads[k].size()};
      } else {
        pieces[2 * k] = pieces[2 * k - 2];
      }
      pieces[2 * k + 1] = iovec{const_cast<char*>(batch.texts.data() + line.offset), line.length};
      messages[k] = mmsghdr{};
      messages[k].msg_hdr.msg_iov = &pieces[2 * k];
      messages[k].msg_hdr.msg_iovlen = 2;
    }
    for (size_t sent = 0; sent < count;) {
      int done = sendmmsg(socket_, messages.data() + sent, static_cast<unsigned>(count - sent), MSG_NOSIGNAL);
      if (done > 0) {
        sent += static_cast<size_t>(done);
        continue;
      }
      if (errno == EINTR) continue;
      // The log daemon restarted: one new connection, else the rest goes to the fallback.
      close(socket_);
      socket_ = -1;
      if (reconnected || !connectSocket()) {
        socketMissing_ = true;
        return first + sent;
      }
      reconnected = true;
    }
    first += count;
  }
  return first;
}
