#pragma once
// The device server's network thread on Linux: accepts clients on 127.0.0.1, reads every
// client's bytes (one epoll loop, no thread per connection), cuts them into frames and hands
// the frames to the server's run loop. A connection whose user may not log in (the kernel names
// the user at accept) is closed at once and takes no room. It keeps connections bounded: at most the settings'
// number at once, connections not yet logged in have their own cap (the oldest makes room for
// a new one, so they never keep a client with a key out) and a login deadline, and before login
// only a login-sized frame is read. A connection that cannot be set up loses only that client;
// running out of descriptors turns new clients away at once instead of leaving them hanging.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <netinet/in.h>
#include <thread>
#include <utility>
#include <vector>

#include "MALServerMain.h"
#include "MalLoginVerdicts.h"
#include "MalRefusedUsers.h"
#include "MalRepeatedLog.h"
#include "MalServerPeers.h"
#include "linuxMalNetworkServer.h"
#include "malProtocol.h"
#include "malServerNetwork.h"

class linuxMalNetwork : public MalServerNetwork {
 public:
  static linuxMalNetwork& shared();

  // The network the program hands the server (malSetServerNetwork).
  int startServerNetwork(int port) override;
  void shutdownServer() override;
  void stopServerNetwork() override;

  // Why a connection ended (the run loop logs it).
  enum class End { kDisconnected, kReceiveFailed, kBadFrame, kNoLogin, kMadeRoom, kNoMemory, kStopping };

  // What startServerNetwork, shutdownServer and stopServerNetwork do on the network thread's side.
  int start(int port);
  void closeListener();
  void stop();

  // A frame of the client `id` has been handled on the run loop (any thread).
  void frameHandled(MalClientId id, bool loggedIn);

 private:
  struct Watched {
    linuxMalServerMsg* client = nullptr;
    int fd = -1;
    MalFrameReader reader{kMalServerLoginFrameLength};
    int inFlight = 0;
    bool loggedIn = false;
    bool reading = true;  // in the epoll set; false while its frames in flight are at the limit
    int64_t loginDeadlineMs = 0;
  };
  void run();
  void acceptClients();
  // Asks the kernel who made the connections just taken in, all at once, and admits each.
  void admitAll(const std::vector<int>& sockets, const std::vector<sockaddr_in>& peers);
  // `user`: who made the connection, as the kernel said; `noDescriptors`: none was left to ask with.
  void admit(int socket, const sockaddr_in& peer, std::optional<uint32_t> user, bool noDescriptors);
  // True when `user` may log in; else the refusal is counted (the caller closes the connection).
  bool mayLogIn(std::optional<uint32_t> user, int64_t nowMs);
  // Ends the oldest silent clients not logged in while they are at their cap.
  void makeRoomForLogin();
  // Clients not logged in with no frame being handled, oldest first.
  std::vector<MalClientId> silentLogins() const;
  // Enters the client in the loop and the run loop's table; false (nothing entered) when it
  // cannot be, and then `client` still owns its socket.
  bool watchClient(std::unique_ptr<linuxMalServerMsg>& client, const sockaddr_in& peer);
  void readClient(MalClientId id);
  // readClient, ending only this client when its bytes find no memory.
  void readClientOrEnd(MalClientId id);
  // Hands complete frames of `w` to the run loop while it may have more in flight.
  void passFrames(MalClientId id, Watched& w);
  void setReading(MalClientId id, Watched& w, bool reading);
  // Takes the connection out of the loop and has the run loop end it (and log `why`).
  void endConnection(MalClientId id, End why, uint32_t value = 0);
  void applyHandled();
  void expireLogins(int64_t nowMs);
  int waitMs(int64_t nowMs) const;
  void pauseListener(int64_t nowMs);
  size_t capacity() const;

  int listener_ = -1;
  sockaddr_in listenerAddress_{};  // every accepted connection's own address
  int epoll_ = -1;
  int wakeFd_ = -1;
  int reserveFd_ = -1;  // given up to accept and close a client when descriptors run out
  std::atomic<bool> stopping_{false};
  std::atomic<bool> listenerClosing_{false};
  std::thread thread_;
  int64_t listenerPausedUntilMs_ = 0;
  size_t fdCapacity_ = 0;
  MalServerLimits limits_;  // as they were at the start
  int meterGroup_ = -1;      // the group whose members may log in, as it was at the start
  std::string meterGroupName_;

  // Network thread only (and stop(), once the thread has ended).
  std::map<MalClientId, Watched> watched_;
  std::deque<MalClientId> waitingForLogin_;  // in arrival order
  MalRepeatedLog turnedAway_{MalRepeatedLog::kReportMs};
  MalRefusedUsers refused_;
  MalLoginVerdicts verdicts_{[this](uint32_t user) { return malUserMayLogIn(user, meterGroup_); }};

  std::mutex handledLock_;
  std::vector<std::pair<MalClientId, bool>> handled_;
};
