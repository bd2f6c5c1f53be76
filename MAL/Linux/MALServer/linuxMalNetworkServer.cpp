#include "linuxMalNetworkServer.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "MALServerMain.h"
#include "MalRunLoop.h"
#include "fileio.h"
#include "malServerNetwork.h"

int malSendTimeoutMs = 5000;

namespace {
// Frames of one client handed to the run loop and not yet handled; the reader waits beyond it.
constexpr int kMaxFramesInFlight = 8;

std::atomic<int> listenSocket{-1};
std::atomic<bool> acceptStopping{false};
std::thread acceptThread;

void setSendTimeout(int socket) {
  struct timeval timeout {};
  timeout.tv_sec = malSendTimeoutMs / 1000;
  timeout.tv_usec = (malSendTimeoutMs % 1000) * 1000;
  setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

// Runs on the server loop: enters the new connection in the client table and starts it.
void clientArrived(int socket, const std::string& peer) {
  auto* client = new linuxMalServerMsg(socket);
  int index = MalServerMsg::addClient(client);
  eprintf(0, "%d: Handling client %s\n", index, peer.c_str());
  client->start();
}

bool transientAcceptError(int error) {
  return error == EINTR || error == ECONNABORTED || error == EMFILE || error == ENFILE ||
         error == ENOBUFS || error == ENOMEM || error == EPROTO;
}

void acceptLoop(int listener) {
  for (;;) {
    eprintf(0, "waiting on client connect...\n");
    struct sockaddr_in peer {};
    socklen_t peerLength = sizeof peer;
    int socket = accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
    if (socket < 0) {
      int error = errno;
      if (acceptStopping.load()) return;  // the server is shutting down
      if (transientAcceptError(error)) {
        MalSleep(error == EINTR || error == ECONNABORTED ? 0 : 100);
        continue;
      }
      eprintf(1, "Accept returned error %d\n", error);
      return;
    }
    setSendTimeout(socket);
    char address[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address);
    std::string text(address);
    malServerLoop().post([socket, text] { clientArrived(socket, text); });
  }
}
}  // namespace

// ---- One connection ----

linuxMalServerMsg::linuxMalServerMsg(int socket) : socket_(socket) {}

linuxMalServerMsg::~linuxMalServerMsg() {
  if (socket_ >= 0) close(socket_);
}

void linuxMalServerMsg::start() {
  reader_ = std::thread([this] { clientReadThread(); });
  sender_ = std::thread([this] { clientSendThread(); });
}

void linuxMalServerMsg::hangUp() { shutdown(socket_, SHUT_RDWR); }

int linuxMalServerMsg::sendToMalClient(std::vector<uint8_t> frame) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (closing_) return -1;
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
    size_t sent = 0;
    while (sent < frame.size()) {
      ssize_t n = ::send(socket_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK) {
          eprintf(1, "%d: send timed out, client dropped\n", clientIndex());
        } else {
          eprintf(1, "send returned %d (totlen %d  remainLen %d  errno %d)\n", static_cast<int>(n),
                  static_cast<int>(frame.size()), static_cast<int>(frame.size() - sent), error);
        }
        std::lock_guard<std::mutex> guard(mutex_);
        closing_ = true;
        hangUp();
        return;
      }
      sent += static_cast<size_t>(n);
    }
  }
}

void linuxMalServerMsg::frameHandled() {
  std::lock_guard<std::mutex> guard(mutex_);
  --framesInFlight_;
  wake_.notify_all();
}

void linuxMalServerMsg::clientReadThread() {
  MalRunLoop& loop = malServerLoop();
  int index = clientIndex();
  loop.post([this] { clientConnected(kClientConnected); });
  MalFrameReader reader(kMalServerMaxFrameLength);
  std::vector<uint8_t> buffer(64 * 1024);
  bool open = true;
  while (open) {
    ssize_t n = recv(socket_, buffer.data(), buffer.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {
      eprintf(0, "%d: Client Disconnected\n", index);
      break;
    }
    if (n < 0) {
      eprintf(0, "recv failure (errno %d)\n", errno);
      break;
    }
    reader.feed(buffer.data(), static_cast<size_t>(n));
    for (;;) {
      MalFrame frame;
      MalFrameReader::Status status = reader.next(frame);
      if (status == MalFrameReader::Status::kNeedMore) break;
      if (status != MalFrameReader::Status::kFrame) {
        eprintf(1, "%d: frame length %u refused, connection closed\n", index, reader.badLength());
        open = false;
        break;
      }
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return closing_ || framesInFlight_ < kMaxFramesInFlight; });
        if (closing_) {
          open = false;
          break;
        }
        ++framesInFlight_;
      }
      loop.post([this, frame = std::move(frame)] {
        processMalMsgFromClient(frame);
        frameHandled();
      });
    }
  }
  hangUp();
  loop.post([this] {
    clientConnected(kClientGone);
    MalServerMsg::removeClient(this);
    finish();
    delete this;
  });
}

void linuxMalServerMsg::finish() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    closing_ = true;
    wake_.notify_all();
  }
  if (reader_.joinable()) reader_.join();
  if (sender_.joinable()) sender_.join();
}

// ---- Listening ----

int startServerNetwork(int port) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) {
    eprintf(1, "socket(TCP) returned error %d\n", errno);
    return -1;
  }
  int one = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  for (;;) {
    struct sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
    if (errno != EADDRINUSE || port == 0 || port >= 65535) {
      // Only a taken port is searched past; anything else ends the server.
      eprintf(1, "bind(TCP) returned error %d\n", errno);
      close(listener);
      return kMalNetworkFatal;
    }
    eprintf(0, " -- Server Can't use port %d\n", port);
    ++port;
  }
  struct sockaddr_in bound {};
  socklen_t boundLength = sizeof bound;
  getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &boundLength);
  port = ntohs(bound.sin_port);
  eprintf(1, "MALServer started on port %d\n", port);
  if (listen(listener, 3) != 0) {
    eprintf(1, "listen(TCP) returned error %d\n", errno);
    close(listener);
    return -1;
  }
  listenSocket = listener;
  acceptStopping = false;
  acceptThread = std::thread(acceptLoop, listener);
  return port;
}

void shutdownServer() {
  acceptStopping = true;
  int listener = listenSocket.load();
  if (listener >= 0) shutdown(listener, SHUT_RDWR);
}

void stopServerNetwork() {
  acceptStopping = true;
  int listener = listenSocket.exchange(-1);
  if (listener >= 0) shutdown(listener, SHUT_RDWR);
  if (acceptThread.joinable()) acceptThread.join();
  if (listener >= 0) close(listener);
  // Let connections that arrived meanwhile enter the table, then end them all.
  MalRunLoop& loop = malServerLoop();
  loop.runUntilIdle();
  for (MalServerMsg* client : MalServerMsg::allClients()) {
    static_cast<linuxMalServerMsg*>(client)->hangUp();
  }
  loop.runUntil([] { return MalServerMsg::allClients().empty(); }, 5000);
}
