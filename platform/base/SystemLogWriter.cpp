#include "SystemLogWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

namespace {
// Messages handed to the kernel in one call.
constexpr size_t kBatchMessages = 256;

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

// One message: the entry it begins with (its priority and time make the head) and its text.
struct Message {
  const LogEntry* entry;
  size_t offset, length;
};

// Cuts the lines of entries [first, last) of a batch into messages: a line alone, or joinable
// lines of one priority and one second together, up to the most a message holds.
class MessageCutter {
 public:
  MessageCutter(const LogBatch& batch, size_t first, size_t last) : batch_(batch), entry_(first), last_(last) {
    skipEmpty();
  }

  bool next(Message& message) {
    if (entry_ >= last_) return false;
    const LogEntry& entry = batch_.entries[entry_];
    const size_t start = position_;
    size_t end = takeLine();
    while (entry.joinable && entry_ < last_ && batch_.texts[end - 1] == '\n') {
      const LogEntry& following = batch_.entries[entry_];
      if (!following.joinable || following.priority != entry.priority || following.when != entry.when) break;
      if (lineEnd() - start > SystemLogWriter::kMaxMessageBytes) break;
      end = takeLine();
    }
    message = Message{&entry, start, end - start};
    return true;
  }

 private:
  // The end of the line at the position, within its entry.
  size_t lineEnd() const {
    const LogEntry& entry = batch_.entries[entry_];
    const size_t end = entry.offset + entry.length;
    const char* at = batch_.texts.data();
    const void* feed = memchr(at + position_, '\n', end - position_);
    return feed != nullptr ? static_cast<size_t>(static_cast<const char*>(feed) - at) + 1 : end;
  }
  // Moves past the line at the position; its end.
  size_t takeLine() {
    const size_t end = lineEnd();
    position_ = end;
    const LogEntry& entry = batch_.entries[entry_];
    if (end == entry.offset + entry.length) {
      ++entry_;
      skipEmpty();
    }
    return end;
  }
  void skipEmpty() {
    while (entry_ < last_ && batch_.entries[entry_].length == 0) ++entry_;
    if (entry_ < last_) position_ = batch_.entries[entry_].offset;
  }

  const LogBatch& batch_;
  size_t entry_, last_;
  size_t position_ = 0;
};
}  // namespace

SystemLogWriter::SystemLogWriter(std::string socketPath, std::string ident, int facility)
    : socketPath_(std::move(socketPath)), ident_(std::move(ident)), facility_(facility) {}

SystemLogWriter::~SystemLogWriter() {
  if (socket_ >= 0) close(socket_);
}

std::string SystemLogWriter::head(int priority, int facility, time_t when, const std::string& ident, int pid) {
  const int value = (priority & LOG_FACMASK) != 0 ? priority : (priority & LOG_PRIMASK) | facility;
  char text[512];
  snprintf(text, sizeof text, "<%d>%s %s[%d]: ", value, stamp(when).c_str(), ident.c_str(), pid);
  return text;
}

bool SystemLogWriter::available() {
  if (found_) return true;
  std::lock_guard<std::mutex> guard(lookLock_);
  if (!looked_) {
    looked_ = true;
    // Before any line is queued for the writer, which alone uses the socket from then on.
    found_ = connectSocket();
  }
  return found_;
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

size_t SystemLogWriter::send(const LogBatch& batch, size_t first, size_t last) {
  if (first >= last) return first < batch.entries.size() ? batch.entries[first].offset : batch.texts.size();
  const size_t start = batch.entries[first].offset;
  const size_t end = batch.entries[last - 1].offset + batch.entries[last - 1].length;
  if (missing_ || (socket_ < 0 && !connectSocket())) {
    missing_ = true;
    return start;
  }
  const int pid = static_cast<int>(getpid());
  MessageCutter cutter(batch, first, last);
  std::vector<Message> messages(kBatchMessages);
  // Messages of one second and priority share their head (most of a batch is of one second).
  std::vector<std::string> heads(kBatchMessages);
  std::vector<struct iovec> pieces(2 * kBatchMessages);
  std::vector<struct mmsghdr> headers(kBatchMessages);
  bool reconnected = false;
  for (;;) {
    size_t count = 0;
    while (count < kBatchMessages && cutter.next(messages[count])) {
      const Message& message = messages[count];
      const LogEntry* before = count > 0 ? messages[count - 1].entry : nullptr;
      if (before == nullptr || before->when != message.entry->when || before->priority != message.entry->priority) {
        heads[count] = head(message.entry->priority, facility_, message.entry->when, ident_, pid);
        pieces[2 * count] = iovec{heads[count].data(), heads[count].size()};
      } else {
        pieces[2 * count] = pieces[2 * count - 2];
      }
      pieces[2 * count + 1] = iovec{const_cast<char*>(batch.texts.data() + message.offset), message.length};
      headers[count] = mmsghdr{};
      headers[count].msg_hdr.msg_iov = &pieces[2 * count];
      headers[count].msg_hdr.msg_iovlen = 2;
      ++count;
    }
    if (count == 0) return end;
    for (size_t sent = 0; sent < count;) {
      int done = sendmmsg(socket_, headers.data() + sent, static_cast<unsigned>(count - sent), MSG_NOSIGNAL);
      if (done > 0) {
        sent += static_cast<size_t>(done);
        continue;
      }
      if (errno == EINTR) continue;
      // The log daemon restarted: one new connection, else the rest goes elsewhere.
      close(socket_);
      socket_ = -1;
      if (reconnected || !connectSocket()) {
        missing_ = true;
        return messages[sent].offset;
      }
      reconnected = true;
    }
  }
}
