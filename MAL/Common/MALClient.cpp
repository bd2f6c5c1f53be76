/*
 * Client side of a meter device server: it logs in, gives an announced meter a slot, reads the
 * meter's records into the slot's collection and writes changed ones back. Requests go out as
 * frames through network_; answers enter at processMalMsgFromServer, which finds the slot by its
 * serverRef, and results reach the program by callbacks. Slots, key and login state are shared
 * between threads under slotsLock_, which is released before a frame is sent or a callback runs. A
 * write needs this order: initMAL, attach, connectDevice, a completed read, then syncMALMeterData
 * with mask 0.
 */
#include "MALClient.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "MalClock.h"
#include "MalLoopbackPeer.h"
#include "fileio.h"
#include "malKeys.h"
#include "malNetworkClient.h"
#include "malprefs.h"

namespace {
using Lock = std::lock_guard<std::mutex>;

// One bit per record type, used as the set of answers a write still waits for. A type outside the
// range gives 0, which also keeps the shift within 32 bits and makes onWriteMeterRsp treat such an
// answer as unexpected.
uint32_t typeBit(uint16_t type) {
  return (type >= kMeterTopRecord && type <= kMeterTagTableRecord) ? (1u << type) : 0u;
}

// Appends one record to a write frame body, with the piece's log line.
void appendRecord(std::vector<uint8_t>& body, const void* record, size_t size) {
  // The log line reads the first eight bytes whatever the size, so a record passed here must be at
  // least eight bytes long.
  const uint8_t* bytes = static_cast<const uint8_t*>(record);
  eprintf(0, "len: %d  (%02x %02x %02x %02x %02x %02x %02x %02x )\n", static_cast<int>(size),
          bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]);
  body.insert(body.end(), bytes, bytes + size);
}

// Logs a received result the way the read is traced.
void logResult(int index, const MeterResult& result) {
  eprintf(0, "adding Result %d  RecNo %d  [%d:%d]  type %d\n", index, result.recordNumber,
          result.hour, result.minute, result.kind);
  if (result.kind == kResultKindTest) {
    eprintf(0, "  Glu: value %d  STAG %d  STT %d\n", result.data.test.value,
            result.data.test.tagMask, result.data.test.tagTable);
  }
}

// The default stands for kMeterTagTableRecord, so call this only for the array types, as
// processMeterRecordFromServer does.
const char* arrayName(uint16_t type) {
  switch (type) {
    case kMeterResultRecord: return "Result";
    case kMeterEventRecord: return "Event";
    case kMeterTagRecord: return "Tag";
    case kMeterReminderRecord: return "Reminder";
    default: return "Tag Table";
  }
}
}  // namespace

// The null key skips the copy in the other constructor; the key is then read from the key file,
// and read again at each session start.
MALClient::MALClient() : MALClient(nullptr) { useInstallationKey(&MalLoginKeys::readWrite); }

// Exactly kMalKeyLength bytes are copied, so the caller's buffer may go away after the call.
MALClient::MALClient(const unsigned char* key) : network_(std::make_unique<MalNetworkClient>(*this)) {
  if (key != nullptr) memcpy(key_, key, kMalKeyLength);
}

// The network was given a reference to this object, so it has to stop before the members are
// destroyed.
MALClient::~MALClient() { stopMAL(); }

void MALClient::MALOnDataUpdate(unsigned short, unsigned short) {}
void MALClient::MALfirmwareUpdateProgress(unsigned short, int, int) {}
void MALClient::MALISOUpdateProgress(unsigned short, int, int) {}

// ---------------------------------------------------------------- set-up

void MALClient::setKey(const unsigned char* key) {
  // A null key leaves the present key and its source untouched.
  if (key == nullptr) return;
  Lock guard(slotsLock_);
  // Without this the next refreshInstallationKey, at the latest at session start, would overwrite
  // the caller's key with the one from the key file.
  installationKey_ = nullptr;
  memcpy(key_, key, kMalKeyLength);
}

void MALClient::useInstallationKey(MalKey MalLoginKeys::*which) {
  {
    // The inner block ends the lock before refreshInstallationKey takes it again; slotsLock_ is a
    // plain std::mutex and would deadlock if locked twice by one thread.
    Lock guard(slotsLock_);
    installationKey_ = which;
  }
  refreshInstallationKey();
}

// Reads the key file without the lock, then publishes status, group, link and key together under
// it, so that readers such as repairCommand never see half of an update.
MalKeyFileStatus MALClient::refreshInstallationKey() {
  MalLoginKeys keys;
  std::string reason;
  std::string group, link;
  const MalKeyFileStatus status = malReadLoginKeys(keys, &reason, &group, &link);
  const bool read = status == MalKeyFileStatus::kRead;
  Lock guard(slotsLock_);
  // Tested only after the read, so a setKey that came in meanwhile wins. The status is still
  // returned, because trustListener judges the files even when the program brought its own key.
  if (installationKey_ == nullptr) return status;
  keyStatus_ = status;
  keyGroup_ = group;
  keyLink_ = link;
  memcpy(key_, (keys.*installationKey_).bytes, kMalKeyLength);  // zero when not read: refused
  if (read) {
    // Forgetting the problem after a good read means the same problem is logged again if it comes
    // back later.
    keyProblem_.clear();
  } else if (reason != keyProblem_) {
    // Said once per problem, not at every attempt to reach the server.
    keyProblem_ = reason;
    eprintf(1, "MALClient: cannot log in to the device server: the key file [%s] %s\n",
            malKeyFilePath().c_str(), reason.c_str());
  }
  return status;
}

int MALClient::initMAL(int port) {
  {
    // Set before the network starts, so that a callback from an early message can already call
    // refreshMALMeterData or syncMALMeterData without getting -7.
    Lock guard(slotsLock_);
    initialised_ = true;
  }
  network_->setRetryIntervalMs(retryMs_);
  network_->startClientNetwork(port == 0 ? MalNetworkClient::kDefaultPort : port);
  return 0;
}

void MALClient::stopMAL() { network_->stop(); }

// Returns the port from the "mal" preferences, or 0 when the file, the entry or a usable value is
// lacking. Passed on to initMAL, that 0 selects kDefaultPort.
uint16_t MALClient::getTcpPort() {
  long port = 0;
  long size = 0;
  char* prefs = getMalPrefsFile("mal", &size);
  if (prefs == nullptr || !getMalPrefsInt(prefs, size, "tcpPort", &port) || port <= 0 ||
      port > 0xFFFF) {
    // An out-of-range value may already stand in port and must not reach the cast below: 70000
    // would come out as port 4464.
    port = 0;
  }
  MalFree(prefs);
  eprintf(0, "MALClient::getTcpPort %d\n", static_cast<int>(port));
  return static_cast<uint16_t>(port);
}

void MALClient::setRetryInterval(unsigned ms) {
  // Kept as well as passed on, because initMAL hands retryMs_ to the network again when it starts.
  retryMs_ = ms;
  network_->setRetryIntervalMs(ms);
}

void MALClient::setAnswerTimeout(unsigned ms) {
  Lock guard(slotsLock_);
  // Takes effect from the next write on; a write in flight keeps the deadline that startWrite gave
  // it.
  answerTimeoutMs_ = ms;
}

std::string MALClient::keyProblem() const {
  Lock guard(slotsLock_);
  // A missing key file is not reported as a problem here, so the text is empty for it just as for
  // a file that was read.
  const bool refused = keyStatus_ != MalKeyFileStatus::kRead && keyStatus_ != MalKeyFileStatus::kMissing;
  return refused ? keyProblem_ : std::string();
}

bool MALClient::keyFileDamaged() const {
  Lock guard(slotsLock_);
  // kDenied is left out: there the file exists but this user may not read it, and keyGroup has the
  // answer for that case.
  return keyStatus_ == MalKeyFileStatus::kRefused || keyStatus_ == MalKeyFileStatus::kUntrusted;
}

std::string MALClient::keyGroup() const {
  Lock guard(slotsLock_);
  return keyStatus_ == MalKeyFileStatus::kDenied ? keyGroup_ : std::string();
}

std::string MALClient::repairCommand() const {
  Lock guard(slotsLock_);
  return malRepairCommand(keyLink_);
}

std::optional<MALClient::PortHolder> MALClient::portHolder() const {
  Lock guard(slotsLock_);
  return portHolder_;
}

// Decides whether the login may go to whoever holds the port. The key files are checked first,
// then the holder's uid; a refusal is kept in portHolder_ for the program to show, except when the
// files themselves are the reason.
bool MALClient::trustListener(uint16_t port, std::optional<uint32_t> owner) {
  // What the person is told of the key file follows it at every attempt, whoever listens: a
  // server that turns her away takes no login, and one away takes none either.
  if (refreshInstallationKey() == MalKeyFileStatus::kUntrusted) {
    // Files another user could have written name no device server, whoever holds the port: what
    // stands in the person's way is the files, told as a damaged key file is.
    Lock guard(slotsLock_);
    portHolder_.reset();
    return false;
  }
  // The device server is the user of the key file's folder, which nobody else may change.
  const std::optional<uint32_t> server = malKeyFolderOwner();
  // Three holders are accepted: root, this process's own user and the owner of the key file's
  // folder. With getuid() 1000 and folder owner 999, a holder with uid 1001 is refused. An unknown
  // owner is refused too, and an unknown folder owner only removes the third choice.
  const bool trusted = owner && (*owner == 0 || *owner == getuid() || (server && *owner == *server));
  PortHolder holder;
  holder.port = port;
  holder.uid = owner;
  // The name is wanted only for a refused holder, and is looked up before the lock so that other
  // threads need not wait for it.
  if (!trusted && owner) holder.user = MalLoopbackPeer::userName(*owner);
  // Held to the end of the method, across attemptFailed, so that call must not lead back into a
  // method that takes slotsLock_.
  Lock guard(slotsLock_);
  if (trusted) {
    portHolder_.reset();
    return true;
  }
  // Said once while the same program holds the port, then counted with the attempt's other
  // failures; its end is said once the device server answers.
  const std::string where = "MALClient: port " + std::to_string(port);
  if (owner) {
    const std::string serverUser = server ? MalLoopbackPeer::userName(*server) : std::string("unknown");
    network_->attemptFailed(1, where + " held by uid " + std::to_string(*owner) + ", not by the device server",
                            where + " is held by a program of the user " + holder.user + " (uid " +
                                std::to_string(*owner) + "), not by the device server's user " + serverUser +
                                ": nothing is sent to it\n");
  } else {
    network_->attemptFailed(1, where + ": the kernel cannot tell who holds it",
                            "MALClient: the kernel cannot tell who holds port " + std::to_string(port) +
                                ": nothing is sent to it\n");
  }
  portHolder_ = holder;
  return false;
}

// Hands out a copy taken under the lock, so the caller can use it while setKey or a refresh
// replaces key_.
MalKey MALClient::loginKey() const {
  MalKey key;
  Lock guard(slotsLock_);
  memcpy(key.bytes, key_, kMalKeyLength);
  return key;
}

bool MALClient::isInitialised() const {
  Lock guard(slotsLock_);
  return initialised_;
}

bool MALClient::isLoggedIn() const {
  Lock guard(slotsLock_);
  return loggedIn_;
}

std::string MALClient::serverUUID() const {
  Lock guard(slotsLock_);
  // The bound keeps the read inside uuid_ even if the text fills the field with no closing zero.
  return std::string(uuid_, strnlen(uuid_, sizeof uuid_));
}

// ---------------------------------------------------------------- slots

MALClientDevice* MALClient::getClientDevice(int slot) {
  // Points at the live slot, not at a copy: later server messages go on changing what the caller
  // sees through it.
  return validSlot(slot) ? &devices_[slot] : nullptr;
}

uint16_t MALClient::getServerRef(int slot) {
  // A bad slot gives the same answer as a free one, so callers that need to tell them apart must
  // check the slot first.
  if (!validSlot(slot)) return kMalFreeServerRef;
  Lock guard(slotsLock_);
  return devices_[slot].serverRef;
}

// Turns a serverRef from the wire into a slot. The result for "not found" is kMalFreeServerRef,
// not -1, and that is the value callers have to compare with.
int MALClient::findClientRef(uint16_t serverRef, MALClientDevice** device) {
  Lock guard(slotsLock_);
  for (int slot = 0; slot < kMaxClientDevices; ++slot) {
    // The isFree test matters when serverRef is itself the free value: without it the lookup would
    // match the first empty slot.
    if (!devices_[slot].isFree() && devices_[slot].serverRef == serverRef) {
      if (device != nullptr) *device = &devices_[slot];
      return slot;
    }
  }
  if (device != nullptr) *device = nullptr;
  return kMalFreeServerRef;
}

// ---------------------------------------------------------------- requests

int MALClient::sendToMalServer(const void* frame, size_t length) {
  return network_->sendToMalServer(frame, length);
}

int MALClient::sendCmmdPayloadToServer(uint16_t command, const void* payload, size_t length) {
  // Refused before the frame is built, so an oversized payload costs no allocation and nothing
  // goes out.
  if (length > kMalClientMaxPayload) {
    eprintf(1, "sendCmmdPayloadToServer len (%d) too large\n", static_cast<int>(length));
    return -8;
  }
  std::vector<uint8_t> frame = malBuildFrame(command, payload, length);
  return sendToMalServer(frame.data(), frame.size());
}

// Common path of the requests that name a meter. It does not apply kMalClientMaxPayload, since
// firmware images, ISO images and whole record writes also pass through here.
int MALClient::sendU16(uint16_t command, uint16_t serverRef, const void* payload, size_t length) {
  std::vector<uint8_t> frame = malBuildFrameU16(command, serverRef, payload, length);
  return sendToMalServer(frame.data(), frame.size());
}

int MALClient::sendRead(int, uint16_t serverRef, unsigned short mask, bool withMask) {
  uint8_t maskBytes[2];
  malPutU16(maskBytes, mask);
  // Leaving the mask out is not the same as sending mask 0: a request without the two bytes asks
  // for a full read.
  return sendU16(kServerCmmdReadMeterData, serverRef, withMask ? maskBytes : nullptr,
                 withMask ? sizeof maskBytes : 0);
}

int MALClient::connectDevice(int slot, const unsigned char* key) {
  if (!validSlot(slot)) return -2;
  if (key == nullptr) return -3;
  uint16_t serverRef;
  {
    Lock guard(slotsLock_);
    // The collection must exist before the request goes out, because processMeterRecordFromServer
    // drops the records of a slot that has none.
    if (!devices_[slot].ensureCollection()) return -5;
    serverRef = devices_[slot].serverRef;
  }
  // Sent after the lock is released, with the serverRef copied under it. The return value 0 only
  // says that the request was made; the outcome arrives later through onConnectRsp and
  // MALCOnConnect.
  sendU16(kServerCmmdConnectReq, serverRef, key, kMalKeyLength);
  return 0;
}

int MALClient::refreshMALMeterData(int slot) {
  if (!validSlot(slot)) return -1;
  uint16_t serverRef;
  {
    Lock guard(slotsLock_);
    if (!initialised_) return -7;
    if (devices_[slot].isFree()) return -6;
    // The records are about to be replaced, so syncMALMeterData refuses writes with -6 until
    // onReadComplete sets this again.
    devices_[slot].syncDone = false;
    serverRef = devices_[slot].serverRef;
  }
  sendRead(slot, serverRef, 0, false);
  return 0;
}

// The mask picks the direction: nonzero reads the chosen data from the meter, zero writes the
// staged changes back. The results are -1 for a bad slot, -7 before initMAL and -6 when the slot
// is free or not ready.
int MALClient::syncMALMeterData(int slot, unsigned short mask) {
  if (!validSlot(slot)) return -1;
  uint16_t serverRef;
  bool readDone;
  {
    Lock guard(slotsLock_);
    if (!initialised_) return -7;
    if (devices_[slot].isFree()) return -6;
    serverRef = devices_[slot].serverRef;
    readDone = devices_[slot].syncDone;
  }
  if (mask != 0) {
    // Before the first completed read only a full read makes sense.
    sendRead(slot, serverRef, mask, readDone);
    return 0;
  }
  if (!readDone) {
    // The slot's records are not the meter's yet: writing them would send stale or empty data.
    eprintf(1, "MALClient::syncMALMeterData clientRef %d: no completed read, write refused\n",
            slot);
    return -6;
  }
  return startWrite(slot);
}

// Builds one frame from the records whose change masks are set; the caller must hold slotsLock_. A
// MeterSecond marked for reminders, with three of them held, puts four records in the body but
// only two bits in types, since answers are counted per type. The change masks stay as they are;
// onWriteMeterRsp clears them.
bool MALClient::gatherWriteLocked(int slot, std::vector<uint8_t>& frame, uint32_t& types) {
  MALClientDevice& device = devices_[slot];
  MeterCollection* collection = device.collection;
  // Cleared before the early return, because startWrite reads types == 0 as "nothing to write".
  types = 0;
  if (collection == nullptr || collection->meterTop == nullptr) return false;
  std::vector<uint8_t> body;
  const MeterTop* top = collection->meterTop;
  if (top->changeMask != 0) {
    eprintf(0, "MALClient::syncMALMeterData MeterTop Changes %x\n", top->changeMask);
    appendRecord(body, top, sizeof(MeterTop));
    types |= typeBit(kMeterTopRecord);
  }
  const MeterSecond* second = collection->meterSecond;
  if (second != nullptr && (second->changeMask != 0 || second->changeMask2 != 0)) {
    eprintf(0, "MALClient::syncMALMeterData MeterSecond Changes (%x %x)\n", second->changeMask,
            second->changeMask2);
    appendRecord(body, second, sizeof(MeterSecond));
    types |= typeBit(kMeterSecondRecord);
    // Reminders and tags travel only with the MeterSecond that owns their texts and order.
    if (second->changeMask & kSecondChangeReminders) {
      int32_t count = meterRecordsHeld(collection, kMeterReminderRecord);
      eprintf(0, "  Reminder Changes: %d\n", count);
      for (int32_t i = 0; i < count; ++i) {
        appendRecord(body, &collection->reminders[i], sizeof(MeterReminder));
      }
      // With no reminder in the frame the bit stays clear; otherwise the write would go on waiting
      // for an answer about records it never sent.
      if (count > 0) types |= typeBit(kMeterReminderRecord);
    }
    if (second->changeMask & kSecondChangeTags) {
      int32_t count = meterRecordsHeld(collection, kMeterTagRecord);
      for (int32_t i = 0; i < count; ++i) appendRecord(body, &collection->tags[i], sizeof(MeterTag));
      if (count > 0) types |= typeBit(kMeterTagRecord);
    }
  }
  // Nothing was marked, so no frame is made and the caller reports the sync as complete.
  if (types == 0) return false;
  frame = malBuildFrameU16(kServerCmmdWriteMeterData, device.serverRef, body.data(), body.size());
  return true;
}

int MALClient::startWrite(int slot) {
  std::vector<uint8_t> frame;
  uint32_t types = 0;
  uint32_t writeId = 0;
  {
    Lock guard(slotsLock_);
    MALClientDevice& device = devices_[slot];
    // One write per slot at a time: the slot has a single set of expected answers, so a second
    // write would mix its answers with those of the first.
    if (device.writeOutstanding()) {
      eprintf(1, "MALClient::syncMALMeterData clientRef %d: a write is still in flight\n", slot);
      return -6;
    }
    try {
      // Building the frame can run out of memory. The slot's fields are set only after it
      // succeeds, so a -5 leaves no write outstanding.
      if (gatherWriteLocked(slot, frame, types)) {
        // The write is registered before the frame is sent, so that an answer arriving at once
        // finds its bit set.
        device.writeTypes = types;
        device.writeResult = 0;
        // The serial number lets failWrite tell this write from a later one on the same slot.
        device.writeId = ++writeSerial_;
        // Fixed at the start of the write: at 10000 ms with a time-out of 5000 the write fails at
        // the first check at or after 15000, however many of its answers have come by then.
        device.writeDeadlineMs = MalClock::instance()->nowMs() + answerTimeoutMs_;
        writeId = device.writeId;
      }
    } catch (const std::bad_alloc&) {
      return -5;
    }
  }
  if (types == 0) {
    // With nothing to write the completion runs inside this call, on the caller's thread, so the
    // program must be ready for it before syncMALMeterData returns.
    MALOnSyncComplete(static_cast<unsigned short>(slot), 0);
    return 0;
  }
  // The network thread now waits for this answer's time-out too.
  network_->wake();
  // The server never hears of a frame that did not go out: complete the write now.
  if (sendToMalServer(frame.data(), frame.size()) != 0) failWrite(slot, writeId, -1, "send failed");
  // Zero even when the send failed, as that failure has already been told through
  // MALOnSyncComplete; returning an error too would report it twice.
  return 0;
}

void MALClient::failWrite(int slot, uint32_t writeId, int result, const char* why) {
  {
    Lock guard(slotsLock_);
    MALClientDevice& device = devices_[slot];
    // The write may have been ended meanwhile by an answer, a time-out or a lost session, and a
    // new one may have begun. Either way this write was already completed, and it must not be
    // completed twice.
    if (!device.writeOutstanding() || device.writeId != writeId) return;
    device.writeTypes = 0;
  }
  eprintf(1, "MALClient: write of clientRef %d failed (%s)\n", slot, why);
  // Called without the lock, so that the program can call back into this object, for instance to
  // start a new read.
  MALOnSyncComplete(static_cast<unsigned short>(slot), result);
}

int MALClient::updateFirmware(int slot, const void* image, size_t length) {
  if (!validSlot(slot)) return -1;
  // A null image is accepted only with length 0.
  if (image == nullptr && length > 0) return -3;
  return sendU16(kServerCmmdFirmwareUpdate, getServerRef(slot), image, length);
}

int MALClient::updateISO(int slot, const void* image, size_t length) {
  if (!validSlot(slot)) return -1;
  if (image == nullptr && length > 0) return -3;
  return sendU16(kServerCmmdISOUpdate, getServerRef(slot), image, length);
}

int MALClient::sendPrivDataToServer(int slot, const void* data, int length) {
  if (!validSlot(slot)) return -5;
  // The sign is tested before the cast below, which would turn -1 into a huge size.
  if (length < 0 || (data == nullptr && length > 0)) return -3;
  if (static_cast<size_t>(length) > kMalClientMaxPrivData) {
    eprintf(1, "sendPrivDataToServer len (%d) too large\n", length);
    return -8;
  }
  return sendU16(kServerCmmdPrivData, getServerRef(slot), data, static_cast<size_t>(length));
}

int MALClient::setAutoLaunch(int slot, bool flag) {
  if (!validSlot(slot)) return -1;
  {
    Lock guard(slotsLock_);
    // The local value changes at once, whatever becomes of the send; the next connect answer
    // replaces it with the server's.
    devices_[slot].autoLaunch = flag ? 1 : 0;
  }
  // Four bytes: the sub-code, then the flag as a 16-bit value, sent as private data to the meter's
  // serverRef.
  uint8_t data[4];
  malPutU16(data, kServerPrivSetAutoLaunch);
  malPutU16(data + 2, flag ? 1 : 0);
  return sendPrivDataToServer(slot, data, sizeof data);
}

bool MALClient::getAutoLaunch(int slot) {
  if (!validSlot(slot)) return false;
  Lock guard(slotsLock_);
  return devices_[slot].autoLaunch != 0;
}

int MALClient::setAutoLaunch(bool flag) {
  uint8_t value = flag ? 1 : 0;
  {
    Lock guard(slotsLock_);
    // This is the setting of the server as a whole, apart from the per-slot one. onLoginRsp and
    // onNewServerState overwrite it with what the server says.
    malAutoLaunch_ = value;
  }
  return sendCmmdPayloadToServer(kServerCmmdSetAutoLaunch, &value, 1);
}

bool MALClient::getAutoLaunch() const {
  Lock guard(slotsLock_);
  // The server's byte is stored as it came, and only the exact value 1 counts as on; a 2 reads as
  // off.
  return malAutoLaunch_ == 1;
}

bool MALClient::isTagTableInList(int slot, uint16_t table) {
  // A bad slot answers true, so the caller does not take the table for one that is still absent.
  if (!validSlot(slot)) return true;
  Lock guard(slotsLock_);
  const MeterCollection* collection = devices_[slot].collection;
  int32_t count = meterRecordsHeld(collection, kMeterTagTableRecord);
  for (int32_t i = 0; i < count; ++i) {
    if (collection->tagTables[i].tableNumber == table) return true;
  }
  return false;
}

int MALClient::launchSignon() { return sendCmmdPayloadToServer(kServerCmmdLaunchSignon, nullptr, 0); }

int MALClient::saveMalFile(uint8_t flags) {
  return sendCmmdPayloadToServer(kServerCmmdSaveMalFile, &flags, 1);
}

int MALClient::loadMalFile(const char* path) {
  if (path == nullptr) return -3;
  // The extra byte sends the closing zero along with the path.
  return sendCmmdPayloadToServer(kServerCmmdLoadMalFile, path, strlen(path) + 1);
}

int MALClient::detachMalFile(uint16_t serverRef) {
  uint8_t payload[2];
  malPutU16(payload, serverRef);
  return sendCmmdPayloadToServer(kServerCmmdDetachMalFile, payload, sizeof payload);
}

// ---------------------------------------------------------------- copy-out and copy-in

int MALClient::copyOutMeterTop(int slot, MeterTop* top) {
  if (!validSlot(slot)) return -1;
  Lock guard(slotsLock_);
  const MeterCollection* collection = devices_[slot].collection;
  if (collection == nullptr || collection->meterTop == nullptr) return -3;
  if (top == nullptr) return -4;
  return copyMeterData(&top->head, &collection->meterTop->head);
}

int MALClient::copyOutMeterSecond(int slot, MeterSecond* second) {
  if (!validSlot(slot)) return -1;
  Lock guard(slotsLock_);
  const MeterCollection* collection = devices_[slot].collection;
  if (collection == nullptr || collection->meterSecond == nullptr) return -3;
  if (second == nullptr) return -4;
  return copyMeterData(&second->head, &collection->meterSecond->head);
}

// Walks one record array with a cursor kept in the slot. With two results held, First copies index
// 0 and sets the cursor to 1, Next copies index 1 and sets it to 2, and another Next returns 1 for
// the end.
int MALClient::copyOutArray(int slot, uint16_t type, CopyWalk walk, MeterDataRecord* record) {
  if (!validSlot(slot)) return -1;
  Lock guard(slotsLock_);
  MALClientDevice& device = devices_[slot];
  const MeterCollection* collection = device.collection;
  if (collection == nullptr) return -3;
  // Types not named here fall to the reminder cursor, so only the four walked types may be passed.
  // The tag cursor is shared with copyInArray: copying tags in moves the place where the next
  // copy-out goes on.
  int32_t* cursor = type == kMeterResultRecord  ? &device.resultCursor
                    : type == kMeterEventRecord ? &device.eventCursor
                    : type == kMeterTagRecord   ? &device.tagCursor
                                                : &device.reminderCursor;
  int32_t index = walk == CopyWalk::kFirst ? 0 : *cursor;
  // The end is tested before the null record, so a walk past the end gives 1 even without a
  // destination.
  if (index < 0 || index >= meterRecordsHeld(collection, type)) return 1;
  if (record == nullptr) return -4;
  int result = copyMeterData(record, meterRecordAt(collection, type, index));
  // After a failed copy the cursor stays, and Next offers the same record again.
  if (result == 0) *cursor = index + 1;
  return result;
}

int MALClient::copyOutFirstResult(int slot, MeterResult* result) {
  // Null is passed on as null, because forming &result->head from a null pointer would be
  // undefined; copyOutArray then returns its own code for it. The wrappers below do the same.
  return copyOutArray(slot, kMeterResultRecord, CopyWalk::kFirst, result ? &result->head : nullptr);
}
int MALClient::copyOutNextResult(int slot, MeterResult* result) {
  return copyOutArray(slot, kMeterResultRecord, CopyWalk::kNext, result ? &result->head : nullptr);
}
int MALClient::copyOutFirstEvent(int slot, MeterEvent* event) {
  return copyOutArray(slot, kMeterEventRecord, CopyWalk::kFirst, event ? &event->head : nullptr);
}
int MALClient::copyOutNextEvent(int slot, MeterEvent* event) {
  return copyOutArray(slot, kMeterEventRecord, CopyWalk::kNext, event ? &event->head : nullptr);
}
int MALClient::copyOutFirstTag(int slot, MeterTag* tag) {
  return copyOutArray(slot, kMeterTagRecord, CopyWalk::kFirst, tag ? &tag->head : nullptr);
}
int MALClient::copyOutNextTag(int slot, MeterTag* tag) {
  return copyOutArray(slot, kMeterTagRecord, CopyWalk::kNext, tag ? &tag->head : nullptr);
}
int MALClient::copyOutFirstReminder(int slot, MeterReminder* reminder) {
  return copyOutArray(slot, kMeterReminderRecord, CopyWalk::kFirst,
                      reminder ? &reminder->head : nullptr);
}
int MALClient::copyOutNextReminder(int slot, MeterReminder* reminder) {
  return copyOutArray(slot, kMeterReminderRecord, CopyWalk::kNext,
                      reminder ? &reminder->head : nullptr);
}

int MALClient::copyInRecord(int slot, uint16_t type, const MeterDataRecord* record) {
  if (!validSlot(slot)) {
    if (type == kMeterTopRecord) eprintf(1, "MALClient::copyInMeterTop bad clientRef\n");
    return -1;
  }
  // Copying in changes only the slot's collection. It goes to the meter when syncMALMeterData is
  // called with mask 0 and finds change marks in the stored record.
  Lock guard(slotsLock_);
  MeterCollection* collection = devices_[slot].collection;
  if (collection == nullptr) return -3;
  MeterDataRecord* destination = type == kMeterTopRecord
                                     ? &collection->meterTop->head
                                     : (collection->meterSecond ? &collection->meterSecond->head
                                                                : nullptr);
  if (record == nullptr) return -3;
  return copyMeterData(destination, record);
}

int MALClient::copyInMeterTop(int slot, const MeterTop* top) {
  return copyInRecord(slot, kMeterTopRecord, top ? &top->head : nullptr);
}

int MALClient::copyInMeterSecond(int slot, const MeterSecond* second) {
  return copyInRecord(slot, kMeterSecondRecord, second ? &second->head : nullptr);
}

// First starts at index 0 and Next goes on behind the last record copied in. For reminders that
// place is the count itself: First leaves reminderCount at 1, the following Next at 2.
int MALClient::copyInArray(int slot, uint16_t type, CopyWalk walk, const MeterDataRecord* record) {
  if (!validSlot(slot)) return -1;
  Lock guard(slotsLock_);
  MALClientDevice& device = devices_[slot];
  MeterCollection* collection = device.collection;
  if (collection == nullptr || collection->meterTop == nullptr) return -3;
  if (record == nullptr) return -3;
  // Reminders are counted in the MeterTop; tags by the copy-in walk (the count comes with the Top).
  bool reminders = type == kMeterReminderRecord;
  int32_t index = walk == CopyWalk::kFirst ? 0
                  : reminders              ? collection->meterTop->reminderCount
                                           : device.tagCursor;
  // The array is full or the position is unusable; nothing has been changed at this point.
  if (index < 0 || index >= meterRecordCapacity(collection, type)) return -4;
  int result = copyMeterData(meterRecordAt(collection, type, index), record);
  if (result != 0) return result;
  if (reminders) {
    // On First this cuts the list to one entry, so the older reminders no longer count and the
    // program must copy in all those it wants to keep.
    collection->meterTop->reminderCount = static_cast<uint16_t>(index + 1);
  } else {
    device.tagCursor = index + 1;
  }
  return 0;
}

int MALClient::copyInFirstReminder(int slot, const MeterReminder* reminder) {
  return copyInArray(slot, kMeterReminderRecord, CopyWalk::kFirst,
                     reminder ? &reminder->head : nullptr);
}
int MALClient::copyInNextReminder(int slot, const MeterReminder* reminder) {
  return copyInArray(slot, kMeterReminderRecord, CopyWalk::kNext,
                     reminder ? &reminder->head : nullptr);
}
int MALClient::copyInFirstTag(int slot, const MeterTag* tag) {
  return copyInArray(slot, kMeterTagRecord, CopyWalk::kFirst, tag ? &tag->head : nullptr);
}
int MALClient::copyInNextTag(int slot, const MeterTag* tag) {
  return copyInArray(slot, kMeterTagRecord, CopyWalk::kNext, tag ? &tag->head : nullptr);
}

// ---------------------------------------------------------------- sessions

void MALClient::startSessionFromServer() {
  // Called before the lock is taken, since it locks for itself. A key file that was replaced since
  // the last session is picked up here.
  refreshInstallationKey();
  std::vector<uint8_t> frame;
  {
    Lock guard(slotsLock_);
    loggedIn_ = false;
    // A serverRef has meaning only within its session, so all slots are freed and filled again by
    // the attach messages. No callback is made here; endSessionFromServer does the reporting.
    for (int slot = 0; slot < kMaxClientDevices; ++slot) devices_[slot].serverRef = kMalFreeServerRef;
    // Built under the lock because setKey on another thread may be replacing key_.
    frame = malBuildFrame(kServerCmmdLogin, key_, kMalKeyLength);
  }
  sendToMalServer(frame.data(), frame.size());
}

void MALClient::endSessionFromServer(bool report) {
  struct Left {
    int slot;
    bool writeFailed;
  };
  // The slots are noted under the lock and reported after it, since the callbacks may call back
  // into this object.
  std::vector<Left> left;
  {
    Lock guard(slotsLock_);
    loggedIn_ = false;
    for (int slot = 0; slot < kMaxClientDevices; ++slot) {
      MALClientDevice& device = devices_[slot];
      if (device.isFree()) continue;
      // The outstanding write has to be read before writeTypes is cleared below.
      left.push_back({slot, device.writeOutstanding()});
      // The collection stays for the slot's next connect.
      device.serverRef = kMalFreeServerRef;
      device.writeTypes = 0;
    }
  }
  // Without a report the slots are freed all the same, only silently.
  if (!report) return;
  for (const Left& slot : left) {
    auto clientRef = static_cast<unsigned short>(slot.slot);
    // The answers of a write in flight will never come.
    if (slot.writeFailed) MALOnSyncComplete(clientRef, -1);
    // The detach comes after the failed sync, so the program gets the result of its write while it
    // still knows the slot.
    MALOnDetach(clientRef);
  }
}

void MALClient::checkAnswerTimeouts() {
  std::vector<int> overdue;
  {
    Lock guard(slotsLock_);
    int64_t now = MalClock::instance()->nowMs();
    for (int slot = 0; slot < kMaxClientDevices; ++slot) {
      MALClientDevice& device = devices_[slot];
      if (device.writeOutstanding() && now >= device.writeDeadlineMs) {
        // Cleared under the same lock as the test, so the write completes just once; an answer
        // that still comes is turned away in onWriteMeterRsp.
        device.writeTypes = 0;
        overdue.push_back(slot);
      }
    }
  }
  for (int slot : overdue) {
    eprintf(1, "MALClient: write of clientRef %d not answered in time\n", slot);
    MALOnSyncComplete(static_cast<unsigned short>(slot), -1);
  }
}

// Tells how long a wait may last before checkAnswerTimeouts has work: with deadlines 12000 and
// 9000 it returns 9000, and -1 when no write is outstanding.
int64_t MALClient::nextAnswerDeadlineMs() const {
  Lock guard(slotsLock_);
  int64_t nearest = -1;
  for (int slot = 0; slot < kMaxClientDevices; ++slot) {
    const MALClientDevice& device = devices_[slot];
    if (device.writeOutstanding() && (nearest < 0 || device.writeDeadlineMs < nearest)) {
      nearest = device.writeDeadlineMs;
    }
  }
  return nearest;
}

// ---------------------------------------------------------------- server messages

void MALClient::processMalMsgFromServer(const MalFrame& frame) {
  // The first switch takes the messages that need no slot lookup and lets the known slot messages
  // through; the second runs only once a slot is found.
  const std::vector<uint8_t>& payload = frame.payload;
  switch (frame.command) {
    case kClientCmmdLoginRsp:
      onLoginRsp(frame);
      return;
    case kClientCmmdMeterAttach:
      onMeterAttach(frame);
      return;
    case kClientCmmdMeterDetach:
      if (payload.size() >= 2) onMeterDetach(malGetU16(payload.data()));
      return;
    case kClientCmmdNewServerState:
      onNewServerState(frame);
      return;
    case kClientCmmdConnectRsp:
    case kClientCmmdSendMeterData:
    case kClientCmmdReadComplete:
    case kClientCmmdWriteMeterRsp:
    case kClientCmmdFirmwareProgress:
    case kClientCmmdFirmwareDone:
    case kClientCmmdISOProgress:
    case kClientCmmdISODone:
    case kClientCmmdPrivData:
      break;
    default:
      onOtherMessage(frame);
      return;
  }
  // The rest concern one slot: a serverRef that no slot holds is ignored.
  if (payload.size() < 2) {
    eprintf(1, "processMalMsgFromServer msg %x too short (%d)\n", frame.command,
            static_cast<int>(payload.size()));
    return;
  }
  int slot = findClientRef(malGetU16(payload.data()), nullptr);
  if (slot == kMalFreeServerRef) return;
  switch (frame.command) {
    case kClientCmmdConnectRsp: onConnectRsp(slot, frame); break;
    case kClientCmmdSendMeterData: onSendMeterData(slot, frame); break;
    case kClientCmmdReadComplete: onReadComplete(slot); break;
    case kClientCmmdWriteMeterRsp: onWriteMeterRsp(slot, frame); break;
    case kClientCmmdPrivData: onPrivData(slot, frame); break;
    // Only the firmware and ISO messages can arrive here, as the first switch has diverted the
    // unknown commands.
    default: onUpdateProgress(slot, frame); break;
  }
}

void MALClient::onLoginRsp(const MalFrame& frame) {
  const std::vector<uint8_t>& payload = frame.payload;
  // An answer too short to hold the error code counts as error -1, so an empty payload cannot pass
  // for a login.
  int error = payload.size() >= 2 ? malGetU16(payload.data()) : -1;
  if (error == 0 && payload.size() < kMalLoginRspSize) error = -1;  // cut short: unusable
  if (error != 0) {
    eprintf(1, "kClientCmmdLoginRsp: Server error %d\n", error);
    return;
  }
  char uuid[kMalLoginRspUuidLength];
  // The switch follows the 2-byte error code and the fixed-length UUID; the size check above
  // guarantees that this byte exists.
  uint8_t autoLaunch = payload[2 + kMalLoginRspUuidLength];
  {
    Lock guard(slotsLock_);
    loggedIn_ = true;
    strncpy_t(uuid_, reinterpret_cast<const char*>(payload.data() + 2), sizeof uuid_);
    malAutoLaunch_ = autoLaunch;
    // A local copy for the log line, which is written after the lock is released.
    memcpy(uuid, uuid_, sizeof uuid);
  }
  eprintf(0, "kClientCmmdLoginRsp: UUID [%s]  AutoLaunch %d\n", uuid, autoLaunch);
}

void MALClient::onMeterAttach(const MalFrame& frame) {
  const std::vector<uint8_t>& payload = frame.payload;
  if (payload.size() < 2) return;
  uint16_t serverRef = malGetU16(payload.data());
  bool hasSerial = payload.size() > 2;
  std::string serial = hasSerial ? malPayloadText(payload.data() + 2, payload.size() - 2) : "";
  eprintf(0, "kClientCmmdMeterAttach serverRef %x [%s]\n", serverRef,
          hasSerial ? serial.c_str() : "(null)");
  int slot = -1;
  {
    Lock guard(slotsLock_);
    // A meter announced again keeps its slot; a new one takes the first free slot.
    for (int i = 0; i < kMaxClientDevices && slot < 0; ++i) {
      if (devices_[i].serverRef == serverRef) slot = i;
    }
    for (int i = 0; i < kMaxClientDevices && slot < 0; ++i) {
      if (devices_[i].isFree()) slot = i;
    }
    // No slot left: the meter is not taken in and the program gets no attach callback for it.
    if (slot < 0) {
      eprintf(1, "kClientCmmdMeterAttach local serverRef table full\n");
      return;
    }
    MALClientDevice& device = devices_[slot];
    device.serverRef = serverRef;
    // Even a meter that is announced again needs a new completed read before it can be written,
    // and an earlier write's answers are no longer expected.
    device.syncDone = false;
    device.connectMode = 0;
    device.writeTypes = 0;
  }
  // The text belongs to a local string, so the pointer holds only during the callback. It is null
  // when the message carries nothing beyond the serverRef.
  MALCOnAttach(static_cast<unsigned short>(slot), hasSerial ? serial.data() : nullptr);
}

void MALClient::onMeterDetach(uint16_t serverRef) {
  eprintf(0, "kClientCmmdMeterDetach serverRef %x\n", serverRef);
  int slot = -1;
  bool writeFailed = false;
  {
    Lock guard(slotsLock_);
    for (int i = 0; i < kMaxClientDevices && slot < 0; ++i) {
      if (!devices_[i].isFree() && devices_[i].serverRef == serverRef) slot = i;
    }
    if (slot < 0) return;
    writeFailed = devices_[slot].writeOutstanding();
    devices_[slot].writeTypes = 0;
    // Freed before the callbacks, so that requests the program makes from them find the slot gone;
    // the collection itself still stands for a last copy-out.
    devices_[slot].serverRef = kMalFreeServerRef;
  }
  auto clientRef = static_cast<unsigned short>(slot);
  if (writeFailed) MALOnSyncComplete(clientRef, -1);
  MALOnDetach(clientRef);
  Lock guard(slotsLock_);
  // The lock was open during the callbacks, so the slot is tested again: if another meter has
  // taken it, its collection must stay.
  if (devices_[slot].isFree()) devices_[slot].freeCollection();
}

void MALClient::onConnectRsp(int slot, const MalFrame& frame) {
  const std::vector<uint8_t>& payload = frame.payload;
  if (payload.size() < 4) {
    eprintf(1, "kClientCmmdConnectRsp bad len %d\n", static_cast<int>(payload.size()) + 2);
    return;
  }
  int mode = malGetI16(payload.data() + 2);
  // The auto-launch field is optional, and an answer without it counts as on.
  int autoLaunch = payload.size() >= 6 ? malGetU16(payload.data() + 4) : 1;
  {
    Lock guard(slotsLock_);
    devices_[slot].connectMode = mode;
    devices_[slot].autoLaunch = autoLaunch;
  }
  eprintf(0, "kClientCmmdConnectRsp with %x\n", malGetU16(payload.data()));
  eprintf(0, "  autoLaunch: %d\n", autoLaunch);
  MALCOnConnect(static_cast<unsigned short>(slot), mode);
}

void MALClient::onSendMeterData(int slot, const MalFrame& frame) {
  const std::vector<uint8_t>& payload = frame.payload;
  // The subtraction cannot wrap, because processMalMsgFromServer lets no payload under two bytes
  // through to here.
  size_t length = payload.size() - 2;
  if (length < sizeof(MeterDataRecord)) {
    eprintf(1, "kClientCmmdSendMeterData record too short (%d) clientRef %d\n",
            static_cast<int>(length), slot);
    return;
  }
  const uint8_t* record = payload.data() + 2;
  uint16_t size = malGetU16(record);
  uint16_t type = malGetU16(record + 2);
  // A size that disagrees with the bytes received is only logged; processMeterRecordFromServer
  // then settles it.
  const char* format = size == length
                           ? "kClientCmmdSendMeterData (%d) clientRef %d rec type %d  len %d\n"
                           : "kClientCmmdSendMeterData length error (%d) clientRef %d rec type %d  len %d\n";
  eprintf(0, format, static_cast<int>(length), slot, type, size);
  processMeterRecordFromServer(slot, record, length);
}

void MALClient::processMeterRecordFromServer(int slot, const uint8_t* bytes, size_t length) {
  // The record as received, its head's size cut to the bytes that really arrived.
  std::vector<uint8_t> copy(bytes, bytes + length);
  auto* record = reinterpret_cast<MeterDataRecord*>(copy.data());
  // If the head claims 200 bytes and 120 arrived, the size becomes 120, so copying cannot read
  // past the buffer. A size smaller than the bytes received is kept, and the rest is ignored.
  if (record->size > length) record->size = static_cast<uint16_t>(length);
  if (record->size < sizeof(MeterDataRecord)) return;

  if (record->type == kMeterTopRecord) {
    MeterTop top{};  // a short record reads as zeros past its end
    memcpy(&top, copy.data(), std::min<size_t>(record->size, sizeof top));
    // A Top with the clock mark carries just a new time. Storing it whole would replace the other
    // settings and set the record counts to zero.
    if (top.changeMask & kTopChangeDateTime) {
      storeClockUpdate(slot, top);
      return;
    }
  }
  bool secondStored = false;
  {
    Lock guard(slotsLock_);
    MeterCollection* collection = devices_[slot].collection;
    if (collection == nullptr || collection->meterTop == nullptr) return;
    switch (record->type) {
      case kMeterTopRecord: {
        if (copyMeterData(&collection->meterTop->head, record) != 0) return;
        // The arrays refill from the records that follow.
        MeterTop* top = collection->meterTop;
        top->resultCount = top->eventCount = 0;
        top->tagCount = top->reminderCount = top->tagTableCount = 0;
        return;
      }
      case kMeterSecondRecord:
        if (collection->meterSecond == nullptr ||
            copyMeterData(&collection->meterSecond->head, record) != 0) {
          return;
        }
        secondStored = true;
        break;
      case kMeterResultRecord:
      case kMeterEventRecord:
      case kMeterTagRecord:
      case kMeterReminderRecord:
      case kMeterTagTableRecord: {
        // Taken before the append, so it is the index the new record will get.
        int32_t index = meterRecordsHeld(collection, record->type);
        int result = appendMeterRecord(collection, record);
        // The array is full: the record is dropped and those already held stay.
        if (result == -6) {
          eprintf(1, "%s Record Count overflow %d\n", arrayName(record->type), index);
        } else if (result == 0 && record->type == kMeterResultRecord) {
          logResult(index, collection->results[index]);
        } else if (result == 0) {
          eprintf(0, "adding %s %d\n", record->type == kMeterTagTableRecord ? "tag table"
                                                                            : arrayName(record->type),
                  index);
        }
        return;
      }
      default:
        return;
    }
  }
  if (!secondStored) return;
  // The callback runs while the change masks are still set, so the program can see in them what is
  // new.
  MALOnDataUpdate(static_cast<unsigned short>(slot), kDataUpdateSecond);
  Lock guard(slotsLock_);
  MeterCollection* collection = devices_[slot].collection;
  if (collection != nullptr && collection->meterSecond != nullptr) {
    // Cleared after the callback, since otherwise the next write would send the server's own
    // changes back. The collection is looked up again because it may have gone while the lock was
    // open.
    collection->meterSecond->changeMask = 0;
    collection->meterSecond->changeMask2 = 0;
  }
}

void MALClient::storeClockUpdate(int slot, const MeterTop& top) {
  uint32_t staged;
  {
    Lock guard(slotsLock_);
    MeterCollection* collection = devices_[slot].collection;
    if (collection == nullptr || collection->meterTop == nullptr) return;
    MeterTop* mine = collection->meterTop;
    mine->year = top.year;
    mine->month = top.month;
    mine->day = top.day;
    mine->hour = top.hour;
    mine->minute = top.minute;
    // Remembers whether the program had already staged a clock change of its own before the mark
    // is set for the callback.
    staged = mine->changeMask;
    mine->changeMask |= kTopChangeDateTime;
  }
  eprintf(0, "Updating Date (yy %d  MM %d  DD %d)  Time (%d:%d)\n", top.year, top.month, top.day,
          top.hour, top.minute);
  MALOnDataUpdate(static_cast<unsigned short>(slot), kDataUpdateClock);
  // The clock mark was only the message; changes the program staged meanwhile stay.
  Lock guard(slotsLock_);
  MeterCollection* collection = devices_[slot].collection;
  if (collection != nullptr && collection->meterTop != nullptr) {
    uint32_t& mask = collection->meterTop->changeMask;
    // Only the clock bit goes back to its earlier state: set if the program had staged it before
    // the message, clear if not. The other bits keep whatever the callback left in them.
    mask = (mask & ~kTopChangeDateTime) | (staged & kTopChangeDateTime);
  }
}

void MALClient::onReadComplete(int slot) {
  {
    Lock guard(slotsLock_);
    // Set before the callback, so the program can start a write from within MALOnSyncComplete.
    devices_[slot].syncDone = true;
  }
  MALOnSyncComplete(static_cast<unsigned short>(slot), 0);
}

void MALClient::onWriteMeterRsp(int slot, const MalFrame& frame) {
  const std::vector<uint8_t>& payload = frame.payload;
  // Six payload bytes, for serverRef, type and result, plus the two of the command. A different
  // length is ignored, and the write then waits for its time-out.
  if (payload.size() + 2 != 8) {
    eprintf(1, "kClientCmmdWriteMeterRsp bad len %d\n", static_cast<int>(payload.size()) + 2);
    return;
  }
  uint16_t type = malGetU16(payload.data() + 2);
  int result = malGetI16(payload.data() + 4);
  eprintf(0, "kClientCmmdWriteMeterRsp clientRef %d  Rsp %d  Record type %d\n", slot, result, type);
  bool complete = false;
  int writeResult = 0;
  {
    Lock guard(slotsLock_);
    MALClientDevice& device = devices_[slot];
    // The marks of the type are spent whatever the result: a failed write is followed by a
    // new read, which brings the meter's own values back.
    device.clearChangeMarks(type);
    uint32_t bit = typeBit(type);
    // Catches a second answer for the same type, one that comes after the time-out, and a type
    // whose bit is 0; none of them may complete a write.
    if (!device.writeOutstanding() || (device.writeTypes & bit) == 0) {
      eprintf(1, "kClientCmmdWriteMeterRsp clientRef %d: no write of type %d in flight\n", slot,
              type);
      return;
    }
    device.writeTypes &= ~bit;
    // The first failure decides the write's result; later successes do not hide it.
    if (result != 0 && device.writeResult == 0) device.writeResult = result;
    complete = !device.writeOutstanding();
    writeResult = device.writeResult;
  }
  // The program hears of the write once, when the last expected type has answered.
  if (complete) MALOnSyncComplete(static_cast<unsigned short>(slot), writeResult);
}

void MALClient::onUpdateProgress(int slot, const MalFrame& frame) {
  const std::vector<uint8_t>& payload = frame.payload;
  if (payload.size() < 4) return;
  bool done = frame.command == kClientCmmdFirmwareDone || frame.command == kClientCmmdISODone;
  // Progress is a percentage in the low byte; a result keeps its sign so that no failure code
  // can read as success.
  int value = done ? malGetI16(payload.data() + 2) : (payload[2] & 0xFF);
  auto clientRef = static_cast<unsigned short>(slot);
  if (frame.command == kClientCmmdFirmwareProgress || frame.command == kClientCmmdFirmwareDone) {
    MALfirmwareUpdateProgress(clientRef, done ? 1 : 0, value);
  } else {
    MALISOUpdateProgress(clientRef, done ? 1 : 0, value);
  }
}

void MALClient::onPrivData(int slot, const MalFrame& frame) {
  const std::vector<uint8_t>& payload = frame.payload;
  // Zeroed first, so a payload under six bytes is logged with zeros instead of reading past its
  // end.
  uint8_t head[6] = {};
  memcpy(head, payload.data(), std::min(payload.size(), sizeof head));
  eprintf(0, "kClientCmmdPrivData len %d  clientRef %x  (%02x %02x %02x %02x %02x %02x)\n",
          static_cast<int>(payload.size()) + 2, slot, head[0], head[1], head[2], head[3], head[4],
          head[5]);
  if (payload.size() < 4) return;  // no sub-code
  // The serverRef is cut off and the data starts with the sub-code. The buffer lives only until
  // the callback returns, so a program that needs it longer must copy it.
  std::vector<unsigned char> data(payload.begin() + 2, payload.end());
  MALPrivDataMsg(static_cast<unsigned short>(slot), data.data(), static_cast<int>(data.size()));
}

void MALClient::onNewServerState(const MalFrame& frame) {
  if (frame.payload.empty()) return;
  uint8_t autoLaunch = frame.payload[0];
  {
    Lock guard(slotsLock_);
    malAutoLaunch_ = autoLaunch;
  }
  eprintf(0, "kClientCmmdNewServerState  malAutoLaunch %d\n", autoLaunch);
}

void MALClient::onOtherMessage(const MalFrame& frame) {
  eprintf(0, "processMalMsgFromServer msg %x  len %d\n", frame.command,
          static_cast<int>(frame.payload.size()) + 2);
  // Only a text message has its payload printed as text; the other commands that end here leave
  // just the line with number and length.
  if (frame.command == kMalCmmdText) {
    eprintf(0, "[%s]\n", malPayloadText(frame.payload.data(), frame.payload.size()).c_str());
  }
}
