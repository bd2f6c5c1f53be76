#pragma once
// The device server's side of one client connection: login and rights, every client command,
// the write path, and the class-wide broadcasts to all clients. Everything here runs on the
// server's run loop; the platform connection only delivers frames and carries bytes out.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "MalRepeatedLog.h"
#include "malProtocol.h"

struct MeterCollection;
struct MeterDataRecord;
struct malDevice;
class MalServerDriver;

enum stateType { kClientGone = 0, kClientConnected = 1, kClientLoggedIn = 2 };
enum MalPrivilege { kPrivNone = 0, kPrivReadOnly = 1, kPrivReadWrite = 2, kPrivLaunch = 3 };

class MalServerMsg {
 public:
  MalServerMsg();
  virtual ~MalServerMsg();
  MalServerMsg(const MalServerMsg&) = delete;
  MalServerMsg& operator=(const MalServerMsg&) = delete;

  // Hands whole frames to the connection: one frame, or the frames of one answer back to back,
  // which go out in this order. 0 when accepted, -1 when the connection is closing.
  virtual int sendToMalClient(std::vector<uint8_t> frames) = 0;
  // Bytes that `complete` turns into whole frames where they go out (on the connection's
  // sending thread, where it has one), in order with every other frame; the default completes
  // them at once. 0 when accepted, -1 when the connection is closing.
  using FrameCompletion = std::function<void(std::vector<uint8_t>& bytes)>;
  virtual int sendCompletedToMalClient(std::vector<uint8_t> bytes, const FrameCompletion& complete);
  // An empty buffer that held frames already sent, to build the next long answer in without
  // fresh memory (fresh pages cost more than the building); empty when there is none.
  virtual std::vector<uint8_t> takeSpareBuffer() { return {}; }

  // Frame builders; -3 when the client is not logged in, -4 for a plain payload that is too
  // large, else the result of sendToMalClient.
  int sendCmmdPayloadToClient(uint16_t command, const void* payload, size_t length);
  int sendCmmdU16PayloadToClient(uint16_t command, uint16_t serverRef, const void* payload,
                                 size_t length);
  int sendCmmd2U16PayloadToClient(uint16_t command, uint16_t serverRef, uint16_t value,
                                  const void* payload, size_t length);

  void processMalMsgFromClient(const MalFrame& frame);
  void clientConnected(int state);
  int sendMeterDataToClient(uint16_t serverRef, const MeterCollection* collection);

  int clientIndex() const { return clientIndex_; }
  MalClientId connectionId() const { return connectionId_; }
  int state() const { return state_; }
  int privilege() const { return privilege_; }
  // The user the kernel names for the client's socket, set as the connection is made; empty
  // when it could not tell (such a client never logs in).
  void setPeerUser(std::optional<uint32_t> uid) { peerUser_ = uid; }
  bool isConnectedTo(uint16_t serverRef) const { return connected_.count(serverRef) != 0; }

  // ---- The client table (run loop only) ----
  // Enters a new connection at the first free index; returns the index.
  static int addClient(MalServerMsg* client);
  // Takes a connection out of the table (after clientConnected(0)).
  static void removeClient(MalServerMsg* client);
  static MalServerMsg* findClient(int clientIndex);
  static MalServerMsg* findConnection(MalClientId connectionId);
  static std::vector<MalServerMsg*> allClients();

  // ---- Broadcasts ----
  static void deviceAttached(malDevice& device);
  static void deviceDetached(malDevice& device);
  static void meterReadComplete(malDevice& device);
  static void sendMeterRecord(uint16_t serverRef, const MeterDataRecord* record);
  static void sendServerState(uint8_t flag);
  static void sendMeterState(uint16_t serverRef, uint16_t state);
  static bool sendToLaunchClients(uint16_t serverRef, const char* text);

  // The lines clients can make the server repeat (refusals, connections ended), summed across
  // clients: a flood of connections is summed as one client's refusals are, each summary
  // naming the clients it counts. Run loop only.
  static MalRepeatedLog& repeatedLines();

  // Completion of a driver write (`context` is the writing connection's id).
  static void writeMeterDataCompletion(MalServerDriver* driver, void* context, bool ok);

 private:
  // False (and the refusal logged) when the client may not be sent this yet.
  bool maySend(bool evenBeforeLogin);
  int send(std::vector<uint8_t> frame, bool evenBeforeLogin = false);
  // A refused or broken request: logged once per kind (its format) while the kind repeats,
  // later ones counted (repeatedLines()), so that no client can flood the log. Written at the
  // default level (1) at least.
  void refuse(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  bool mayWrite() const;
  bool mayManage() const;
  bool isWriterOf(const malDevice& device) const;
  void dropWriterRoles();

  void handleLogin(const MalFrame& frame);
  // False (the refusal logged with the user's id) when the user may not log in at all.
  bool peerMayLogIn();
  void answerLoginRefused();
  void handleConnect(const MalFrame& frame);
  void handleRead(const MalFrame& frame);
  void handleUpdate(const MalFrame& frame, bool iso);
  void handlePrivData(const MalFrame& frame);
  void handleSaveMalFile(const MalFrame& frame);
  void handleLoadMalFile(const MalFrame& frame);
  void handleDetachMalFile(const MalFrame& frame);
  void handleSetAutoLaunch(const MalFrame& frame);
  void handleOther(const MalFrame& frame);
  void writeMeterDataToDevice(uint16_t serverRef, const uint8_t* records, size_t length);
  void answerWrite(uint16_t serverRef, uint32_t types, int16_t result);

  int clientIndex_ = -1;
  MalClientId connectionId_ = kMalNoClient;
  int state_ = kClientConnected;
  int privilege_ = kPrivNone;
  std::optional<uint32_t> peerUser_;
  bool readWriteLogin_ = false;  // logged in with the read-write key (kept through LaunchSignon)
  std::set<uint16_t> connected_;
  // Reads that wait for their meter's read to end: serverRef -> requests not yet answered.
  // Each request is answered once, whatever other meters are read meanwhile.
  std::map<uint16_t, int> pendingReads_;
  uint32_t writeTypes_ = 0;  // bit 1 << type of the write in progress
  uint16_t writeServerRef_ = 0;
};
