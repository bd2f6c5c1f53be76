#pragma once
// The driver of the older Vantrel strip meters behind the USB-serial bridge (19200 baud). The
// legacy probe creates it once a meter answered a memory command with a dump. It reads the
// meter's identity, clock and stored results from one memory dump, keeps the meter awake and its
// clock current with a poll every 5 seconds, sets the meter clock on request, passes a client's
// terminal commands through and asks the clients whether the meter should stay awake.
//
// Every started read and write completes exactly once: when its command ends, when the meter is
// given up, or when the port goes away.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "MALMeterDriver.h"
#include "MeterServerLink.h"

// What the driver sends to the device server's clients (the server's own unless a test sets
// others).
using VantrelServerLink = MeterServerLink;

// The serial-number models of the family (three-character prefix, family 1-5); a row with family
// 0 ends the table.
extern const meterSerial vantrelMeterTypes[];
constexpr int kVantrelModelCount = 22;
// Models with this two-letter prefix report their battery in status bit 0x08.
constexpr const char* kVantrelBatteryModelPrefix = "VB";

constexpr uint16_t kVantrelBridgeProductId = 0x3410;  // answers "$mem"; any other bridge "$xmem"
constexpr uint32_t kVantrelPollMs = 5000;
constexpr int kVantrelSleepPolls = 120;
constexpr MalClientId kVantrelNoClient = kMalNoClient;

// A meter clock line of a dump or a poll answer.
struct VantrelDate {
  int month = 0;  // 1-12
  int day = 0;
  int year = 0;  // four digits
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Reads the driver prefs "vantrel" (launch path, auto-launch, disable) and keeps `callback` for
// the attach and detach of every Vantrel meter, unless the prefs switch the family off.
void LegacyVantrel_start(MeterAttachCallback callback);
// Makes this family the Vantrel family of the legacy probe (its hooks for the other family stay).
void LegacyVantrel_registerWithProbe();

class LegacyVantrelDriver : public MeterDriver {
 public:
  LegacyVantrelDriver(uint32_t transportID, MALTransportManager* transport, MeterAttachCallback attachCallback);
  ~LegacyVantrelDriver() override;

  // Family-wide state.
  static MeterAttachCallback theCallback;
  static char launchPathname[kLaunchPathSize];
  static bool autoLaunch;
  static void SetTransportManager(MALTransportManager* transport);
  static MALTransportManager* transportManager();
  static void setServerLink(VantrelServerLink link);  // an empty link puts the server's back
  static const VantrelServerLink& serverLink();

  // The family's transport callback: attach creates and announces a driver, detach removes it.
  static int TransportEventHandler(MALTransportManager* transport, uint32_t transportID, uint32_t eventCode,
                                   uint32_t value1, uint32_t value2);
  // The memory-dump answer; the probe also hands its own dump in here.
  static void MemResponseHandler(MeterDriver* driver, char* text, bool ok, void* context);
  static void ColqResponseHandler(MeterDriver* driver, char* text, bool ok, void* context);
  static void SetTimResponseHandler(MeterDriver* driver, char* text, bool ok, void* context);
  static void TermResponseHandler(MeterDriver* driver, char* text, bool ok, void* context);
  static void ClockUpdateTimer(MALTimer* timer, void* meterID);

  // Reply texts (LegacyVantrelReplies.cpp).
  static bool parseVantrelDate(const char* line, VantrelDate* date);
  // The serial number a memory dump names (its second line, cut to the record's field).
  static std::string dumpSerial(const char* text);
  static bool isCksumGood(const char* text, int length);

  int GetMeterType() override { return kMeterTypeLegacyVantrel; }
  bool ReadMeter() override;
  void newLaunchClient() override;
  bool ReadPartialMeter(uint16_t mask) override;
  bool WriteRecords(MeterDataRecord* records, int count) override;
  bool getAutoLaunch() override { return autoLaunch; }
  int OnVerifyRsp(char* reply, int length) override;
  int sendPrivDataToMeter(MalClientId client, uint16_t subCode, uint8_t* data, uint16_t length) override;

  bool readCompleted() const { return readCompleted_; }
  bool hasClockTimer() const { return clockTimer_ != nullptr; }
  int sleepCountdown();
  MalClientId terminalClient() const { return terminalClient_; }

 private:
  // The dump and poll answers (LegacyVantrelReplies.cpp).
  void memResponse(char* text, bool ok);
  void colqResponse(char* text, bool ok);
  // Stores the meter clock but its minute.
  void storeClock(const VantrelDate& date);
  // Result line `index` (from 0) of the dump becomes the next MeterResult.
  void storeResult(const char* line, int index, bool xSerial);
  void fillSecond();
  // Stores the clock of a later answer and sends it to the clients when it changed.
  void updateClock(const VantrelDate& date);
  void firstParseDone(bool ok);

  void startClockTimer();
  void poll();
  // Gives the meter up: a pending read or write ends as failed and the probe takes the port back.
  // Gives the meter up; a refused meter (a model this server does not serve) is not taken again
  // while it stays on the port.
  void giveUp(const char* why, bool refused = false);
  // Ends a running read or write as failed (the meter is going away).
  void abandonPending();
  int updatePrefs(uint16_t autoLaunchFlag);

  MalClientId terminalClient_ = kVantrelNoClient;
  bool readCompleted_ = false;
  MALTimer* clockTimer_ = nullptr;
  std::mutex sleepLock_;  // the countdown is set from private data and by the poll
  int sleepCountdown_ = 0;
  bool leaving_ = false;
};
