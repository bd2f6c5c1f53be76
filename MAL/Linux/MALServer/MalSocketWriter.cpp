#include "MalSocketWriter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

namespace {
// Buffers handed to one call; the system takes at most IOV_MAX.
constexpr size_t kPiecesPerCall = std::min<size_t>(IOV_MAX, 256);

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

MalSocketWriter::Result MalSocketWriter::write(const std::vector<std::vector<uint8_t>>& pieces, int timeoutMs) {
  size_t piece = 0;   // the first buffer with bytes left
  size_t offset = 0;  // bytes of it already sent
  int64_t progressMs = nowMs();
  struct iovec parts[kPiecesPerCall];
  for (;;) {
    while (piece < pieces.size() && offset == pieces[piece].size()) {
      ++piece;
      offset = 0;
    }
    if (piece == pieces.size()) return Result::kSent;
    size_t count = 0;
    for (size_t at = piece; at < pieces.size() && count < kPiecesPerCall; ++at) {
      size_t skip = at == piece ? offset : 0;
      if (pieces[at].size() == skip) continue;
      parts[count].iov_base = const_cast<uint8_t*>(pieces[at].data() + skip);
      parts[count].iov_len = pieces[at].size() - skip;
      ++count;
    }
    struct msghdr message {};
    message.msg_iov = parts;
    message.msg_iovlen = count;
    ssize_t n = sendmsg(socket_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      // Walk past what went out; the last buffer touched may be left in part.
      for (size_t sent = static_cast<size_t>(n); sent > 0;) {
        size_t take = std::min(sent, pieces[piece].size() - offset);
        offset += take;
        sent -= take;
        if (offset == pieces[piece].size() && sent > 0) {
          ++piece;
          offset = 0;
        }
      }
      progressMs = nowMs();
      continue;
    }
    int error = errno;
    if (n < 0 && error == EINTR) continue;
    failure_ = Failure{static_cast<long>(n), pieces[piece].size(), pieces[piece].size() - offset, error};
    if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
      if (waitForRoom(progressMs, timeoutMs)) continue;
      return Result::kTimedOut;
    }
    return Result::kFailed;
  }
}

bool MalSocketWriter::waitForRoom(int64_t sinceMs, int timeoutMs) {
  for (;;) {
    int64_t left = timeoutMs - (nowMs() - sinceMs);
    if (left <= 0) return false;
    struct pollfd room {socket_, POLLOUT, 0};
    int ready = poll(&room, 1, static_cast<int>(left));
    if (ready > 0 || (ready < 0 && errno != EINTR)) return true;  // room, a hang-up, or an error the next send reports
  }
}
