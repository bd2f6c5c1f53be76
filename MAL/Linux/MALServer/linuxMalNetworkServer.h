#pragma once
// One TCP client of the device server on Linux. The network thread (linuxMalNetwork) reads its
// frames and hands them to the server's run loop; a sending thread of its own carries the
// queued frames out. A client that stops reading is dropped after the send time-out; neither
// it nor a slow one stalls the server or its other clients.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <vector>

#include "malServerMsg.h"

class linuxMalServerMsg : public MalServerMsg {
 public:
  explicit linuxMalServerMsg(int socket);
  ~linuxMalServerMsg() override;

  int sendToMalClient(std::vector<uint8_t> frame) override;

  // Shuts the socket down; the network thread then ends the connection. Any thread.
  void hangUp();
  // Stops the sending thread and waits for it (run loop, once the connection has ended).
  void finish();
  int socket() const { return socket_; }

 private:
  // Starts the sending thread; false (errno set) when no thread can be made.
  bool startSending();
  static void* sendThreadMain(void* self);
  void clientSendThread();
  // Sends all of `frame`, waiting while the socket is full; false when the client is dropped.
  bool sendAll(const std::vector<uint8_t>& frame);

  const int socket_;
  pthread_t sender_{};
  bool senderRunning_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::vector<uint8_t>> outgoing_;
  size_t outgoingBytes_ = 0;
  bool closing_ = false;
};

// The largest frame (length field) a logged-in client may send: room for any update image.
constexpr uint32_t kMalServerMaxFrameLength = 16 * 1024 * 1024;
// The largest frame before login: a login frame, with room for one of a wrong length (refused
// as a login, the connection stays), and nothing that would cost memory.
constexpr uint32_t kMalServerLoginFrameLength = 64;
// Bytes queued for one client beyond which it counts as not reading.
constexpr size_t kMalServerMaxQueuedBytes = 32 * 1024 * 1024;
