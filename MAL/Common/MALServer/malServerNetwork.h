#pragma once
// The platform's network server (one implementation per platform).

// Listens on 127.0.0.1 at `port` or the next free port above it (0: any free port) and starts
// accepting clients. Returns the port; -1 when the server has to run without clients (no
// socket, no listener); kMalNetworkFatal when the port cannot be bound for any reason but
// being taken, which ends the server with status 1.
int startServerNetwork(int port);
constexpr int kMalNetworkFatal = -2;
// Shuts the listening socket down (clients keep being served).
void shutdownServer();
// Shuts the listener down, ends every client connection and waits for their threads. Runs on the
// server's run loop thread, outside of any task of that loop.
void stopServerNetwork();

// A send that has not finished after this many milliseconds drops the client.
extern int malSendTimeoutMs;
