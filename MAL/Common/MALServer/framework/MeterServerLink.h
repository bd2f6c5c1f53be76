#pragma once
// The device server as the drivers of a meter family see it: what a driver sends to the clients.
// Every family holds one; tests put recorders in its place. An empty member sends nothing.
#include <cstdint>
#include <functional>

#include "malProtocol.h"

struct MeterDataRecord;

struct MeterServerLink {
  // Sends one record to every client connected to the meter.
  std::function<void(uint16_t serverRef, const MeterDataRecord* record)> sendMeterRecord;
  // Sends kClientPrivMeterState with `state` to every logged-in client.
  std::function<void(uint16_t serverRef, uint16_t state)> sendMeterState;
  // Sends a frame (command, serverRef, 16-bit value, payload) to one client; -1 when it is gone.
  std::function<int(MalClientId client, uint16_t command, uint16_t serverRef, uint16_t value, const void* payload,
                    uint32_t length)>
      sendToClient;
  // True while the client is connected.
  std::function<bool(MalClientId client)> clientConnected;
  // Asks every launch client to start the application(s) of `text`.
  std::function<void(uint16_t serverRef, const char* text)> launchApp;

  // The device server's own functions.
  static MeterServerLink server();
  // `link`, or the server's when nothing is set in it.
  static MeterServerLink orServer(MeterServerLink link);
  bool empty() const;

  // A terminal reply (kClientPrivTermRsp: the text and its NUL) to `client` while it is
  // connected; nothing for kMalNoClient.
  void sendTermReply(MalClientId client, uint16_t serverRef, const char* reply) const;
  // The family's launch path to the launch clients, when its auto-launch is on.
  void sendLaunchPath(uint16_t serverRef, bool autoLaunch, const char* launchPath) const;
};
