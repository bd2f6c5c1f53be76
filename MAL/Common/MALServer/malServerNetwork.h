#pragma once
// The platform's network server (one implementation per platform).

// Listens on 127.0.0.1 at `port` or the next free port above it (0: any free port) and starts
// accepting clients. Returns the port, or -1.
int startServerNetwork(int port);
// Shuts the listening socket down (clients keep being served).
void shutdownServer();
// Shuts the listener down, ends every client connection and waits for their threads. Runs on the
// server's run loop thread, outside of any task of that loop.
void stopServerNetwork();

// A send that has not finished after this many milliseconds drops the client.
extern int malSendTimeoutMs;
