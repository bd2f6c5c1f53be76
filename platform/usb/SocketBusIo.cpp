/*
 * Socket helpers for both ends of the bus: a host connects with connectTo and a device offers
 * itself with listenAt. sendAll, readFirstFrame and drain move bytes over the connected stream,
 * where one receive may hold part of a frame or several, so leftover bytes are handed back to the
 * caller.
 */
#include "SocketBusIo.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vantrel::usb::socketbus {
namespace {
bool fillAddress(const std::string& path, sockaddr_un* address) {
  memset(address, 0, sizeof(*address));
  address->sun_family = AF_UNIX;
  // The terminating zero must fit too, so a path as long as sun_path is already refused.
  if (path.size() >= sizeof(address->sun_path)) return false;
  memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}
}  // namespace

int connectTo(const std::string& path) {
  sockaddr_un address;
  if (!fillAddress(path, &address)) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// waitMs limits each wait for buffer space, not the whole send. On false, part of the bytes may
// have gone out.
bool sendAll(int fd, const std::vector<uint8_t>& bytes, int waitMs) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL makes a closed peer show up as EPIPE and not as a signal that could end the
    // process.
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd wait{fd, POLLOUT, 0};
      if (poll(&wait, 1, waitMs) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

bool readFirstFrame(int fd, int waitMs, Frame* first, std::vector<uint8_t>* rest) {
  std::vector<uint8_t> buffer;
  std::vector<Frame> frames;
  while (frames.empty()) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, waitMs) <= 0) return false;
    uint8_t chunk[256];
    ssize_t got = recv(fd, chunk, sizeof(chunk), 0);
    if (got <= 0) return false;
    buffer.insert(buffer.end(), chunk, chunk + got);
    if (!takeFrames(buffer, frames)) return false;
  }
  *first = std::move(frames.front());
  *rest = afterFirstFrame(frames, buffer);
  return true;
}

// Frames behind the first are encoded again, so the caller gets one plain byte stream. With three
// frames and 5 loose bytes, rest is frame two, frame three, then the 5 bytes.
std::vector<uint8_t> afterFirstFrame(const std::vector<Frame>& frames, const std::vector<uint8_t>& unframed) {
  std::vector<uint8_t> rest;
  for (size_t i = 1; i < frames.size(); ++i) {
    auto encoded = encodeFrame(frames[i].type, frames[i].payload.data(), frames[i].payload.size());
    rest.insert(rest.end(), encoded.begin(), encoded.end());
  }
  rest.insert(rest.end(), unframed.begin(), unframed.end());
  return rest;
}

bool drain(int fd, std::vector<uint8_t>& buffer) {
  for (;;) {
    uint8_t chunk[4096];
    ssize_t got = recv(fd, chunk, sizeof(chunk), MSG_DONTWAIT);
    if (got > 0) {
      buffer.insert(buffer.end(), chunk, chunk + got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // True means the socket is merely empty for now; 0 from recv is the peer's orderly close.
    // Bytes already appended stay in the buffer either way.
    return got != 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// Binds under a hidden name and renames once listening, so a folder watcher never meets the final
// name before connections are accepted.
int listenAt(const std::string& folder, const std::string& fileName, std::string* error) {
  std::string finalPath = folder + "/" + fileName;
  std::string hiddenPath = folder + "/." + fileName + "." + std::to_string(getpid()) + ".tmp";
  sockaddr_un address;
  int fd = -1;
  auto fail = [&](const char* what) {
    // The message is built first, because close and unlink can change errno.
    if (error != nullptr) *error = std::string(what) + ": " + strerror(errno);
    if (fd >= 0) ::close(fd);
    unlink(hiddenPath.c_str());
    return -1;
  };
  // The order matters: the second call leaves the hidden path in address, which is what bind uses.
  if (!fillAddress(finalPath, &address) || !fillAddress(hiddenPath, &address)) {
    errno = ENAMETOOLONG;
    return fail("socket path");
  }
  fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail("socket");
  // bind refuses a path that exists, so a leftover of the same name is removed first.
  unlink(hiddenPath.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return fail("bind");
  if (listen(fd, 4) != 0) return fail("listen");
  if (rename(hiddenPath.c_str(), finalPath.c_str()) != 0) return fail("rename");
  return fd;
}

}  // namespace vantrel::usb::socketbus
