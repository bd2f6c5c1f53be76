#pragma once
// One TCP client of the device server on Linux. The network thread (linuxMalNetwork) reads its
// frames and hands them to the server's run loop; a sending thread of its own carries the
// queued frames out, everything queued since its last write in one gathered write where the
// socket takes it, without waiting for the client's acknowledgements (no Nagle delay). A
// client that stops reading is dropped after the send time-out; neither it nor a slow one
// stalls the server or its other clients, which are served in parallel.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <vector>

#include "malServerMsg.h"

class linuxMalServerMsg : public MalServerMsg {
 public:
  explicit linuxMalServerMsg(int socket);
  ~linuxMalServerMsg() override;

  int sendToMalClient(std::vector<uint8_t> frames) override;
  int sendCompletedToMalClient(std::vector<uint8_t> bytes, const FrameCompletion& complete) override;
  std::vector<uint8_t> takeSpareBuffer() override;

  // Shuts the socket down; the network thread then ends the connection. Any thread.
  void hangUp();
  // Stops the sending thread and waits for it (run loop, once the connection has ended).
  void finish();
  int socket() const { return socket_; }

 private:
  // Bytes queued for the sending thread, with what makes them frames there (or nothing).
  struct Outgoing {
    std::vector<uint8_t> bytes;
    FrameCompletion complete;
  };
  int queue(Outgoing outgoing);
  // Starts the sending thread; false (errno set) when no thread can be made.
  bool startSending();
  static void* sendThreadMain(void* self);
  void clientSendThread();
  // Sends all of `frames`, waiting while the socket is full; false when the client is dropped.
  bool sendAll(const std::vector<std::vector<uint8_t>>& frames);
  // Keeps the largest of the buffers just sent for the next long answer (under mutex_).
  void keepSpare(std::vector<std::vector<uint8_t>>& sent);

  const int socket_;
  pthread_t sender_{};
  bool senderRunning_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Outgoing> outgoing_;  // the sending thread takes them all at once
  size_t outgoingBytes_ = 0;  // queued or being sent
  std::vector<uint8_t> spare_;  // the largest buffer sent lately, emptied
  bool closing_ = false;
};

// A send that has not finished after this many milliseconds drops the client.
extern int malSendTimeoutMs;

// The largest frame (length field) a logged-in client may send: room for any update image.
constexpr uint32_t kMalServerMaxFrameLength = 16 * 1024 * 1024;
// The largest frame before login: a login frame, with room for one of a wrong length (refused
// as a login, the connection stays), and nothing that would cost memory.
constexpr uint32_t kMalServerLoginFrameLength = 64;
// The largest buffer of sent frames a client keeps for its next long answer (a full read is
// about half a megabyte).
constexpr size_t kMalServerMaxSpareBytes = 4 * 1024 * 1024;
// Bytes queued for one client beyond which it counts as not reading.
constexpr size_t kMalServerMaxQueuedBytes = 32 * 1024 * 1024;
