#pragma once
// The network the device server serves its clients through. The platform makes one and hands it
// to the server (malSetServerNetwork), so that the server's core never includes the platform's
// network code, which itself builds on the core.
class MalServerNetwork {
 public:
  virtual ~MalServerNetwork() = default;

  // Listens on 127.0.0.1 at `port` or the next free port above it (0: any free port) and starts
  // accepting clients. Returns the port; -1 when the server has to run without clients (no
  // socket, no listener); kMalNetworkFatal when the port cannot be bound for any reason but
  // being taken, which ends the server with status 1.
  virtual int startServerNetwork(int port) = 0;
  // Shuts the listening socket down (clients keep being served).
  virtual void shutdownServer() = 0;
  // Shuts the listener down, ends every client connection and waits for their threads. Runs on
  // the server's run loop thread, outside of any task of that loop.
  virtual void stopServerNetwork() = 0;
};

constexpr int kMalNetworkFatal = -2;
