#pragma once
// What the device server needs of a meter driver, and what a driver may call back.
//
// The device table and the protocol handling talk to every meter driver through this small
// interface. MeterDriver (the driver framework) implements it for the real meter families; tests
// implement it with scripted drivers. Every call in either direction happens on the server's run
// loop thread (malServerLoop()), so a driver never has to guard itself against the server.
#include <cstdint>

#include "malProtocol.h"

struct MeterCollection;
struct MeterDataRecord;
class MalServerDriver;

// Completion of a read or a write: (driver, the context given when it started, success).
typedef void (*MalDriverCompletion)(MalServerDriver* driver, void* context, bool ok);

class MalServerDriver {
 public:
  virtual ~MalServerDriver() = default;

  // The driver's number (MeterDriver::meterID): unique among live drivers, never 0 or -1.
  virtual uint32_t driverId() const = 0;
  // The device table's reference of this meter; the driver keeps it for its own messages.
  virtual void setServerRef(uint16_t serverRef) = 0;
  // 1 Dosalto, 3 legacy Zentry, 4 legacy Vantrel, 6 sensor tester.
  virtual int GetMeterType() = 0;
  // The driver's records (owned by the driver), or null before it made them.
  virtual MeterCollection* getMeterData() = 0;

  // Starts a full read. True when it started: `done` is then called exactly once, later or
  // before this returns. False (busy): `done` is never called for this request.
  virtual bool ReadAllMeterData(MalDriverCompletion done, void* context) = 0;

  // Starts writing `count` records that lie back to back at `records`. Each record has been
  // checked: its head size is exactly the size of its type, and its type is 1, 2, 5 or 6. The
  // bytes are only valid during the call: the driver copies what it keeps. True when the write
  // started: `done` is then called exactly once. False (busy or not supported): `done` is never
  // called and the server answers the client with a failure itself.
  virtual bool WriteMeterRecords(MeterDataRecord* records, int count, MalDriverCompletion done,
                                 void* context) = 0;

  // The meter's own auto-launch setting (its driver prefs).
  virtual bool getAutoLaunch() { return true; }
  // A private-data request of the client `client`; the data are valid only during the call.
  virtual int sendPrivDataToMeter(MalClientId /*client*/, uint16_t /*subCode*/,
                                  const uint8_t* /*data*/, uint16_t /*length*/) {
    return -1;
  }
  // Starts a firmware or image update for the client `client`; 0 when it started (progress and
  // the end then go to that client), otherwise a negative result that the server sends as the
  // Done answer. The image is valid only during the call.
  virtual int startFirmwareUpdate(MalClientId /*client*/, const uint8_t* /*image*/, int /*length*/) {
    return -1;
  }
  virtual int startIsoUpdate(MalClientId /*client*/, const uint8_t* /*image*/, int /*length*/) {
    return -1;
  }
  // A launch client logged in: send the launch paths (MalServerLaunchApp) when the prefs allow.
  virtual void newLaunchClient() {}
};

// ---- What a driver calls (on the server's run loop) ----

// The meter of `driver` was attached (added true) or removed (false). `launchPath` is the
// application path or paths from the driver's prefs, or null. A driver that is going away must
// call this with false before it is deleted.
void MeterAdded(MalServerDriver* driver, bool added, const char* launchPath);

// Asks every launch client to start the application(s) of `text` (paths separated by ';').
void launchApp(uint16_t serverRef, const char* text);

// Sends one record (a clock update MeterTop or a changed MeterSecond) to every client connected
// to the meter.
void MalServerSendMeterRecord(uint16_t serverRef, const MeterDataRecord* record);

// Sends kClientPrivMeterState with `state` to every logged-in client.
void MalServerSendMeterState(uint16_t serverRef, uint16_t state);

// True while the client `client` is connected.
bool MalServerClientConnected(MalClientId client);

// Sends a frame of `command` with serverRef, a 16-bit value and `payload` to client
// `client` (update progress and done, private-data answers): only the connection that asked gets
// it, never a later one. 0, or -1 when that client is gone.
int MalServerSendToClient(MalClientId client, uint16_t command, uint16_t serverRef, uint16_t value,
                          const void* payload, uint32_t length);
