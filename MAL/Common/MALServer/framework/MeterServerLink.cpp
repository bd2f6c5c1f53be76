/*
 * Fills a meter family's link with the device server's own functions and puts two guarded senders
 * on top of it, which drop a message when the member it needs is not set.
 */
#include "MeterServerLink.h"

#include <cstring>

#include "MalServerDriver.h"

MeterServerLink MeterServerLink::server() {
  MeterServerLink link;
  link.sendMeterRecord = MalServerSendMeterRecord;
  link.sendMeterState = MalServerSendMeterState;
  link.sendToClient = MalServerSendToClient;
  link.clientConnected = MalServerClientConnected;
  link.launchApp = ::launchApp;
  return link;
}

// One set member is enough to keep `link` as given; its unset members are not filled in from the
// server.
MeterServerLink MeterServerLink::orServer(MeterServerLink link) { return link.empty() ? server() : link; }

bool MeterServerLink::empty() const {
  return !sendMeterRecord && !sendMeterState && !sendToClient && !clientConnected && !launchApp;
}

void MeterServerLink::sendTermReply(MalClientId client, uint16_t serverRef, const char* reply) const {
  if (client == kMalNoClient || !sendToClient || reply == nullptr) return;
  if (clientConnected && !clientConnected(client)) return;
  // The length counts the NUL: "OK" goes out as 3 bytes.
  sendToClient(client, kClientCmmdPrivData, serverRef, kClientPrivTermRsp, reply,
               static_cast<uint32_t>(strlen(reply) + 1));
}

void MeterServerLink::sendLaunchPath(uint16_t serverRef, bool autoLaunch, const char* launchPath) const {
  if (autoLaunch && launchApp) launchApp(serverRef, launchPath);
}
