#pragma once
// The network side of a MALClient on Linux (its MalClientNetwork): one background thread that
// finds the device server on the loopback interface, logs in, reads the server's frames and hands
// each to the client, and starts over whenever the connection ends. It also carries the one send
// path of the client. A failure met at every attempt (no server, a server that turns the user
// away) is logged once, then summed while it lasts, and its end once the server answers again.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "MalClientNetwork.h"
#include "MalRepeatedLog.h"

class MalClientNetworkEvents;

class MalNetworkClient : public MalClientNetwork {
 public:
  // Port tried when neither the caller nor the server prefs name one.
  static constexpr uint16_t kDefaultPort = 5327;
  // Time between two attempts to reach the server.
  static constexpr unsigned kDefaultRetryMs = 3000;

  explicit MalNetworkClient(MalClientNetworkEvents& client);
  ~MalNetworkClient() override;
  MalNetworkClient(const MalNetworkClient&) = delete;
  MalNetworkClient& operator=(const MalNetworkClient&) = delete;

  // Remembers the port (0: the default) and starts the thread; 0 when it started.
  int startClientNetwork(int port) override;
  // Ends the thread and the connection; no callback of the client runs after it returns.
  // From the network thread itself (inside a callback) it only asks the thread to end. Safe
  // from several threads at once.
  void stop() override;

  // Sends a whole frame; frames of concurrent callers never interleave. 0 when every byte went
  // out, -1 when there is no connection or the send failed (the connection is then ended).
  int sendToMalServer(const void* frame, size_t length) override;

  // Makes the network thread look again at the nearest answer time-out (a write was sent).
  void wake() override;

  void setRetryIntervalMs(unsigned ms) override;
  void attemptFailed(int level, std::string_view name, const std::string& line,
                     std::initializer_list<MalRepeatedLog::Figure> figures = {}) override;
  bool isConnected() const;
  bool onNetworkThread() const;

 private:
  void run();
  // One connection: connect, check who listens, log in, read until it ends. False when the
  // server did not answer or the listener is not the device server's.
  bool serveOneConnection(int fd, uint16_t port);
  void readFrames(int fd);
  // Waits out the retry interval; false when asked to stop meanwhile.
  bool waitBeforeRetry();
  bool stopping() const;
  // How long a read may wait for the server: until the nearest answer time-out, or -1 (no end).
  int readWaitMs() const;
  // Shuts the current connection down so that a blocked read returns; the network thread alone
  // closes the descriptor, so it is never reused under a running read. Needs the send lock.
  void shutdownLocked();
  void receiveFailed(int error);
  // The server answered: the failures that came before are over.
  void answered();

  MalClientNetworkEvents& client_;
  uint16_t port_ = kDefaultPort;
  // Start and stop of the thread (never taken on the thread itself).
  std::mutex lifeMutex_;
  std::thread thread_;
  std::atomic<std::thread::id> networkThreadId_{};

  // The socket is replaced at every reconnect; senders use it only under this lock.
  mutable std::mutex sendMutex_;
  int socket_ = -1;

  mutable std::mutex stateMutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  unsigned retryMs_ = kDefaultRetryMs;
  // Wakes a waiting read for a stop request or a new answer time-out.
  const int wakeFd_;

  std::mutex failuresMutex_;
  MalRepeatedLog failures_;
};
