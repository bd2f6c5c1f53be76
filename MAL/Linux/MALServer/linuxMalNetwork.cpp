#include "linuxMalNetwork.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <new>
#include <string>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "MALServerMain.h"
#include "MalHeapTrim.h"
#include "MalLoopbackPeer.h"
#include "MalServerPeers.h"
#include "MalRunLoop.h"
#include "fileio.h"
#include "linuxMalNetworkServer.h"

namespace {
// Epoll tags of the two descriptors that are not clients (client ids are 32-bit).
constexpr uint64_t kListenerTag = ~0ull;
constexpr uint64_t kWakeTag = ~0ull - 1;
// Frames of one logged-in client handed to the run loop and not yet handled; reading waits
// beyond. Before login, one frame at a time: its handling decides the client's rights.
constexpr int kMaxFramesInFlight = 8;
// Descriptors kept for the server's own work (meters, files, the log) when counting clients.
constexpr size_t kReservedDescriptors = 64;
// Reads of one client per pass, so that one busy client does not hold up the others.
constexpr int kReadsPerPass = 4;
// Connections taken in per pass, and asked about in one exchange with the kernel.
constexpr int kAcceptsPerPass = 64;
constexpr size_t kReadChunk = 16 * 1024;
// Time the listener rests when accepting fails for want of resources.
constexpr int64_t kListenerRestMs = 200;
// Lines of new clients turned away: each its own kind, with no values.
constexpr char kOutOfDescriptors[] = "Out of descriptors: new clients are turned away";
constexpr char kCannotCloseInOrder[] = "new client: its socket cannot be set to close in order, client dropped";
constexpr char kNoMemoryForClient[] = "new client: out of memory, client dropped";

// A line of its own kind, with no values.
std::string line(const char* text) { return std::string(text) + "\n"; }

int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A connection turned away before anything was written to it ends with a reset: no closing
// handshake for the kernel to carry out, and nothing of it kept on this side in TIME_WAIT. The
// listener holds that close, and every connection it accepts starts with it (the kernel copies
// the listener's options), so that turning one away costs no more than closing it; a client
// that is served is given the orderly close back before anything is written to it.
constexpr struct linger kResetOnClose {1, 0};
constexpr struct linger kOrderlyClose {0, 0};

bool setClose(int fd, const struct linger& how) {
  return setsockopt(fd, SOL_SOCKET, SO_LINGER, &how, sizeof how) == 0;
}

void watch(int epoll, int fd, uint32_t events, uint64_t tag, int operation = EPOLL_CTL_ADD) {
  struct epoll_event event {};
  event.events = events;
  event.data.u64 = tag;
  epoll_ctl(epoll, operation, fd, &event);
}

// Clients may hold as many descriptors as the system lets the process have.
size_t raiseDescriptorLimit() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  if (limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  return limit.rlim_cur == RLIM_INFINITY ? 1u << 20 : static_cast<size_t>(limit.rlim_cur);
}

// Ports found taken while looking for one: the first is said as it is met, a run of them once
// with its range, so that a thousand taken ports cost two lines of the log.
class TakenPorts {
 public:
  void add(int port) {
    if (count_++ == 0) {
      first_ = port;
      eprintf(1, " -- Server Can't use port %d\n", port);
    }
    last_ = port;
  }
  // The run, once the search has ended.
  void sayRange() const {
    if (count_ > 1) eprintf(1, " -- Server Can't use ports %d-%d: %d ports in use\n", first_, last_, count_);
  }

 private:
  int count_ = 0, first_ = 0, last_ = 0;
};

int bindListener(int& port) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener < 0) {
    eprintf(kLogError, "socket(TCP) returned error %d\n", errno);
    return -1;
  }
  int one = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  TakenPorts taken;
  for (;;) {
    struct sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
    const int error = errno;
    if (error == EADDRINUSE && port != 0) taken.add(port);
    if (error != EADDRINUSE || port == 0 || port >= 65535) {
      // Only a taken port is searched past; anything else ends the server.
      taken.sayRange();
      eprintf(kLogError, "bind(TCP) returned error %d\n", error);
      close(listener);
      return kMalNetworkFatal;
    }
    ++port;
  }
  taken.sayRange();
  struct sockaddr_in bound {};
  socklen_t boundLength = sizeof bound;
  getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &boundLength);
  port = ntohs(bound.sin_port);
  eprintf(1, "MALServer started on port %d\n", port);
  setClose(listener, kResetOnClose);
  if (listen(listener, SOMAXCONN) != 0) {
    eprintf(kLogError, "listen(TCP) returned error %d\n", errno);
    close(listener);
    return -1;
  }
  return listener;
}

// The run loop's end of a connection: its log line, its state, its table entry, its sending
// thread. The lines a flood of connections would repeat are summed with the clients' refusals.
void endOnLoop(linuxMalServerMsg* client, linuxMalNetwork::End why, uint32_t value) {
  const int index = client->clientIndex();
  const std::string who = std::to_string(index) + ": ";
  const MalRepeatedLog::Figure clients{"clients", index};
  MalRepeatedLog& lines = MalServerMsg::repeatedLines();
  switch (why) {
    case linuxMalNetwork::End::kDisconnected:
      lines.note(1, "Client Disconnected", who + "Client Disconnected\n", {clients});
      break;
    case linuxMalNetwork::End::kReceiveFailed:
      lines.note(1, "recv failure", who + "recv failure (errno " + std::to_string(value) + ")\n",
                 {clients, {"errno", value}});
      break;
    case linuxMalNetwork::End::kBadFrame:
      lines.note(1, "frame length refused, connection closed",
                 who + "frame length " + std::to_string(value) + " refused, connection closed\n",
                 {clients, {"lengths", value}});
      break;
    case linuxMalNetwork::End::kNoLogin:
      lines.note(1, "no login in time, connection closed", who + "no login in time, connection closed\n", {clients});
      break;
    case linuxMalNetwork::End::kMadeRoom:
      lines.note(1, "not logged in, closed to make room for a new client",
                 who + "not logged in, closed to make room for a new client\n", {clients});
      break;
    case linuxMalNetwork::End::kNoMemory:
      lines.note(1, "out of memory for its frames, connection closed",
                 who + "out of memory for its frames, connection closed\n", {clients});
      break;
    case linuxMalNetwork::End::kStopping: break;
  }
  client->clientConnected(kClientGone);
  MalServerMsg::removeClient(client);
  client->finish();
  delete client;
  MalHeapTrim::connectionEnded();
}
}  // namespace

linuxMalNetwork& linuxMalNetwork::shared() {
  // Never destroyed: clients' frames may still report to it while the process ends.
  static linuxMalNetwork* network = new linuxMalNetwork;
  return *network;
}

size_t linuxMalNetwork::capacity() const {
  size_t settings = static_cast<size_t>(std::max(1, limits_.maxClients));
  size_t descriptors = fdCapacity_ > kReservedDescriptors ? fdCapacity_ - kReservedDescriptors : 1;
  return std::min(settings, descriptors);
}

int linuxMalNetwork::start(int port) {
  int listener = bindListener(port);
  if (listener < 0) return listener;
  fdCapacity_ = raiseDescriptorLimit();
  listener_ = listener;
  socklen_t addressLength = sizeof listenerAddress_;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&listenerAddress_), &addressLength);
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  // The wake descriptor outlives a stop (see stop()): a later start uses it again.
  if (wakeFd_ < 0) wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  reserveFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
  watch(epoll_, listener_, EPOLLIN, kListenerTag);
  watch(epoll_, wakeFd_, EPOLLIN, kWakeTag);
  stopping_ = false;
  listenerClosing_ = false;
  listenerPausedUntilMs_ = 0;
  limits_ = malServerSettings().limits;
  meterGroup_ = malServerSettings().meterGroup;
  meterGroupName_ = malGroupName(meterGroup_);
  {
    std::lock_guard<std::mutex> guard(handledLock_);
    handled_.clear();
  }
  thread_ = std::thread([this] { run(); });
  return port;
}

void linuxMalNetwork::closeListener() {
  listenerClosing_ = true;
  if (wakeFd_ >= 0) eventfd_write(wakeFd_, 1);
}

void linuxMalNetwork::stop() {
  stopping_ = true;
  if (wakeFd_ >= 0) eventfd_write(wakeFd_, 1);
  if (thread_.joinable()) thread_.join();
  // The thread has ended: what it held is this thread's now. Every connection ends.
  for (auto& [id, w] : watched_) {
    shutdown(w.fd, SHUT_RDWR);
    malServerLoop().post([client = w.client] { endOnLoop(client, End::kStopping, 0); });
  }
  watched_.clear();
  waitingForLogin_.clear();
  turnedAway_.flush();
  refused_.flush();
  for (int* fd : {&listener_, &epoll_, &reserveFd_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  // The wake descriptor stays: frames handled later still report to it.
}

void linuxMalNetwork::frameHandled(MalClientId id, bool loggedIn) {
  {
    std::lock_guard<std::mutex> guard(handledLock_);
    handled_.emplace_back(id, loggedIn);
  }
  eventfd_write(wakeFd_, 1);
}

void linuxMalNetwork::run() {
  std::vector<struct epoll_event> events(256);
  while (!stopping_) {
    int64_t now = steadyMs();
    expireLogins(now);
    turnedAway_.tick();
    refused_.tick();
    if (listenerClosing_ && listener_ >= 0) {
      epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
      shutdown(listener_, SHUT_RDWR);
      listenerClosing_ = false;
    }
    if (listenerPausedUntilMs_ != 0 && now >= listenerPausedUntilMs_) {
      listenerPausedUntilMs_ = 0;
      watch(epoll_, listener_, EPOLLIN, kListenerTag, EPOLL_CTL_MOD);
    }
    int n = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), waitMs(now));
    for (int i = 0; i < n && !stopping_; ++i) {
      uint64_t tag = events[static_cast<size_t>(i)].data.u64;
      if (tag == kWakeTag) {
        eventfd_t ignored;
        eventfd_read(wakeFd_, &ignored);
        applyHandled();
      } else if (tag == kListenerTag) {
        acceptClients();
      } else {
        readClientOrEnd(static_cast<MalClientId>(tag));
      }
    }
  }
}

int linuxMalNetwork::waitMs(int64_t nowMs) const {
  int64_t until = -1;
  for (MalClientId id : waitingForLogin_) {
    auto found = watched_.find(id);
    if (found == watched_.end() || found->second.inFlight > 0) continue;  // a handled frame wakes the loop
    until = found->second.loginDeadlineMs;
    break;
  }
  if (listenerPausedUntilMs_ != 0 && (until < 0 || listenerPausedUntilMs_ < until)) until = listenerPausedUntilMs_;
  // The counts of lines and the ends of their runs are written while nothing else happens too.
  for (const int64_t due : {turnedAway_.msUntilDue(), refused_.msUntilDue()}) {
    if (due >= 0 && (until < 0 || nowMs + due < until)) until = nowMs + due;
  }
  if (until < 0) return -1;
  return static_cast<int>(std::max<int64_t>(0, until - nowMs));
}

void linuxMalNetwork::pauseListener(int64_t nowMs) {
  if (listenerPausedUntilMs_ != 0) return;
  listenerPausedUntilMs_ = nowMs + kListenerRestMs;
  watch(epoll_, listener_, 0, kListenerTag, EPOLL_CTL_MOD);
}

void linuxMalNetwork::acceptClients() {
  // Taken in as a batch, so that the kernel is asked who made them all in one exchange.
  std::vector<int> sockets;
  std::vector<sockaddr_in> peers;
  sockets.reserve(kAcceptsPerPass);
  peers.reserve(kAcceptsPerPass);
  for (int accepted = 0; accepted < kAcceptsPerPass && listenerPausedUntilMs_ == 0; ++accepted) {
    struct sockaddr_in peer {};
    socklen_t peerLength = sizeof peer;
    int socket = accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (socket >= 0) {
      sockets.push_back(socket);
      peers.push_back(peer);
      continue;
    }
    int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK) break;
    if (error == EINTR || error == ECONNABORTED || error == EPROTO) continue;
    if ((error == EMFILE || error == ENFILE) && reserveFd_ >= 0) {
      // The kept descriptor makes room to take the client and close it at once: it learns at
      // once that it is not served, and the listener does not wake again for it.
      close(reserveFd_);
      int refused = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (refused >= 0) close(refused);
      reserveFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
      turnedAway_.note(1, kOutOfDescriptors, line(kOutOfDescriptors));
      if (refused >= 0) continue;
    } else {
      turnedAway_.note(1, "Accept returned error", "Accept returned error " + std::to_string(error) + "\n",
                       {{"errno", error}});
    }
    pauseListener(steadyMs());
    break;
  }
  admitAll(sockets, peers);
}

void linuxMalNetwork::admitAll(const std::vector<int>& sockets, const std::vector<sockaddr_in>& peers) {
  if (sockets.empty()) return;
  // Who connects, as the kernel knows it: a login is judged by the user as well as by the key,
  // and one who may not log in is closed before he takes any of the members' room.
  errno = 0;
  std::vector<std::optional<uint32_t>> users;
  try {
    users = MalLoopbackPeer::connectorOwners(listenerAddress_, peers);
  } catch (const std::bad_alloc&) {
    users.clear();  // no memory to ask with: nobody is named, and every one is turned away
  }
  const bool noDescriptors = errno == EMFILE || errno == ENFILE;
  for (size_t i = 0; i < sockets.size(); ++i) {
    admit(sockets[i], peers[i], i < users.size() ? users[i] : std::nullopt, noDescriptors);
  }
}

bool linuxMalNetwork::mayLogIn(std::optional<uint32_t> user, int64_t nowMs) {
  if (!user) {
    refused_.refuse(user, [] { return std::string("the kernel cannot tell which user connects"); });
    return false;
  }
  if (verdicts_.mayLogIn(*user, nowMs)) return true;
  refused_.refuse(user,
                  [&] { return "uid " + std::to_string(*user) + " is not a member of the group " + meterGroupName_; });
  return false;
}

void linuxMalNetwork::admit(int socket, const sockaddr_in& peer, std::optional<uint32_t> user, bool noDescriptors) {
  if (!user && noDescriptors) {
    // No descriptor was left to ask the kernel with: as when none is left to accept with.
    close(socket);
    turnedAway_.note(1, kOutOfDescriptors, line(kOutOfDescriptors));
    return;
  }
  if (!mayLogIn(user, steadyMs())) {
    close(socket);
    return;
  }
  if (watched_.size() >= capacity()) {
    const auto held = static_cast<int64_t>(watched_.size());
    turnedAway_.note(1, "Client refused: no room", "Client refused: " + std::to_string(held) + " clients already\n",
                     {{"clients already", held}});
    close(socket);
    return;
  }
  if (!setClose(socket, kOrderlyClose)) {
    // A client is never served on a socket whose close would drop what it was sent.
    turnedAway_.note(1, kCannotCloseInOrder, line(kCannotCloseInOrder));
    close(socket);
    return;
  }
  makeRoomForLogin();
  std::unique_ptr<linuxMalServerMsg> client;
  try {
    client = std::make_unique<linuxMalServerMsg>(socket);
  } catch (const std::bad_alloc&) {
    close(socket);  // not the client's yet
  }
  if (client) client->setPeerUser(user);
  if (!client || !watchClient(client, peer)) {
    // Only this client is lost; nothing of it stays entered (its destructor closes its socket).
    turnedAway_.note(1, kNoMemoryForClient, line(kNoMemoryForClient));
  }
}

std::vector<MalClientId> linuxMalNetwork::silentLogins() const {
  std::vector<MalClientId> silent;
  for (MalClientId id : waitingForLogin_) {
    auto found = watched_.find(id);
    if (found != watched_.end() && found->second.inFlight == 0) silent.push_back(id);
  }
  return silent;
}

void linuxMalNetwork::makeRoomForLogin() {
  // Clients that have not logged in yet never keep out one that will: the oldest of those
  // that sent nothing to log in with make room. All of them are read first: a burst of
  // arrivals is accepted before anyone is read, and one whose login waits to be read (or is
  // being handled) is not silent. Counting those would close a client that came a moment
  // before its login reached the server.
  size_t pendingCap = static_cast<size_t>(std::max(1, limits_.maxLoginPending));
  std::vector<MalClientId> silent = silentLogins();
  if (silent.size() < pendingCap) return;
  for (MalClientId id : silent) readClientOrEnd(id);  // may end it, or put its login in flight
  silent = silentLogins();
  for (size_t i = 0; i + pendingCap <= silent.size(); ++i) endConnection(silent[i], End::kMadeRoom);
}

bool linuxMalNetwork::watchClient(std::unique_ptr<linuxMalServerMsg>& client, const sockaddr_in& peer) {
  MalClientId id = client->connectionId();
  char address[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address);
  linuxMalServerMsg* raw = client.get();
  bool posted = false;
  try {
    std::function<void()> arrive = [raw, text = std::string(address)] {
      int index = MalServerMsg::addClient(raw);
      eprintf(0, "%d: Handling client %s\n", index, text.c_str());
      raw->clientConnected(kClientConnected);
    };
    Watched& w = watched_[id];
    w.client = raw;
    w.fd = raw->socket();
    w.loginDeadlineMs = steadyMs() + std::max(1, limits_.loginTimeoutMs);
    waitingForLogin_.push_back(id);
    posted = malServerLoop().post(std::move(arrive));
  } catch (const std::bad_alloc&) {
  }
  if (!posted) {
    watched_.erase(id);
    if (!waitingForLogin_.empty() && waitingForLogin_.back() == id) waitingForLogin_.pop_back();
    return false;
  }
  client.release();  // the run loop owns it now; endConnection has it ended there
  watch(epoll_, raw->socket(), EPOLLIN | EPOLLRDHUP, id);
  return true;
}

void linuxMalNetwork::readClientOrEnd(MalClientId id) {
  try {
    readClient(id);
  } catch (const std::bad_alloc&) {
    // No memory for this client's bytes: it goes, the others stay.
    endConnection(id, End::kNoMemory);
  }
}

void linuxMalNetwork::readClient(MalClientId id) {
  auto found = watched_.find(id);
  if (found == watched_.end()) return;
  Watched& w = found->second;
  uint8_t buffer[kReadChunk];
  for (int pass = 0; pass < kReadsPerPass && w.reading; ++pass) {
    ssize_t n = recv(w.fd, buffer, sizeof buffer, 0);
    if (n == 0) return endConnection(id, End::kDisconnected);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      return endConnection(id, End::kReceiveFailed, static_cast<uint32_t>(errno));
    }
    w.reader.feed(buffer, static_cast<size_t>(n));
    passFrames(id, w);
    if (watched_.find(id) == watched_.end()) return;  // ended by a broken frame
  }
}

void linuxMalNetwork::passFrames(MalClientId id, Watched& w) {
  for (;;) {
    int limit = w.loggedIn ? kMaxFramesInFlight : 1;
    if (w.inFlight >= limit) return setReading(id, w, false);
    MalFrame frame;
    MalFrameReader::Status status = w.reader.next(frame);
    if (status == MalFrameReader::Status::kNeedMore) return setReading(id, w, true);
    if (status != MalFrameReader::Status::kFrame) return endConnection(id, End::kBadFrame, w.reader.badLength());
    ++w.inFlight;
    malServerLoop().post([client = w.client, frame = std::move(frame)] {
      client->processMalMsgFromClient(frame);
      shared().frameHandled(client->connectionId(), client->state() == kClientLoggedIn);
    });
  }
}

void linuxMalNetwork::setReading(MalClientId id, Watched& w, bool reading) {
  if (w.reading == reading) return;
  w.reading = reading;
  // A paused client leaves the epoll set altogether: its bytes, or its hang-up, wait in the
  // system until it is read again. Watching it for hang-ups only would not do: a hang-up stays
  // reported (level-triggered) and the loop would spin until the client's frames are handled.
  if (reading) {
    watch(epoll_, w.fd, EPOLLIN | EPOLLRDHUP, id);
  } else {
    epoll_ctl(epoll_, EPOLL_CTL_DEL, w.fd, nullptr);
  }
}

void linuxMalNetwork::applyHandled() {
  std::vector<std::pair<MalClientId, bool>> handled;
  {
    std::lock_guard<std::mutex> guard(handledLock_);
    handled.swap(handled_);
  }
  for (auto [id, loggedIn] : handled) {
    auto found = watched_.find(id);
    if (found == watched_.end()) continue;
    Watched& w = found->second;
    --w.inFlight;
    if (loggedIn && !w.loggedIn) {
      w.loggedIn = true;
      w.reader.setMaxLength(kMalServerMaxFrameLength);
      for (auto at = waitingForLogin_.begin(); at != waitingForLogin_.end(); ++at) {
        if (*at == id) {
          waitingForLogin_.erase(at);
          break;
        }
      }
    }
    passFrames(id, w);
  }
}

void linuxMalNetwork::expireLogins(int64_t nowMs) {
  // In arrival order, so in order of deadlines. A client whose frame is being handled is let be:
  // a busy server must not close the logins it has not come to yet; it is looked at again once
  // the frame has been handled.
  std::vector<MalClientId> late;
  for (MalClientId id : waitingForLogin_) {
    const Watched& w = watched_[id];
    if (w.loginDeadlineMs > nowMs) break;
    if (w.inFlight == 0) late.push_back(id);
  }
  for (MalClientId id : late) endConnection(id, End::kNoLogin);
}

void linuxMalNetwork::endConnection(MalClientId id, End why, uint32_t value) {
  auto found = watched_.find(id);
  if (found == watched_.end()) return;
  if (found->second.reading) epoll_ctl(epoll_, EPOLL_CTL_DEL, found->second.fd, nullptr);
  shutdown(found->second.fd, SHUT_RDWR);
  linuxMalServerMsg* client = found->second.client;
  watched_.erase(found);
  for (auto at = waitingForLogin_.begin(); at != waitingForLogin_.end(); ++at) {
    if (*at == id) {
      waitingForLogin_.erase(at);
      break;
    }
  }
  malServerLoop().post([client, why, value] { endOnLoop(client, why, value); });
}

// ---- The server's network ----

int linuxMalNetwork::startServerNetwork(int port) { return start(port); }

void linuxMalNetwork::shutdownServer() { closeListener(); }

void linuxMalNetwork::stopServerNetwork() {
  stop();
  MalRunLoop& loop = malServerLoop();
  loop.runUntil([] { return MalServerMsg::allClients().empty(); }, 5000);
  MalServerMsg::repeatedLines().flush();
}
