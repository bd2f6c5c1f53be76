#pragma once
// One TCP client of the device server on Linux: a reading thread that cuts the byte stream into
// frames and hands them to the server's run loop, and a sending thread that carries queued frames
// out. A client that stops reading is dropped after the send time-out, and one that sends a
// broken stream (absurd length) is closed; neither stalls the server or its other clients.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "malServerMsg.h"

class linuxMalServerMsg : public MalServerMsg {
 public:
  explicit linuxMalServerMsg(int socket);
  ~linuxMalServerMsg() override;

  int sendToMalClient(std::vector<uint8_t> frame) override;

  // Starts the reading and sending threads.
  void start();
  // Shuts the socket down; the reading thread then ends the connection.
  void hangUp();
  // Waits for both threads and closes the socket (run loop, after the reading thread posted its end).
  void finish();

 private:
  void clientReadThread();
  void clientSendThread();
  void frameHandled();

  int socket_;
  std::thread reader_;
  std::thread sender_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::vector<uint8_t>> outgoing_;
  size_t outgoingBytes_ = 0;
  int framesInFlight_ = 0;
  bool closing_ = false;
};

// The largest frame (length field) a client may send: room for any update image.
constexpr uint32_t kMalServerMaxFrameLength = 16 * 1024 * 1024;
// Bytes queued for one client beyond which it counts as not reading.
constexpr size_t kMalServerMaxQueuedBytes = 32 * 1024 * 1024;
