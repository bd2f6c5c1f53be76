#pragma once
// The client of the device server: logs in, keeps up to five device slots (one per attached
// meter or loaded data file), fills each slot's MeterCollection from the records the server
// sends, lets the program copy records in and out, and sends read, write, update, private-data
// and file requests. A program derives from it and hears of everything through the callbacks.
//
// Threads: every callback and all record storing run on the client's network thread. Requests,
// copy-in and copy-out may come from any thread: the slots are guarded by one lock (never held
// while a callback runs) and whole frames go out under the send lock, so frames of two threads
// never interleave. Callbacks may issue requests themselves.
//
// Life: a derived class calls stopMAL() in its own destructor, so that no callback reaches a
// half-destroyed object; no callback runs after stopMAL() returns.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "MALClientDevice.h"
#include "MalClientNetwork.h"
#include "MalClientNetworkEvents.h"
#include "malKeys.h"
#include "malProtocol.h"

class MALClient : public MalClientNetworkEvents {
 public:
  // Slots 0-4 hold meters; the sixth is never assigned (kept for the slot numbering).
  static constexpr int kMaxClientDevices = 5;
  static constexpr int kClientDeviceSlots = 6;
  // MALOnDataUpdate `what`: the server pushed a clock update / a new MeterSecond.
  static constexpr unsigned short kDataUpdateClock = 2;
  static constexpr unsigned short kDataUpdateSecond = 4;
  // A write the server has not answered within this time completes as failed.
  static constexpr unsigned kDefaultAnswerTimeoutMs = 300000;

  // With the installation's read-write login key (the key file beside the MAL prefs; a client
  // that cannot read it logs why and is refused at login), or with the given 8 bytes.
  MALClient();
  explicit MALClient(const unsigned char* key);
  virtual ~MALClient();
  MALClient(const MALClient&) = delete;
  MALClient& operator=(const MALClient&) = delete;

  // ---- Callbacks, on the network thread; clientRef is the slot index 0-4 ----
  // A meter or data file was announced; serialNo is its serial number when the server already
  // has its records (at login), else null.
  virtual void MALCOnAttach(unsigned short clientRef, char* serialNo) = 0;
  // The answer to connectDevice: 2 write access, 1 read access, -2 no such meter, -3 key refused.
  virtual void MALCOnConnect(unsigned short clientRef, int mode) = 0;
  // A read completed (error 0), or a write completed: once per write, with 0 when every record
  // type was written, else the first failure (-1; also when the connection or the meter went
  // away, or no answer came in time).
  virtual void MALOnSyncComplete(unsigned short clientRef, int error) = 0;
  // The meter left (or the connection to the server ended).
  virtual void MALOnDetach(unsigned short clientRef) = 0;
  // The server pushed a record: kDataUpdateClock (date and time applied) or kDataUpdateSecond.
  virtual void MALOnDataUpdate(unsigned short clientRef, unsigned short what);
  // Private data of the server: data starts with the 16-bit sub-code; length counts from there.
  virtual void MALPrivDataMsg(unsigned short clientRef, unsigned char* data, int length) = 0;
  // Firmware / image update: done 0 with the percentage, done 1 with the result (0 good,
  // negative failed).
  virtual void MALfirmwareUpdateProgress(unsigned short clientRef, int done, int value);
  virtual void MALISOUpdateProgress(unsigned short clientRef, int done, int value);

  // ---- Set-up ----
  // The login key of the next login.
  void setKey(const unsigned char* key);
  // The login key is `which` of the installation's key file, read again before every login,
  // so that a client started before the device server made the file logs in once it is there.
  void useInstallationKey(MalKey MalLoginKeys::*which);
  // The login key in force (a read-write client asks for write access with the same bytes).
  MalKey loginKey() const;
  // Why the installation's key file was refused at the last attempt: it is there but cannot be
  // read or used, or it, its folder or the port record could have been changed by someone other
  // than the device server's user ("" when it was read, or is missing as before the server's
  // first start).
  std::string keyProblem() const;
  // Whether that is because the file is damaged to this user or not to be trusted (the device
  // server sets such a file aside and makes new keys when it starts; an administrator mends what
  // it cannot), not because she is outside the meters' group.
  bool keyFileDamaged() const;
  // The meters' group she has to join when she is outside it ("" otherwise).
  std::string keyGroup() const;
  // The command an administrator runs to mend what keyProblem tells (malRepairCommand: with the
  // link the device server's folder is refused through removed first, when there is one).
  std::string repairCommand() const;
  // A program that held the server's port at the last attempt to connect and is not the
  // device server's: the client sent it nothing and goes on looking for the device server.
  struct PortHolder {
    uint16_t port = 0;
    std::optional<uint32_t> uid;  // empty: the kernel could not tell who listens there
    std::string user;             // the user's name ("" when unknown)
    bool operator==(const PortHolder& other) const { return port == other.port && uid == other.uid; }
  };
  // Empty once the device server answers on the port again.
  std::optional<PortHolder> portHolder() const;
  // Starts the network thread on `port` (0: 5327; the server prefs' tcpPort, when present,
  // is taken before every attempt). Returns 0.
  int initMAL(int port);
  // Ends the network thread and the connection, for a client that must go before the process
  // does (a client otherwise lives as long as its process). Slots are emptied without callbacks.
  void stopMAL();
  // The tcpPort of the server prefs file "mal", or 0 when the file or the key is missing.
  static uint16_t getTcpPort();
  // Time between two attempts to reach the server (3000 ms unless changed).
  void setRetryInterval(unsigned ms);
  // Time a write may wait for its answers before it completes as failed.
  void setAnswerTimeout(unsigned ms);

  bool isInitialised() const;
  bool isLoggedIn() const;
  std::string serverUUID() const;

  // ---- Slots ----
  // The slot 0-4, else null. Its records may change under the network thread: read them in
  // a callback or through the copy-out operations.
  MALClientDevice* getClientDevice(int slot);
  // The slot's serverRef; 0x3000 for a free or bad slot.
  uint16_t getServerRef(int slot);
  // The slot 0-4 holding `serverRef` (and the slot), or 0x3000 (and null).
  int findClientRef(uint16_t serverRef, MALClientDevice** device);

  // ---- Requests (bad slot -1 unless stated) ----
  // Asks for access to the slot's meter with an 8-byte key; bad slot -2, out of memory -5.
  int connectDevice(int slot, const unsigned char* key);
  // A full read; -7 when not initialised.
  int refreshMALMeterData(int slot);
  // mask non-zero: a read (a full read while the slot has no completed read yet, else the
  // partial read of `mask`). mask 0: writes every record marked changed, in one frame, and
  // completes through MALOnSyncComplete once; with nothing changed it completes before it
  // returns. -6 when a write is still in flight or no read has completed yet (the records
  // would be unknown), -5 out of memory, -7 not initialised.
  int syncMALMeterData(int slot, unsigned short mask);
  // Sends a firmware / meter image to the slot's meter; the send result.
  int updateFirmware(int slot, const void* image, size_t length);
  int updateISO(int slot, const void* image, size_t length);
  // Private data to the slot's meter: `data` starts with the 16-bit sub-code. Bad slot -5,
  // more than 9991 bytes -8, else the send result.
  int sendPrivDataToServer(int slot, const void* data, int length);
  // The per-meter auto-launch flag (private sub-code 2) and the server-wide one.
  int setAutoLaunch(int slot, bool flag);
  bool getAutoLaunch(int slot);
  int setAutoLaunch(bool flag);
  bool getAutoLaunch() const;
  // True when the slot holds a tag table of that number (true for a bad slot too).
  bool isTagTableInList(int slot, uint16_t table);

  // File and privilege requests of the device server; each returns the send result.
  int launchSignon();
  int saveMalFile(uint8_t flags);
  int loadMalFile(const char* path);
  int detachMalFile(uint16_t serverRef);
  // A plain frame; a payload above 9993 bytes is refused with -8.
  int sendCmmdPayloadToServer(uint16_t command, const void* payload, size_t length);
  // A whole frame, sent under the send lock: 0, or -1 without a connection or on failure.
  int sendToMalServer(const void* frame, size_t length);

  // ---- Copy-out: 0 copied, 1 nothing (more) held, -1 bad slot, -3 no collection or record,
  // -4 the caller's record is of another type. The caller's record carries its head. ----
  int copyOutMeterTop(int slot, MeterTop* top);
  int copyOutMeterSecond(int slot, MeterSecond* second);
  int copyOutFirstResult(int slot, MeterResult* result);
  int copyOutNextResult(int slot, MeterResult* result);
  int copyOutFirstEvent(int slot, MeterEvent* event);
  int copyOutNextEvent(int slot, MeterEvent* event);
  int copyOutFirstTag(int slot, MeterTag* tag);
  int copyOutNextTag(int slot, MeterTag* tag);
  int copyOutFirstReminder(int slot, MeterReminder* reminder);
  int copyOutNextReminder(int slot, MeterReminder* reminder);

  // ---- Copy-in before a write: 0, -1 bad slot, -3 no collection, -4 list full or wrong type ----
  // The whole MeterTop (counts and change mask included) / MeterSecond.
  int copyInMeterTop(int slot, const MeterTop* top);
  int copyInMeterSecond(int slot, const MeterSecond* second);
  // The reminder list restarts with one element; Next appends (at most 12).
  int copyInFirstReminder(int slot, const MeterReminder* reminder);
  int copyInNextReminder(int slot, const MeterReminder* reminder);
  // Tags are written from element 0 on (at most 11); the count travels in the MeterTop.
  int copyInFirstTag(int slot, const MeterTag* tag);
  int copyInNextTag(int slot, const MeterTag* tag);

  // ---- Called by the network thread ----
  uint16_t serverTcpPort() override { return getTcpPort(); }
  // The device server's listener belongs to the user that owns the key file's folder; root and
  // this client's own user are trusted too. Any other listener is told in the log (once while
  // it stays) and gets nothing. The key file is read again first, so that what is said of it is
  // never older than this attempt; while it, its folder or the port record could have been
  // changed by another user (kUntrusted), no listener is trusted.
  bool trustListener(uint16_t port, std::optional<uint32_t> owner) override;
  // A new connection (its listener trusted): slots freed, login sent.
  void startSessionFromServer() override;
  // One whole server frame.
  void processMalMsgFromServer(const MalFrame& frame) override;
  // The connection ended: occupied slots become free and, when `report`, writes in flight
  // complete as failed and every slot is reported detached, in slot order.
  void endSessionFromServer(bool report = true) override;
  // Completes writes whose answers are overdue.
  void checkAnswerTimeouts() override;
  // The nearest answer time-out of a write in flight (MalClock milliseconds), or -1 for none.
  int64_t nextAnswerDeadlineMs() const override;

 private:
  enum class CopyWalk { kFirst, kNext };

  bool validSlot(int slot) const { return slot >= 0 && slot < kMaxClientDevices; }
  int sendU16(uint16_t command, uint16_t serverRef, const void* payload, size_t length);
  int sendRead(int slot, uint16_t serverRef, unsigned short mask, bool withMask);
  int startWrite(int slot);
  // Under the slot lock: the changed records of the slot as one write frame (empty: none).
  bool gatherWriteLocked(int slot, std::vector<uint8_t>& frame, uint32_t& types);
  // Ends the slot's write in flight (if it is still `expected`) and reports `result`.
  void failWrite(int slot, uint32_t expected, int result, const char* why);
  int copyOutArray(int slot, uint16_t type, CopyWalk walk, MeterDataRecord* record);
  int copyInRecord(int slot, uint16_t type, const MeterDataRecord* record);
  int copyInArray(int slot, uint16_t type, CopyWalk walk, const MeterDataRecord* record);

  void onLoginRsp(const MalFrame& frame);
  void onMeterAttach(const MalFrame& frame);
  void onMeterDetach(uint16_t serverRef);
  void onConnectRsp(int slot, const MalFrame& frame);
  void onSendMeterData(int slot, const MalFrame& frame);
  void onReadComplete(int slot);
  void onWriteMeterRsp(int slot, const MalFrame& frame);
  void onUpdateProgress(int slot, const MalFrame& frame);
  void onPrivData(int slot, const MalFrame& frame);
  void onNewServerState(const MalFrame& frame);
  void onOtherMessage(const MalFrame& frame);
  // Stores one received record in the slot (processMeterRecordFromServer).
  void processMeterRecordFromServer(int slot, const uint8_t* record, size_t length);
  void storeClockUpdate(int slot, const MeterTop& top);

  mutable std::mutex slotsLock_;
  char uuid_[kMalLoginRspUuidLength] = {};
  bool initialised_ = false;
  bool loggedIn_ = false;
  uint8_t malAutoLaunch_ = 0;
  unsigned char key_[kMalKeyLength] = {};
  MalKey MalLoginKeys::*installationKey_ = nullptr;  // set: key_ follows the key file
  std::string keyProblem_;                            // why the key file was last not read
  std::string keyLink_;                               // the link that keyProblem_ comes through
  std::string keyGroup_;                              // the meters' group, when she is outside it
  MalKeyFileStatus keyStatus_ = MalKeyFileStatus::kMissing;  // at the last reading
  std::optional<PortHolder> portHolder_;
  // Reads the key file again (for key_ when it follows the file); how it was found.
  MalKeyFileStatus refreshInstallationKey();
  MALClientDevice devices_[kClientDeviceSlots];
  unsigned answerTimeoutMs_ = kDefaultAnswerTimeoutMs;
  unsigned retryMs_ = 3000;
  uint32_t writeSerial_ = 0;

  std::unique_ptr<MalClientNetwork> network_;
};
