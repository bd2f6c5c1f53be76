#pragma once
// Test kit of the meter link client: a scripted device server on a free loopback port, a client
// that records its callbacks, a temporary VANTREL_ROOT and builders of meter records.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "MALClient.h"
#include "MALMeterData.h"
#include "malProtocol.h"

namespace maltest {

// A temporary folder used as VANTREL_ROOT for the test's life.
class TempRoot {
 public:
  TempRoot();
  ~TempRoot();
  const std::string& path() const { return path_; }
  // Writes what a device server leaves for its clients: the server prefs file "mal" with the
  // given tcpPort line, and the key file with the scripted server's keys.
  void writeServerPrefs(uint16_t tcpPort) const;

 private:
  std::string path_;
};

// A port nobody listens on right now.
uint16_t freePort();

// The login keys of the scripted server (a test client logs in with them unless told otherwise).
extern const MalKey kTestReadWriteKey;
extern const MalKey kTestLaunchKey;

// One listening socket on 127.0.0.1 that serves one client at a time, driven by the test.
class FakeMalServer {
 public:
  explicit FakeMalServer(uint16_t port = 0);
  ~FakeMalServer();
  uint16_t port() const { return port_; }

  // Waits for the client to connect; false after timeoutMs.
  bool acceptClient(int timeoutMs = 30000);
  // Ends the current client connection.
  void dropClient();
  // Next whole frame of the client; false on time-out or closed connection.
  bool nextFrame(MalFrame& frame, int timeoutMs = 30000);
  // Next frame, which must carry `command` (a gtest failure otherwise).
  MalFrame expectFrame(uint16_t command, int timeoutMs = 30000);
  // True when no frame arrives within timeoutMs.
  bool quietFor(int timeoutMs);
  // True when the client closed its end (read returns end of file) within timeoutMs.
  bool clientClosed(int timeoutMs = 30000);
  // 0 when the client closes its end without sending a byte; else how many bytes its first
  // sending brought (nothing more is waited for), or -1 when neither came within timeoutMs.
  long bytesBeforeClose(int timeoutMs = 30000);

  void send(const std::vector<uint8_t>& frame);
  void sendBytes(const void* bytes, size_t length);

  // Accepts, takes the login frame (checked against `key`), announces the meters (with serial
  // text when given) and answers the login with `uuid` and the auto-launch flag.
  void serveLogin(const std::vector<std::pair<uint16_t, std::string>>& meters,
                  const MalKey& key = kTestReadWriteKey, const char* uuid = "uuid-test",
                  uint8_t autoLaunch = 1);

  // Server messages.
  void sendAttach(uint16_t serverRef, const char* serial = nullptr);
  void sendDetach(uint16_t serverRef);
  void sendConnectRsp(uint16_t serverRef, int16_t mode, int autoLaunch = -1);
  void sendRecord(uint16_t serverRef, const void* record, size_t length);
  void sendReadComplete(uint16_t serverRef);
  void sendWriteRsp(uint16_t serverRef, uint16_t type, int16_t result);

 private:
  int listener_ = -1;
  int client_ = -1;
  uint16_t port_ = 0;
  MalFrameReader reader_{0x7FFFFFFF};
};

// One callback as the client saw it.
struct Event {
  enum Kind { kAttach, kConnect, kSync, kDetach, kDataUpdate, kPrivData, kFirmware, kIso };
  Kind kind;
  int slot;
  int a = 0;         // mode, error, what, done
  int b = 0;         // progress value
  std::string text;  // serial number (or "<null>"), private data bytes
};

// A client that records every callback; tests wait for events with a time-out.
class RecordingClient : public MALClient {
 public:
  RecordingClient() : MALClient(kTestReadWriteKey.bytes) {}
  explicit RecordingClient(const unsigned char* key) : MALClient(key) {}
  ~RecordingClient() override { stopMAL(); }

  void MALCOnAttach(unsigned short clientRef, char* serialNo) override;
  void MALCOnConnect(unsigned short clientRef, int mode) override;
  void MALOnSyncComplete(unsigned short clientRef, int error) override;
  void MALOnDetach(unsigned short clientRef) override;
  void MALOnDataUpdate(unsigned short clientRef, unsigned short what) override;
  void MALPrivDataMsg(unsigned short clientRef, unsigned char* data, int length) override;
  void MALfirmwareUpdateProgress(unsigned short clientRef, int done, int value) override;
  void MALISOUpdateProgress(unsigned short clientRef, int done, int value) override;

  // Runs inside the named callback, on the network thread.
  std::function<void(int slot, int value)> onSync;
  std::function<void(int slot, int what)> onDataUpdate;
  std::function<void(int slot)> onDetach;

  // Waits until `count` events of `kind` were seen; false after timeoutMs.
  bool waitFor(Event::Kind kind, size_t count = 1, int timeoutMs = 30000);
  // Waits until the client is logged in.
  bool waitLoggedIn(int timeoutMs = 30000);
  std::vector<Event> events(Event::Kind kind) const;
  std::vector<Event> allEvents() const;
  void clearEvents();

 private:
  void record(Event event);
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

// Record builders: zeroed records with their head written.
MeterTop makeTop(const char* serial, uint32_t results, uint16_t tags, uint16_t reminders,
                 uint16_t tagTables);
MeterSecond makeSecond(const char* firstName);
MeterResult makeResult(uint16_t recordNumber, uint16_t glucose);
MeterTag makeTag(uint16_t table, const char* text);
MeterReminder makeReminder(uint16_t stringIndex, const char* text);
MeterTagTable makeTagTable(uint16_t number);

// Bytes of one record.
template <typename Record>
std::vector<uint8_t> bytesOf(const Record& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  return std::vector<uint8_t>(p, p + sizeof record);
}

}  // namespace maltest
