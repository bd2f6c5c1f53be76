/*
 * Speaks the client protocol: checks each frame against the login and the client's rights, then
 * turns it into device-table or driver calls and answer frames. processMalMsgFromClient picks the
 * handler, and before login only a login frame gets through. Reads of data that are not ready are
 * counted in pendingReads_ and answered by meterReadComplete; a write that started is answered by
 * writeMeterDataCompletion, one at a time per client. Clients sit in a table whose indexes are
 * reused, so work that may outlast a connection carries its connection id instead. Table changes
 * arrive through the listener that addClient sets and go to the logged-in clients.
 */
#include "malServerMsg.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "MALMeterData.h"
#include "MALServerMain.h"
#include "MalFullRead.h"
#include "MalServerDriver.h"
#include "MalServerPeers.h"
#include "MalServerSettings.h"
#include "fileio.h"
#include "malDeviceTable.h"

namespace {
// Holds plain pointers and does not own the clients. A null slot is free and is taken by the next
// client, so an index names a connection only as long as that connection is in the table.
std::vector<MalServerMsg*>& clientTable() {
  static std::vector<MalServerMsg*> table;
  return table;
}
std::atomic<MalClientId> lastConnectionId{kMalNoClient};

// Record types in the order their write answers go out (1, 2, 5, 6 are the writable ones).
constexpr uint16_t kAnswerOrder[] = {kMeterTopRecord,     kMeterSecondRecord,     kMeterTagRecord,
                                     kMeterReminderRecord, kMeterResultRecord,    kMeterEventRecord,
                                     kMeterTagTableRecord};

bool isWritableType(uint16_t type) {
  return type == kMeterTopRecord || type == kMeterSecondRecord || type == kMeterTagRecord ||
         type == kMeterReminderRecord;
}

// The serial number of a collection as text (the field need not hold a NUL).
std::string serialOf(const MeterCollection* collection) {
  if (collection == nullptr || collection->meterTop == nullptr) return {};
  const char* serial = collection->meterTop->serialNumber;
  return std::string(serial, strnlen(serial, kMeterSerialNumberLength - 1));
}

// One record as it goes on the wire: exactly the size of its type.
int sendRecord(MalServerMsg& client, uint16_t serverRef, const MeterDataRecord* record) {
  if (record == nullptr) return 0;
  return client.sendCmmdU16PayloadToClient(kClientCmmdSendMeterData, serverRef, record,
                                           meterRecordSize(record->type));
}

// The clients hear of the device table's changes through the class-wide broadcasts.
class ClientBroadcasts : public malDeviceListener {
 public:
  void deviceAttached(malDevice& device) override { MalServerMsg::deviceAttached(device); }
  void deviceDetached(malDevice& device) override { MalServerMsg::deviceDetached(device); }
  void meterReadComplete(malDevice& device) override { MalServerMsg::meterReadComplete(device); }
  bool sendToLaunchClients(uint16_t serverRef, const char* text) override {
    return MalServerMsg::sendToLaunchClients(serverRef, text);
  }
};

// A refusal's kind, named by its format without the client's index that begins it and with
// "..." for each value ("%d: Login bad length %d\n": "Login bad length ..."), so that a summary
// of many never gives the values of the first.
std::string refusalName(const char* format) {
  std::string_view text(format);
  if (text.rfind("%d: ", 0) == 0) text.remove_prefix(4);
  // Cuts the indentation and dashes of detail lines too: "  -- Write protected\n" becomes "Write
  // protected". A text of nothing but these characters gives an empty name.
  const size_t start = text.find_first_not_of(" -");
  const size_t end = text.find_last_not_of(" \n");
  text = start == std::string_view::npos ? std::string_view() : text.substr(start, end + 1 - start);
  std::string name;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '%') {
      name += text[at];
    } else if (at + 1 < text.size() && text[at + 1] == '%') {
      name += '%';
      ++at;
    } else {
      // Skips flags, width and length up to the conversion letter: "%02x" stops at x and "%ld" at
      // d, each leaving one "...". If no such letter follows, the name ends here.
      at = text.find_first_of("diouxXcsp", at + 1);
      if (at == std::string_view::npos) break;
      name += "...";
    }
  }
  return name;
}

// findDevice returns free entries as well; this leaves only those that hold a meter or a file.
malDevice* servedDevice(uint16_t serverRef) {
  malDevice* device = malDeviceTable::shared().findDevice(serverRef);
  return device != nullptr && device->inUse ? device : nullptr;
}
}  // namespace

MalServerMsg::MalServerMsg() {
  // Repeats when the counter wraps around onto kMalNoClient, which must never name a connection.
  do connectionId_ = ++lastConnectionId;
  while (connectionId_ == kMalNoClient);
}
MalServerMsg::~MalServerMsg() = default;

MalRepeatedLog& MalServerMsg::repeatedLines() {
  // Never destroyed: what it counts is written when the network stops, not at exit.
  static MalRepeatedLog* lines = [] {
    auto* made = new MalRepeatedLog(MalRepeatedLog::kReportMs);
    made->tickOn([]() -> MalRunLoop& { return malServerLoop(); });
    return made;
  }();
  return *lines;
}

// ---- Sending ----

bool MalServerMsg::maySend(bool evenBeforeLogin) {
  // Before login only callers that pass true get through, which are the login answers; other
  // frames are dropped and their senders get -3.
  if (state_ == kClientLoggedIn || evenBeforeLogin) return true;
  refuse(0, "%d: sendToMalClient no valid client connection\n", clientIndex_);
  return false;
}

int MalServerMsg::send(std::vector<uint8_t> frame, bool evenBeforeLogin) {
  if (!maySend(evenBeforeLogin)) return -3;
  return sendToMalClient(std::move(frame));
}

// Refusals are grouped by the name made from the format, so a client that repeats one with
// changing values still counts under a single kind. `text` carries the actual values, cut at 511
// characters.
void MalServerMsg::refuse(int level, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Every refusal is an event the administrator sees, whatever level the caller names.
  repeatedLines().note(std::max(level, 1), refusalName(format), text, {{"clients", clientIndex_}});
}

int MalServerMsg::sendCmmdPayloadToClient(uint16_t command, const void* payload, size_t length) {
  // Tested before the frame is built. The result -4 tells this case from -3, a client that is not
  // logged in.
  if (length > kMalServerMaxPayload) {
    eprintf(1, "%d: sendCmmdPayloadToClient len (%d) too large\n", clientIndex_,
            static_cast<int>(length));
    return -4;
  }
  eprintf(0, "%d: sendCmmdPayloadToClient cmmd %x  len %d\n", clientIndex_, command,
          static_cast<int>(length));
  return send(malBuildFrame(command, payload, length));
}

int MalServerMsg::sendCmmdU16PayloadToClient(uint16_t command, uint16_t serverRef,
                                             const void* payload, size_t length) {
  eprintf(0, length > kMalServerMaxU16Payload ? kSentU16LongLine : kSentU16Line, clientIndex_, command,
          static_cast<int>(length));
  return send(malBuildFrameU16(command, serverRef, payload, length));
}

int MalServerMsg::sendCmmd2U16PayloadToClient(uint16_t command, uint16_t serverRef,
                                              uint16_t value, const void* payload, size_t length) {
  if (length > kMalServerMax2U16Payload) {
    eprintf(0, kSent2U16LongLine, clientIndex_, command, static_cast<int>(length));
  } else {
    eprintf(0, kSent2U16Line, clientIndex_, command, value, static_cast<int>(length));
  }
  return send(malBuildFrame2U16(command, serverRef, value, payload, length));
}

// ---- Rights ----

bool MalServerMsg::mayWrite() const {
  // A launch client may write only when it logged in with the read/write key and then signed on as
  // launch client; a login with the launch key clears readWriteLogin_.
  return privilege_ == kPrivReadWrite || (privilege_ == kPrivLaunch && readWriteLogin_);
}

bool MalServerMsg::mayManage() const {
  // Wider than mayWrite(): a client with the launch key may load and detach files and switch
  // auto-launch, though it can never become a meter's writer.
  return privilege_ == kPrivReadWrite || privilege_ == kPrivLaunch;
}

bool MalServerMsg::isWriterOf(const malDevice& device) const {
  // The role is granted at connect time, so the rights are tested again here at each use.
  return device.writerTaken && device.writer == clientIndex_ && mayWrite();
}

// Must run before the client's table index goes to another connection: an entry remembers its
// writer by index alone, and a newcomer with that index and write rights would pass isWriterOf().
void MalServerMsg::dropWriterRoles() {
  malDeviceTable::shared().forEach([this](malDevice& device) {
    if (device.writerTaken && device.writer == clientIndex_) {
      device.writerTaken = 0;
      device.writer = -1;
    }
  });
}

// ---- Frames from the client ----

void MalServerMsg::processMalMsgFromClient(const MalFrame& frame) {
  // Login is let through in every state, so a logged-in client may log in again and change its
  // rights.
  if (frame.command != kServerCmmdLogin && state_ != kClientLoggedIn) {
    refuse(0, "%d: Bad client state [%d], waiting on Login\n", clientIndex_, state_);
    return;
  }
  switch (frame.command) {
    case kServerCmmdLogin: handleLogin(frame); break;
    case kServerCmmdConnectReq: handleConnect(frame); break;
    case kServerCmmdReadMeterData: handleRead(frame); break;
    case kServerCmmdWriteMeterData:
      // The serverRef takes the first two bytes, so a shorter payload must not reach malGetU16.
      // The handlers below make the same kind of test before they read.
      if (frame.payload.size() < 2) {
        refuse(1, "%d: kServerCmmdWriteMeterData too short\n", clientIndex_);
        return;
      }
      writeMeterDataToDevice(malGetU16(frame.payload.data()), frame.payload.data() + 2,
                             frame.payload.size() - 2);
      break;
    case kServerCmmdFirmwareUpdate: handleUpdate(frame, false); break;
    case kServerCmmdISOUpdate: handleUpdate(frame, true); break;
    case kServerCmmdPrivData: handlePrivData(frame); break;
    case kServerCmmdLaunchSignon:
      eprintf(0, "%d: kServerCmmdLaunchSignon\n", clientIndex_);
      // Only a read/write login may change over. readWriteLogin_ stays true, so mayWrite() still
      // holds afterwards; a second signon finds kPrivLaunch and is refused.
      if (privilege_ == kPrivReadWrite) {
        privilege_ = kPrivLaunch;
      } else {
        refuse(0, "   bad login\n");
      }
      break;
    case kServerCmmdSaveMalFile: handleSaveMalFile(frame); break;
    case kServerCmmdLoadMalFile: handleLoadMalFile(frame); break;
    case kServerCmmdDetachMalFile: handleDetachMalFile(frame); break;
    case kServerCmmdSetAutoLaunch: handleSetAutoLaunch(frame); break;
    default: handleOther(frame); break;
  }
}

void MalServerMsg::handleLogin(const MalFrame& frame) {
  uint32_t length = static_cast<uint32_t>(frame.payload.size() + 2);
  // `length` is the payload plus 2, so only a payload of exactly one key passes. A wrong length is
  // logged and gets no answer.
  if (length != 2 + kMalKeyLength) {
    refuse(0, "%d: Login bad length %d\n", clientIndex_, static_cast<int>(length));
    return;
  }
  // Who connects counts before what key they bring: a key seen or taken by someone outside
  // the meters' group opens nothing.
  if (!peerMayLogIn()) return answerLoginRefused();
  MalKey key{};
  memcpy(key.bytes, frame.payload.data(), kMalKeyLength);
  const MalLoginKeys& keys = malServerSettings().keys;
  // Without the installation's keys nobody logs in.
  bool known = malServerSettings().keysLoaded;
  if (known && key == keys.readWrite) {
    privilege_ = kPrivReadWrite;
    readWriteLogin_ = true;
    eprintf(1, "%d: Login Read/Write\n", clientIndex_);
  } else if (known && key == keys.readOnly) {
    privilege_ = kPrivReadOnly;
    readWriteLogin_ = false;
    eprintf(1, "%d: Login Read Only \n", clientIndex_);
  } else if (known && key == keys.launch) {
    privilege_ = kPrivLaunch;
    readWriteLogin_ = false;
    eprintf(1, "%d: Login Launch client \n", clientIndex_);
  } else {
    // The key itself is never logged: it may be a near miss of a real one.
    refuse(0, "%d: vLogin unknown key\n", clientIndex_);
    return answerLoginRefused();
  }
  // A client that logs in again with lesser rights gives up the write access it held.
  if (!mayWrite()) dropWriterRoles();
  // Sends the attach frames of all present devices, so they leave before the login answer below.
  // The privilege must be set by now, since the state change opens the other commands to the
  // client.
  clientConnected(kClientLoggedIn);

  // A 16-bit result, the uuid field, then one byte for auto-launch. The array starts zeroed and at
  // most one byte less than the field is copied, so the uuid always ends with a NUL.
  uint8_t answer[kMalLoginRspSize] = {};
  malPutU16(answer, 0);
  const std::string& uuid = malServerSettings().uuid;
  memcpy(answer + 2, uuid.data(), std::min(uuid.size(), kMalLoginRspUuidLength - 1));
  answer[2 + kMalLoginRspUuidLength] =
      (malServerSettings().Flags & kMalFlagAutoLaunchDisabled) ? 0 : 1;
  send(malBuildFrame(kClientCmmdLoginRsp, answer, sizeof answer), true);
  // After the answer, so that a launch client learns of its login before the first launch path
  // reaches it.
  if (privilege_ == kPrivLaunch) newLaunchClient();
}

bool MalServerMsg::peerMayLogIn() {
  const int group = malServerSettings().meterGroup;
  // A connection whose user is unknown is refused whatever group is set, so the group test below
  // always has a real uid to work with.
  if (!peerUser_) {
    refuse(1, "%d: Login refused: the kernel cannot tell which user connects\n", clientIndex_);
    return false;
  }
  if (malUserMayLogIn(*peerUser_, group)) return true;
  refuse(1, "%d: Login refused: uid %u is not a member of the group %s\n", clientIndex_, *peerUser_,
         malGroupName(group).c_str());
  return false;
}

void MalServerMsg::answerLoginRefused() {
  uint8_t refused[2];
  malPutU16(refused, 1);
  // `true` lets the frame out although the client may not be logged in; otherwise maySend() would
  // drop it and the client would wait in vain.
  send(malBuildFrame(kClientCmmdLoginRsp, refused, sizeof refused), true);
}

void MalServerMsg::handleConnect(const MalFrame& frame) {
  if (frame.payload.size() < 2 + kMalKeyLength) {
    refuse(1, "%d: kServerCmmdConnectReq bad length %d\n", clientIndex_,
            static_cast<int>(frame.payload.size() + 2));
    return;
  }
  uint16_t serverRef = malGetU16(frame.payload.data());
  MalKey key{};
  memcpy(key.bytes, frame.payload.data() + 2, kMalKeyLength);
  // From here on every outcome is answered. This value stays for a free, unknown or unattached
  // serverRef, and autoLaunch stays 1 for a file, which has no driver to ask.
  int16_t mode = kMalConnectNoMeter;
  uint16_t autoLaunch = 1;
  malDevice* device = malDeviceTable::shared().findDevice(serverRef);
  if (device == nullptr || !device->inUse) {
    refuse(0, "%d: kServerCmmdConnectReq invalid serverRef %x\n", clientIndex_, serverRef);
  } else if (!device->attached) {
    refuse(0, "%d: kServerCmmdConnectReq not connected serverRef %x\n", clientIndex_, serverRef);
  } else {
    if (device->driver != nullptr) autoLaunch = device->driver->getAutoLaunch() ? 1 : 0;
    eprintf(0, "AutoLaunch: %d\n", autoLaunch);
    const MalLoginKeys& keys = malServerSettings().keys;
    bool readWriteKey = key == keys.readWrite;
    // Write access needs the read/write key, a login that may write, and a meter without another
    // writer. If client 1 is the writer and client 2 brings the same key, client 2 falls to the
    // next branch and is connected for reading.
    if (readWriteKey && mayWrite() && (!device->writerTaken || device->writer == clientIndex_)) {
      device->writerTaken = 1;
      device->writer = clientIndex_;
      connected_.insert(serverRef);
      mode = kMalConnectWrite;
      eprintf(0, "%d: kServerCmmdConnectReq Write success serverRef %x\n", clientIndex_, serverRef);
    } else if (readWriteKey || key == keys.readOnly) {
      // connected_ decides who gets the meter's single-record updates in sendMeterRecord; a
      // refused key adds nothing to it.
      connected_.insert(serverRef);
      mode = kMalConnectRead;
      eprintf(0, "%d: kServerCmmdConnectReq Read success serverRef %x\n", clientIndex_, serverRef);
    } else {
      mode = kMalConnectKeyRefused;
      refuse(0, "%d: kServerCmmdConnectReq Bad Priv serverRef %x\n", clientIndex_, serverRef);
    }
  }
  uint8_t answer[4];
  malPutU16(answer, static_cast<uint16_t>(mode));
  malPutU16(answer + 2, autoLaunch);
  sendCmmdU16PayloadToClient(kClientCmmdConnectRsp, serverRef, answer, sizeof answer);
}

void MalServerMsg::handleRead(const MalFrame& frame) {
  if (frame.payload.size() < 2) {
    refuse(1, "%d: kServerCmmdReadMeterData too short\n", clientIndex_);
    return;
  }
  uint16_t serverRef = malGetU16(frame.payload.data());
  eprintf(0, "%d: kServerCmmdReadMeterData deviceId %x\n", clientIndex_, serverRef);
  malDevice* device = servedDevice(serverRef);
  if (device == nullptr) {
    refuse(0, "%d: kServerCmmdReadMeterData bad serverRef %x\n", clientIndex_, serverRef);
    return;
  }
  if (device->dataReady) {
    sendMeterDataToClient(serverRef, device->collection);
    return;
  }
  eprintf(0, "%d: kServerCmmdReadMeterData not yet available\n", clientIndex_);
  // Counts requests rather than setting a mark: a client that asks three times while the meter is
  // being read gets three full answers when the read ends.
  ++pendingReads_[serverRef];
}

void MalServerMsg::handleUpdate(const MalFrame& frame, bool iso) {
  const char* name = iso ? "kServerCmmdISOUpdate" : "kServerCmmdFirmwareUpdate";
  uint16_t doneCommand = iso ? kClientCmmdISODone : kClientCmmdFirmwareDone;
  if (frame.payload.size() < 2) {
    refuse(1, "%d: %s too short\n", clientIndex_, name);
    return;
  }
  uint16_t serverRef = malGetU16(frame.payload.data());
  malDevice* device = servedDevice(serverRef);
  if (device == nullptr) {
    refuse(0, "%d: %s bad serverRef %x\n", clientIndex_, name, serverRef);
    return;
  }
  int length = static_cast<int>(frame.payload.size() - 2);
  // Stays -1 for a missing driver and for missing rights, so both end in the Done answer below and
  // the client is not left waiting for progress.
  int result = -1;
  if (device->driver == nullptr) {
    refuse(0, "%d: %s serverRef %x has no driver\n", clientIndex_, name, serverRef);
  } else if (!isWriterOf(*device) || (malServerSettings().Flags & kMalFlagWriteProtected)) {
    // Only the meter's writer may replace its program, and never on a write-protected server.
    refuse(1, "%d: %s refused serverRef %x\n", clientIndex_, name, serverRef);
  } else {
    eprintf(0, "%d: %s (%d) serverRef %x\n", clientIndex_, name, length, serverRef);
    const uint8_t* image = frame.payload.data() + 2;
    // The driver gets the connection id, not the index: an update may outlast the client, and its
    // index may by then belong to someone else.
    result = iso ? device->driver->startIsoUpdate(connectionId_, image, length)
                 : device->driver->startFirmwareUpdate(connectionId_, image, length);
    // Once started, the driver sends progress and the end itself; a Done from here would end the
    // update in the client's eyes at its beginning.
    if (result == 0) return;
    eprintf(1, iso ? "  start ISO update returned %d\n" : "  start fw update returned %d\n", result);
  }
  // The negative result travels as its 16-bit pattern: -1 goes out as 0xFFFF.
  sendCmmd2U16PayloadToClient(doneCommand, serverRef, static_cast<uint16_t>(result), nullptr, 0);
}

void MalServerMsg::handlePrivData(const MalFrame& frame) {
  if (frame.payload.size() < 4) {
    refuse(1, "%d: kServerCmmdPrivData too short\n", clientIndex_);
    return;
  }
  uint16_t serverRef = malGetU16(frame.payload.data());
  uint16_t subCode = malGetU16(frame.payload.data() + 2);
  eprintf(0, "%d: kServerCmmdPrivData deviceId %x\n", clientIndex_, serverRef);
  malDevice* device = servedDevice(serverRef);
  if (device == nullptr) {
    refuse(0, "%d: kServerCmmdPrivData bad serverRef %x\n", clientIndex_, serverRef);
    return;
  }
  if (!device->attached) {
    refuse(0, "%d: kServerCmmdPrivData not connected serverRef %x\n", clientIndex_, serverRef);
    return;
  }
  if (device->driver == nullptr) {
    refuse(0, "No Driver\n");
    return;
  }
  // Settings of the meter's prompt and auto-launch need managing rights; anything that sends
  // text to the meter is a write and belongs to the meter's writer alone.
  bool allowed = (subCode == kServerPrivSetAutoLaunch || subCode == kServerMeterStateUpdateRsp)
                     ? mayManage()
                     : isWriterOf(*device) && !(malServerSettings().Flags & kMalFlagWriteProtected);
  if (!allowed) {
    refuse(1, "%d: kServerCmmdPrivData %d refused serverRef %x\n", clientIndex_, subCode, serverRef);
    return;
  }
  // The driver takes a 16-bit length. Without the limit 65536 bytes would turn into 0; with it the
  // data are cut at 65535.
  size_t length = std::min<size_t>(frame.payload.size() - 4, UINT16_MAX);
  device->driver->sendPrivDataToMeter(connectionId_, subCode,
                                      frame.payload.data() + 4, static_cast<uint16_t>(length));
}

void MalServerMsg::handleSaveMalFile(const MalFrame& frame) {
  if (frame.payload.empty()) return;
  uint8_t flags = frame.payload[0];
  if (!mayManage()) {
    refuse(0, "kServerCmmdSaveMalFile %02x no login\n", flags);
    return;
  }
  eprintf(0, "kServerCmmdSaveMalFile %02x\n", flags);
  processSaveMalFile(flags);
}

void MalServerMsg::handleLoadMalFile(const MalFrame& frame) {
  if (!mayManage()) {
    refuse(1, "%d: kServerCmmdLoadMalFile refused\n", clientIndex_);
  } else {
    std::string path = malPayloadText(frame.payload.data(), frame.payload.size());
    // Success needs no answer of its own: the attach broadcast made during the load has already
    // brought this client the new serverRef.
    if (loadClientMalFile(path.c_str()) >= 0) return;
  }
  // Missing rights and a failed load end alike, with a detach of the reserved reference
  // kMalRefusedLoadRef.
  sendCmmdU16PayloadToClient(kClientCmmdMeterDetach, kMalRefusedLoadRef, nullptr, 0);
}

void MalServerMsg::handleDetachMalFile(const MalFrame& frame) {
  if (frame.payload.size() < 2) return;
  if (!mayManage()) {
    refuse(1, "%d: kServerCmmdDetachMalFile refused\n", clientIndex_);
    return;
  }
  // A real meter's serverRef does no harm here: detachMalFile leaves every entry that is not a
  // file alone.
  detachMalFile(malGetU16(frame.payload.data()));
}

void MalServerMsg::handleSetAutoLaunch(const MalFrame& frame) {
  if (frame.payload.empty()) return;
  uint8_t on = frame.payload[0];
  if (!mayManage()) {
    refuse(1, "%d: kServerCmmdSetAutoLaunch refused\n", clientIndex_);
    return;
  }
  eprintf(0, "kServerCmmdSetAutoLaunch: %d\n", on);
  MalServerSettings& settings = malServerSettings();
  uint32_t before = settings.Flags;
  if (on) {
    settings.Flags &= ~kMalFlagAutoLaunchDisabled;
  } else {
    settings.Flags |= kMalFlagAutoLaunchDisabled;
  }
  // A request that changes nothing neither disturbs the other clients nor rewrites the prefs.
  if (settings.Flags == before) return;
  sendServerState((settings.Flags & kMalFlagAutoLaunchDisabled) ? 0 : 1);
  writeMalPrefs();
}

void MalServerMsg::handleOther(const MalFrame& frame) {
  int length = static_cast<int>(frame.payload.size() + 2);
  if (frame.command != kMalCmmdText) {
    refuse(0, "%d: processMalMsgFromClient msg %d  len %d\n", clientIndex_, frame.command, length);
    return;
  }
  refuse(0, "%d: processMalMsgFromClient msg %d  len %d\n", clientIndex_, frame.command, length);
  // The text is the client's: bounded, and only in the debug detail.
  std::string text = malPayloadText(frame.payload.data(), frame.payload.size());
  eprintf(0, "[%.200s]\n", text.c_str());
}

// ---- The client's state ----

void MalServerMsg::clientConnected(int state) {
  eprintf(0, "%d: new Client state %d\n", clientIndex_, state);
  // Set before the loop below, whose frames pass through maySend() and would be dropped in any
  // other state.
  state_ = state;
  if (state == kClientLoggedIn) {
    // Meters first: a client takes the first device it hears of, and a file must not come
    // ahead of a real meter.
    for (bool files : {false, true}) {
      malDeviceTable::shared().forEach([this, files](malDevice& device) {
        // A free entry is not a file either, so it comes up in the first pass; it has no
        // collection and is not in use, and so sends nothing.
        if (device.isFile() != files) return;
        if (device.collection != nullptr) {
          std::string serial = serialOf(device.collection);
          sendCmmdU16PayloadToClient(kClientCmmdMeterAttach, device.serverRef, serial.c_str(),
                                     serial.size() + 1);
        } else if (device.inUse && device.attached) {
          // A meter that has not been read yet has no serial number to give, so its attach frame
          // carries only the serverRef.
          sendCmmdU16PayloadToClient(kClientCmmdMeterAttach, device.serverRef, nullptr, 0);
        }
      });
    }
  } else if (state == kClientGone) {
    dropWriterRoles();
  }
  MalDriverOnOffSM();
}

int MalServerMsg::sendMeterDataToClient(uint16_t serverRef, const MeterCollection* collection) {
  // Without data the client still gets its read completion, so that it does not wait for records
  // that never come.
  if (collection == nullptr || collection->meterTop == nullptr) {
    return sendCmmd2U16PayloadToClient(kClientCmmdReadComplete, serverRef, 0, nullptr, 0);
  }
  // Tested here because the frames below go straight to sendCompletedToMalClient and bypass the
  // check in send(); it also saves copying all records for nothing.
  if (!maySend(false)) return -3;
  // Thousands of frames: the run loop copies the records, the client's sending thread makes
  // them frames, which go out in as few writes as the client's socket takes.
  MalFullRead read(clientIndex_, serverRef);
  std::vector<uint8_t> records = takeSpareBuffer();
  read.copyRecords(collection, records);
  // `read` is captured by value: the completion may run after this method has returned, when the
  // local object is gone.
  return sendCompletedToMalClient(std::move(records), [read](std::vector<uint8_t>& bytes) { read.makeFrames(bytes); });
}

// This form completes the bytes on the calling thread. `complete` works in place on the buffer, so
// it must finish before the bytes are moved on to be sent.
int MalServerMsg::sendCompletedToMalClient(std::vector<uint8_t> bytes, const FrameCompletion& complete) {
  complete(bytes);
  return sendToMalClient(std::move(bytes));
}

// ---- The write path ----

void MalServerMsg::answerWrite(uint16_t serverRef, uint32_t types, int16_t result) {
  // One answer per record type, however many records of it there were, all with the same result:
  // types 0x26 (bits 1, 2 and 5) gives three frames. A result of -1 travels as 0xFFFF.
  for (uint16_t type : kAnswerOrder) {
    if (types & (1u << type)) {
      uint8_t value[2];
      malPutU16(value, static_cast<uint16_t>(result));
      sendCmmd2U16PayloadToClient(kClientCmmdWriteMeterRsp, serverRef, type, value, sizeof value);
    }
  }
}

namespace {
// What the records of one write frame are.
struct WriteWalk {
  uint32_t types = 0;  // bit 1 << type of every record type met
  int count = 0;       // writable records
  size_t length = 0;   // bytes walked
  bool wellFormed = true;
  // A MeterTop or MeterSecond came with its change masks all zero. One such record is enough to
  // have the whole frame refused, even when others carry changes.
  bool noChanges = false;
};

// Walks the records of a write frame. With `log`, one line per writable record and one for the
// first broken one: a frame may hold a million tiny records.
WriteWalk walkWrite(const uint8_t* records, size_t length, bool log) {
  WriteWalk walk;
  size_t offset = 0;
  // `offset` cannot pass `length`, because every step is checked against the bytes left, so the
  // unsigned difference never wraps. Trailing bytes no longer than a record head end the walk
  // without making the frame malformed.
  while (length - offset > sizeof(MeterDataRecord)) {
    MeterDataRecord head{};
    // Copied out because a record may lie at any offset in the payload, where reading it through a
    // struct pointer could be misaligned.
    memcpy(&head, records + offset, sizeof head);
    // A size below the head could keep the walk on the spot (0 would loop forever), and one beyond
    // the rest would run off the end. No next record can be found from either, so the walk stops.
    if (head.size < sizeof head || head.size > length - offset) {
      if (log && walk.wellFormed) eprintf(1, "MalServerMsg::writeMeterDataToDevice record length error (%d)\n", head.size);
      walk.wellFormed = false;
      break;
    }
    if (!isWritableType(head.type) || head.size != meterRecordSize(head.type)) {
      if (log && walk.wellFormed) {
        eprintf(1, "MalServerMsg::writeMeterDataToDevice unknown record type %d (size %d)\n", head.type, head.size);
      }
      walk.wellFormed = false;
      // The size was plausible, so the walk goes on and gathers the remaining types for the
      // refusal's answers. The bound keeps the shift within the mask: a type of 32 or more would
      // be undefined.
      if (head.type < 8) walk.types |= 1u << head.type;
      offset += head.size;
      continue;
    }
    walk.types |= 1u << head.type;
    const uint8_t* record = records + offset;
    if (head.type == kMeterTopRecord) {
      uint32_t mask = 0;
      // The size has just been found equal to that of the type, so the field surely lies inside
      // the record.
      memcpy(&mask, record + offsetof(MeterTop, changeMask), sizeof mask);
      if (log) eprintf(0, "MalServerMsg::writeMeterDataToDevice kMeterTopRecord %x\n", mask);
      if (mask == 0) walk.noChanges = true;
    } else if (head.type == kMeterSecondRecord) {
      uint32_t mask = 0, mask2 = 0;
      memcpy(&mask, record + offsetof(MeterSecond, changeMask), sizeof mask);
      memcpy(&mask2, record + offsetof(MeterSecond, changeMask2), sizeof mask2);
      if (log) eprintf(0, "MalServerMsg::writeMeterDataToDevice kMeterSecondRecord (%x %x)\n", mask, mask2);
      if (mask == 0 && mask2 == 0) walk.noChanges = true;
    } else if (log) {
      eprintf(0, head.type == kMeterTagRecord ? "MalServerMsg::writeMeterDataToDevice kMeterTagRecord\n"
                                              : "MalServerMsg::writeMeterDataToDevice kMeterReminderRecord\n");
    }
    ++walk.count;
    offset += head.size;
  }
  // Ends at the last whole record: trailing bytes, or a record with a broken length, are not
  // counted.
  walk.length = offset;
  return walk;
}
}  // namespace

// Takes or refuses a frame as a whole: it walks all records first and hands them to the driver
// only when no check failed, so nothing of a refused frame reaches the meter. A refusal answers -1
// for each type found.
void MalServerMsg::writeMeterDataToDevice(uint16_t serverRef, const uint8_t* records,
                                          size_t length) {
  // Rights first: a client that may not write this meter is answered without a line per
  // record, however many its frame holds.
  malDevice* device = servedDevice(serverRef);
  bool writer = device != nullptr && isWriterOf(*device);
  if (length >= 8) {
    const char* format = "%d: kServerCmmdWriteMeterData serverRef %x [%02x %02x %02x %02x %02x %02x %02x %02x]\n";
    if (writer) {
      eprintf(0, format, clientIndex_, serverRef, records[0], records[1], records[2], records[3], records[4],
              records[5], records[6], records[7]);
    } else {
      // The refusal shows the record's head only: the bytes after it may be a patient's name.
      refuse(0, "%d: kServerCmmdWriteMeterData serverRef %x [%02x %02x %02x %02x %02x %02x]\n", clientIndex_,
             serverRef, records[0], records[1], records[2], records[3], records[4], records[5]);
    }
  }
  // A refusal answers every type the frame held.
  WriteWalk walk = walkWrite(records, length, writer);
  uint32_t types = walk.types;
  // Answers are addressed by record type, so a frame without one can only be logged. An empty
  // frame ends here, as does one whose first record has a broken length.
  if (types == 0) {
    refuse(1, "%d: kServerCmmdWriteMeterData holds no record\n", clientIndex_);
    return;
  }
  const char* refusal = nullptr;
  bool readAgain = false;  // refused as a failed write: the meter is read again
  if (device == nullptr) {
    refusal = "MalServerMsg::writeMeterDataToDevice invalid serverRef\n";
  } else if (!writer) {
    refusal = "  -- client is not the meter's writer, write refused\n";
    readAgain = true;
  } else if (!walk.wellFormed) {
    refusal = "  -- malformed records, write refused\n";
  } else if (walk.noChanges) {
    refusal = "  -- No Changes specified\n";
  } else if (device->driver == nullptr) {
    refusal = "No support for WriteMeterRecords\n";
  } else if (malServerSettings().Flags & kMalFlagWriteProtected) {
    refusal = "  -- Write protected\n";
    readAgain = true;
  } else if (writeTypes_ != 0) {
    // writeTypes_ and writeServerRef_ hold one write per client, for whatever meter. A second
    // would overwrite them, and the first completion would then answer for the wrong records.
    refusal = "  -- a write is already in progress\n";
  }
  if (refusal != nullptr) {
    // The driver's records stay untouched: nothing was written. A client that may not write, or
    // any client of a write-protected server, ends as a failed write does: the meter is read
    // again, so that what the client reads next is what the meter holds.
    repeatedLines().note(1, refusalName(refusal), refusal, {{"clients", clientIndex_}});
    // readAgain is set only in branches after the null test, so `device` is valid here. For a file
    // readMeterAgain returns at once.
    if (readAgain) readMeterAgain(*device);
    answerWrite(serverRef, types, -1);
    return;
  }

  // Recorded before the driver is called: a completion that came before the call returned would
  // otherwise find no types and leave the client without an answer.
  writeTypes_ = types;
  writeServerRef_ = serverRef;
  // The records start two bytes into the payload and are const there. The copy begins at the
  // buffer's own start, may be changed by the driver, and leaves out any trailing bytes.
  std::vector<uint8_t> copy(records, records + walk.length);
  bool started = device->driver->WriteMeterRecords(reinterpret_cast<MeterDataRecord*>(copy.data()),
                                                   walk.count, &MalServerMsg::writeMeterDataCompletion,
                                                   reinterpret_cast<void*>(static_cast<uintptr_t>(connectionId_)));
  if (!started) {
    eprintf(1, "  -- driver did not start the write\n");
    // No completion follows a write that did not start, so the mark is taken back here; left
    // standing, it would have every later write of this client refused as in progress.
    writeTypes_ = 0;
    answerWrite(serverRef, types, -1);
  }
}

void MalServerMsg::writeMeterDataCompletion(MalServerDriver* driver, void* context, bool ok) {
  // The context is the connection id in a pointer's clothing, not an address. A client that left
  // meanwhile is simply not found, where a stored pointer would dangle.
  auto id = static_cast<MalClientId>(reinterpret_cast<uintptr_t>(context));
  MalServerMsg* client = findConnection(id);
  if (client == nullptr) {
    eprintf(1, "writeMeterDataCompletion client %u gone\n", id);
    return;
  }
  eprintf(0, "writeMeterDataCompletion dev %x %d (%s)\n", client->writeServerRef_,
          client->writeTypes_, ok ? "good" : "bad");
  uint32_t types = client->writeTypes_;
  // No write of this client is open, so there is nothing to answer.
  if (types == 0) return;
  uint16_t serverRef = client->writeServerRef_;
  // Cleared before the answer goes out, so that the client's next write is not taken for a second
  // one beside this.
  client->writeTypes_ = 0;
  if (!ok) {
    // The meter may hold part of the write: read it again.
    malDevice* device = malDeviceTable::shared().findDriver(driver);
    // Found through the driver, since the meter may have been detached during the write. The data
    // stop being ready before the answer goes out, so a client that reads on hearing of the
    // failure waits for the new read.
    if (device != nullptr) readMeterAgain(*device);
  }
  client->answerWrite(serverRef, types, ok ? 0 : -1);
  // Goes to every logged-in client, not just the one that wrote, and after a failed write as well
  // as a good one.
  sendMeterState(serverRef, 2);
}

// ---- The client table ----

int MalServerMsg::addClient(MalServerMsg* client) {
  // Until the first client there is nobody to tell of the table's changes.
  static ClientBroadcasts broadcasts;
  // Repeated for each client with the same static object, so only the first call changes anything.
  malDeviceTable::shared().setListener(&broadcasts);
  auto& table = clientTable();
  // Takes the lowest free slot: when client 1 of 0, 1 and 2 has left, the next connection becomes
  // client 1.
  auto free = std::find(table.begin(), table.end(), nullptr);
  if (free == table.end()) {
    table.push_back(nullptr);
    // push_back may move the table's storage and invalidate the old iterator, so the new slot is
    // looked up afresh.
    free = table.end() - 1;
    eprintf(0, "Increasing Client Table %d\n", static_cast<int>(table.size()));
  }
  *free = client;
  client->clientIndex_ = static_cast<int>(free - table.begin());
  return client->clientIndex_;
}

void MalServerMsg::removeClient(MalServerMsg* client) {
  auto& table = clientTable();
  for (auto& entry : table) {
    // The slot is emptied, not erased: erasing would shift the later clients, whose clientIndex_
    // and writer roles depend on their places.
    if (entry == client) entry = nullptr;
  }
}

MalServerMsg* MalServerMsg::findClient(int clientIndex) {
  auto& table = clientTable();
  if (clientIndex < 0 || static_cast<size_t>(clientIndex) >= table.size()) return nullptr;
  return table[static_cast<size_t>(clientIndex)];
}

MalServerMsg* MalServerMsg::findConnection(MalClientId connectionId) {
  for (MalServerMsg* client : clientTable()) {
    if (client != nullptr && client->connectionId_ == connectionId) return client;
  }
  return nullptr;
}

// A copy without the free slots, so that a caller's walk is not upset when the table itself grows
// or a slot is emptied.
std::vector<MalServerMsg*> MalServerMsg::allClients() {
  std::vector<MalServerMsg*> clients;
  for (MalServerMsg* client : clientTable()) {
    if (client != nullptr) clients.push_back(client);
  }
  return clients;
}

// ---- Broadcasts ----

namespace {
// The state is tested as each client's turn comes, so one that stopped being logged in during the
// broadcast is passed over.
template <typename F>
void forEachLoggedIn(F f) {
  for (MalServerMsg* client : MalServerMsg::allClients()) {
    if (client->state() == kClientLoggedIn) f(*client);
  }
}
}  // namespace

void MalServerMsg::deviceAttached(malDevice& device) {
  eprintf(0, "MalServerMsg::deviceAttached %x\n", device.serverRef);
  forEachLoggedIn([&device](MalServerMsg& client) {
    // Reads that waited for an earlier meter under this serverRef no longer apply.
    client.pendingReads_.erase(device.serverRef);
    client.sendCmmdU16PayloadToClient(kClientCmmdMeterAttach, device.serverRef, nullptr, 0);
  });
}

void MalServerMsg::deviceDetached(malDevice& device) {
  forEachLoggedIn([&device](MalServerMsg& client) {
    client.sendCmmdU16PayloadToClient(kClientCmmdMeterDetach, device.serverRef, nullptr, 0);
  });
  // All clients this time, logged in or not: the entry and its serverRef will be reused, and a
  // leftover connection would bring a client the records of a meter it never connected to.
  for (MalServerMsg* client : allClients()) {
    client->connected_.erase(device.serverRef);
    client->pendingReads_.erase(device.serverRef);
  }
}

void MalServerMsg::meterReadComplete(malDevice& device) {
  eprintf(0, "MalServerMsg::meterReadComplete\n");
  forEachLoggedIn([&device](MalServerMsg& client) {
    auto waiting = client.pendingReads_.find(device.serverRef);
    if (waiting == client.pendingReads_.end()) return;
    // The count is taken and the entry erased before anything is sent, so the iterator is not used
    // after sending and these requests cannot be answered twice.
    int requests = waiting->second;
    client.pendingReads_.erase(waiting);
    for (int i = 0; i < requests; ++i) {
      eprintf(0, "   sending data on device %x to client %d\n", device.serverRef,
              client.clientIndex_);
      // A failed send ends the loop, and the client's remaining requests are dropped, not kept for
      // the next read.
      if (client.sendMeterDataToClient(device.serverRef, device.collection) != 0) break;
    }
  });
}

void MalServerMsg::sendMeterRecord(uint16_t serverRef, const MeterDataRecord* record) {
  eprintf(0, "MalServerMsg::sendMeterRecord\n");
  forEachLoggedIn([serverRef, record](MalServerMsg& client) {
    if (!client.isConnectedTo(serverRef)) return;
    eprintf(0, "  client %d\n", client.clientIndex_);
    sendRecord(client, serverRef, record);
  });
}

void MalServerMsg::sendServerState(uint8_t flag) {
  forEachLoggedIn([flag](MalServerMsg& client) {
    client.sendCmmdPayloadToClient(kClientCmmdNewServerState, &flag, 1);
  });
}

void MalServerMsg::sendMeterState(uint16_t serverRef, uint16_t state) {
  uint8_t value[2];
  malPutU16(value, state);
  forEachLoggedIn([&](MalServerMsg& client) {
    client.sendCmmd2U16PayloadToClient(kClientCmmdPrivData, serverRef, kClientPrivMeterState, value,
                                       sizeof value);
  });
}

bool MalServerMsg::sendToLaunchClients(uint16_t serverRef, const char* text) {
  eprintf(0, "MalServerMsg::sendToLaunchClients\n");
  if (text == nullptr) return false;
  bool sent = false;
  forEachLoggedIn([&](MalServerMsg& client) {
    // Covers clients that logged in with the launch key as well as those that changed over with
    // kServerCmmdLaunchSignon.
    if (client.privilege_ != kPrivLaunch) return;
    // The length includes the NUL, so the client receives a terminated text. One client that took
    // it is enough for a true result.
    if (client.sendCmmd2U16PayloadToClient(kClientCmmdPrivData, serverRef, kClientPrivLaunchApp,
                                           text, strlen(text) + 1) == 0) {
      sent = true;
    }
  });
  return sent;
}

// ---- What drivers call ----

void MalServerSendMeterRecord(uint16_t serverRef, const MeterDataRecord* record) {
  MalServerMsg::sendMeterRecord(serverRef, record);
}

void MalServerSendMeterState(uint16_t serverRef, uint16_t state) {
  MalServerMsg::sendMeterState(serverRef, state);
}

bool MalServerClientConnected(MalClientId connectionId) { return MalServerMsg::findConnection(connectionId) != nullptr; }

// Looks up by connection id, so an answer for a client that left cannot reach whoever took over
// its index. Besides -1, the caller may get -3 when the connection exists but is not logged in.
int MalServerSendToClient(MalClientId connectionId, uint16_t command, uint16_t serverRef, uint16_t value,
                          const void* payload, uint32_t length) {
  MalServerMsg* client = MalServerMsg::findConnection(connectionId);
  if (client == nullptr) return -1;
  return client->sendCmmd2U16PayloadToClient(command, serverRef, value, payload, length);
}
