#pragma once
// The driver of the older Zentry meters behind the USB-serial bridge (9600 baud). The legacy
// probe hands it the port once an ENQ or ACK arrived; from then on every command text travels
// in one frame of the meter's framed link (ZentryLink). The driver reads the meter's identity,
// clock and stored events into its collection, polls the clock every 5 seconds, sets the clock
// on request, passes terminal commands through and, after about 10 minutes of polls, asks the
// clients whether the meter should stay awake, sending it to sleep when nobody answers.
//
// Every started read and write completes exactly once: when its last command ends, when the
// meter is given up, or when it is unplugged.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "MALMeterDriver.h"
#include "MeterServerLink.h"
#include "ZentryLink.h"

// What the driver sends to the device server's clients and how it gives its meter back to the
// probe; tests put recorders in its place. Any member may be empty (nothing happens then).
struct ZentryServerLink : MeterServerLink {
  // Gives the meter up: the probe takes the port back (LegacySerialDriver::DeviceNotResponding).
  std::function<void(MeterDriver* child)> deviceNotResponding;
  // Gives up a meter of a model the server does not serve (LegacySerialDriver::DeviceRefused);
  // when empty, deviceNotResponding is called instead.
  std::function<void(MeterDriver* child)> deviceRefused;
};

// Reads the driver prefs "zentry" and keeps `callback` for the meters the probe hands over
// (unless the prefs say disable).
void LegacyZentry_start(MeterAttachCallback callback);
// Makes this family the Zentry family of the legacy probe (its hooks for the other family stay).
void LegacyZentry_registerWithProbe();

constexpr MalClientId kZentryNoClient = kMalNoClient;
constexpr uint32_t kZentryCommandTimeoutMs = 6000;
constexpr uint32_t kZentryPollTimeoutMs = 3000;
constexpr uint32_t kZentryClockPollMs = 5000;
constexpr int kZentrySleepPolls = 120;
constexpr int kZentryUserWaitPolls = 12;

class LegacyZentryDriver : public MeterDriver {
 public:
  LegacyZentryDriver(uint32_t transportID, MALTransportManager* transport, MeterAttachCallback attachCallback);
  ~LegacyZentryDriver() override;

  // Family-wide state.
  static MeterAttachCallback theCallback;
  static char launchPathname[kLaunchPathSize];
  static bool readMeter;  // the auto-launch flag
  static const meterSerial zentryMeterTypes[];
  static void SetTransportManager(MALTransportManager* transport);
  static MALTransportManager* transportManager();
  static void setServerLink(ZentryServerLink link);
  // The live driver of a port of `transport`, or null.
  static LegacyZentryDriver* find(MALTransportManager* transport, uint32_t transportID);

  // The family's transport callback (the probe calls it for attach and detach).
  static int TransportEventHandler(MALTransportManager* transport, uint32_t transportID, uint32_t eventCode,
                                   uint32_t value1, uint32_t value2);
  static void ZentryTimer(MALTimer* timer, void* meterID);
  static void ClockUpdateTimer(MALTimer* timer, void* meterID);
  static int updatePrefs(uint16_t autoLaunch);

  int GetMeterType() override { return kMeterTypeLegacyZentry; }
  bool ReadMeter() override;
  void newLaunchClient() override;
  bool ReadPartialMeter(uint16_t mask) override;
  bool WriteRecords(MeterDataRecord* records, int count) override;
  bool getAutoLaunch() override { return readMeter; }
  int OnVerifyRsp(char* reply, int length) override;
  int sendPrivDataToMeter(MalClientId client, uint16_t subCode, uint8_t* data, uint16_t length) override;
  void BytesRecieved(const uint8_t* data, int length, bool noData) override;
  void SendAscii(MeterCommand* command, int pauseMs) override;
  void BytesReceivedUnsolic(const uint8_t* data, int length, bool noData) override;

  // The user's answer to the stay-awake question (1 keeps the meter awake).
  void handleUserRsp(uint16_t answer);
  // Ends a running read or write as failed (the meter is going away).
  void abandonPending();
  // Gives the meter up once: nothing more is sent, the running read or write fails and the probe
  // takes the port back.
  // Gives the meter up; a refused meter (a model this server does not serve) is not taken again
  // while it stays on the port.
  void giveUp(const char* why, bool refused = false);

  const ZentryLink& link() const { return link_; }
  bool readCompleted() const { return readCompleted_; }
  bool idPending() const { return idPending_; }
  bool leaving() const { return leaving_; }
  bool hasClockTimer() const { return clockTimer_ != nullptr; }
  int sleepCountdown() const { return sleepCountdown_; }
  int userWaitCountdown() const { return userWaitCountdown_; }
  bool sleepPending() const { return sleepPending_; }
  MalClientId terminalClient() const { return terminalClient_; }

 private:
  void linkDeliver(const std::string& line, bool final);
  void linkAbandoned();
  void clockTick();
  void startClockTimer();
  void dropQueuedCommands();
  void finishRead(bool ok);
  void finishReadGood();
  void queueRead(const char* text, void (LegacyZentryDriver::*handler)(char*, bool),
                 uint32_t timeoutMs = kZentryCommandTimeoutMs, int retries = 3);

  // Reply handlers.
  void idResponse(char* reply, bool ok);
  void getMeterResponse(char* reply, bool ok);
  void getEventsResponse(char* reply, bool ok);
  void getUnitsResponse(char* reply, bool ok);
  void setTimeResponse(char* reply, bool ok);
  void termResponse(char* reply, bool ok);
  // Stores one event line as the next result; false when the line is not a valid event.
  bool storeEvent(const char* line);
  void setUnits(bool mmol);

  ZentryLink link_;
  MALTimer* linkTimer_ = nullptr;
  MALTimer* clockTimer_ = nullptr;
  std::recursive_mutex lock_;  // the sleep fields and the clock timer
  std::string sentCommand_;    // the text of the command on the link
  bool lastFinal_ = false;     // the last frame passed up ended a message
  bool idPending_ = false;
  bool readCompleted_ = false;
  bool readActive_ = false;
  bool writeActive_ = false;
  bool leaving_ = false;
  int sleepCountdown_ = 0;
  bool sleepPending_ = false;
  int userWaitCountdown_ = 0;
  MalClientId terminalClient_ = kZentryNoClient;
};
