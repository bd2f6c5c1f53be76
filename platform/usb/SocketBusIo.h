#pragma once
// The socket work shared by both sides of the socket bus (SocketBusProtocol.h): connecting,
// sending whole buffers, reading the greeting, draining what arrived, and a device's listening
// socket that appears in the folder only once it accepts.
#include <string>
#include <vector>

#include "SocketBusProtocol.h"

namespace vantrel::usb::socketbus {

// A connected stream socket to `path`, or -1.
int connectTo(const std::string& path);
// Sends every byte, waiting up to `waitMs` each time the peer's buffer is full.
bool sendAll(int fd, const std::vector<uint8_t>& bytes, int waitMs = 2000);
// Waits up to `waitMs` for the first whole frame; the bytes after it stay in *rest.
bool readFirstFrame(int fd, int waitMs, Frame* first, std::vector<uint8_t>* rest);
// The bytes a reader has still to take after the first of `frames`: the later frames, then the
// `unframed` bytes that followed them.
std::vector<uint8_t> afterFirstFrame(const std::vector<Frame>& frames, const std::vector<uint8_t>& unframed);
// Appends what can be read without waiting; false when the peer closed or the socket failed.
bool drain(int fd, std::vector<uint8_t>& buffer);
// A non-blocking listening socket at folder/fileName, made under a hidden name and renamed, so
// that the host never meets a socket that does not accept yet. -1 with the reason in *error.
int listenAt(const std::string& folder, const std::string& fileName, std::string* error);

}  // namespace vantrel::usb::socketbus
