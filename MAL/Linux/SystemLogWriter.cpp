/*
 * Takes log lines from callers and sends them from a background thread to a Unix datagram socket
 * in syslog form. queue() stores a line under the mutex; run() swaps out the whole queue and
 * passes it to send() with the lock released, so callers are not held up by the socket. Lines that
 * cannot be sent go to the fallback as bare text. One condition variable serves the writer waiting
 * for lines, queue() waiting for room and drain() waiting for the end.
 */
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

std::string SystemLogWriter::datagram(int priority, int facility, time_t when, const std::string& ident, int pid,
                                      const char* text, size_t length) {
  // A priority that carries its own facility is kept whole; otherwise the default is added:
  // LOG_ERR (3) with LOG_USER (8) gives <11>.
  const int value = (priority & LOG_FACMASK) != 0 ? priority : (priority & LOG_PRIMASK) | facility;
  std::string out = "<" + std::to_string(value) + ">" + stamp(when) + " " + ident + "[" + std::to_string(pid) + "]: ";
  out.append(text, length);
  return out;
}

void SystemLogWriter::queue(int priority, const char* text, size_t length) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!started_) {
    started_ = true;
    // Never joined: it lives as long as the program and is drained at exit.
    std::thread([this] { run(); }).detach();
  }
  // The limit is tested before the new line is counted, so one line may exceed it, and even an
  // oversized line gets in.
  changed_.wait(lock, [this] { return queuedBytes_ <= kMaxQueuedBytes; });
  // Must be read before push_back, which would make the queue look busy.
  const bool wasIdle = queued_.empty() && !writing_;
  queued_.push_back(Line{priority, time(nullptr), std::string(text, length)});
  queuedBytes_ += length;
  lock.unlock();
  // A busy writer looks at the queue again on its own.
  if (wasIdle) changed_.notify_all();
}

void SystemLogWriter::drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  // An empty queue is not enough: a batch already swapped out may still be on its way. Calling
  // this from the fallback would never return, as writing_ stays true until run() comes round
  // again.
  changed_.wait(lock, [this] { return queued_.empty() && !writing_; });
}

void SystemLogWriter::run() {
  pthread_setname_np(pthread_self(), "log-syslog");
  std::vector<Line> batch;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      writing_ = false;
      changed_.notify_all();
      changed_.wait(lock, [this] { return !queued_.empty(); });
      batch.clear();
      batch.swap(queued_);
      queuedBytes_ = 0;
      writing_ = true;
    }
    // The bytes are back to zero, so callers blocked in queue() can go on before the slow send
    // starts.
    changed_.notify_all();
    // False means nothing of the batch was sent, so all of it goes to the fallback without
    // repeating a line.
    if (!socketMissing_ && send(batch)) continue;
    for (const Line& line : batch) fallback_(line.text.data(), line.text.size());
  }
}

bool SystemLogWriter::connectSocket() {
  struct sockaddr_un address {};
  address.sun_family = AF_UNIX;
  // Equal length is refused too, since the terminating null needs a place.
  if (socketPath_.size() >= sizeof address.sun_path) return false;
  memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
  socket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket_ >= 0 && connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
  return false;
}

bool SystemLogWriter::send(const std::vector<Line>& batch) {
  if (socket_ < 0 && !connectSocket()) {
    socketMissing_ = true;
    return false;
  }
  const int pid = static_cast<int>(getpid());
  std::vector<std::string> datagrams;
  // The iovecs point into these strings; without the reserve, growth could move short strings and
  // leave earlier pointers dangling.
  datagrams.reserve(std::min(batch.size(), kBatchDatagrams));
  std::vector<struct iovec> pieces(kBatchDatagrams);
  std::vector<struct mmsghdr> messages(kBatchDatagrams);
  bool reconnected = false;
  for (size_t first = 0; first < batch.size();) {
    const size_t count = std::min(kBatchDatagrams, batch.size() - first);
    datagrams.clear();
    for (size_t k = 0; k < count; ++k) {
      const Line& line = batch[first + k];
      datagrams.push_back(datagram(line.priority, facility_, line.when, ident_, pid, line.text.data(), line.text.size()));
      pieces[k] = iovec{datagrams[k].data(), datagrams[k].size()};
      messages[k] = mmsghdr{};
      messages[k].msg_hdr.msg_iov = &pieces[k];
      messages[k].msg_hdr.msg_iovlen = 1;
    }
    for (size_t sent = 0; sent < count;) {
      // The kernel may take fewer than asked; the loop resumes after the last one taken.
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
        for (size_t k = first + sent; k < batch.size(); ++k) fallback_(batch[k].text.data(), batch[k].text.size());
        return true;
      }
      reconnected = true;
    }
    first += count;
  }
  return true;
}
