#pragma once
// The driver of the insulin-calculator meter family: USB HID meters that answer "$" text
// commands. One DosaltoDriver per attached meter reads the whole meter into its collection
// (identity, clock, patient, settings, reminders, tags, results), writes changed records back
// as set commands, keeps the clients' copy of the meter clock fresh every 60 seconds, passes a
// client's raw terminal command to the meter and starts firmware and image updates.
//
// Every started read and every started write completes exactly once: when the last command
// ends (whatever its result), or when the meter is unplugged.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "MALMeterDriver.h"
#include "MeterServerLink.h"

class MALTransSerialHid;

// What the driver sends to the device server's clients (the server's own unless a test sets
// others).
using DosaltoServerLink = MeterServerLink;

// Starts the family once: reads the driver prefs "dosalto" and, unless they say disable,
// creates the HID transport (first start only) and starts watching for meters.
void Dosalto_start(MeterAttachCallback attachCallback);
// Dosalto_start for the device server: the drivers' records and messages go to its clients and
// every attached meter enters its device table.
void DosaltoServerStart();
// Stops and frees the family's transport (server shut-down and tests); drivers of attached
// meters are detached first.
void Dosalto_stop();

constexpr MalClientId kNoClient = kMalNoClient;
constexpr uint16_t kDosaltoProductIds[2] = {0x3450, 0x3460};
constexpr uint16_t kDosaltoUsagePage = 0xFFA7;
constexpr uint32_t kClockRefreshMs = 60000;

class DosaltoDriver : public MeterDriver {
 public:
  DosaltoDriver(uint32_t transportID, MALTransportManager* transport, MeterAttachCallback attachCallback);
  ~DosaltoDriver() override;

  // Family-wide state.
  static MeterAttachCallback theCallback;
  static char launchPathname[kLaunchPathSize];
  static bool readMeter;
  static void setServerLink(DosaltoServerLink link);  // an empty link puts the server's back
  static const DosaltoServerLink& serverLink();
  static MALTransSerialHid* transportOfFamily();

  // The transport callback of the family.
  static int EventHandler(uint32_t transportID, eventCode code, uint32_t value1, uint32_t value2);
  static void ClockUpdateTimer(MALTimer* timer, void* meterID);
  static int updatePrefs(uint16_t autoLaunch);

  int GetMeterType() override { return kMeterTypeDosalto; }
  bool ReadMeter() override;
  bool ReadPartialMeter(uint16_t mask) override;
  bool getAutoLaunch() override { return readMeter; }
  void newLaunchClient() override;
  bool WriteRecords(MeterDataRecord* records, int count) override;
  int OnVerifyRsp(char* reply, int length) override;
  int sendPrivDataToMeter(MalClientId client, uint16_t subCode, uint8_t* data, uint16_t length) override;
  int startFirmwareUpdate(MalClientId client, uint8_t* image, int length) override;
  int startIsoUpdate(MalClientId client, uint8_t* image, int length) override;

  void ReadCompletion(bool ok);
  // The meter is going away. Its running write ends as failed while the device table still
  // holds the meter; its running read ends as failed after the table let the meter go, so that
  // a half read is never announced to the clients as a completed one (their detach ends it).
  void abandonWrite();
  void abandonRead();
  // The clock refresh the 60 s timer runs.
  void refreshClock();
  bool hasClockTimer() const { return clockTimer != nullptr; }

  // Fills the collection from the reply of `query` (MalDosaltoResponses.cpp).
  void handleReply(const std::string& query, char* reply, bool ok);

  // A reminder's text and its number as the meter keeps them: by the text index (1-12) into
  // the reminder texts of `second`; other indexes leave them as they are.
  static void reminderTextFromSecond(MeterReminder& reminder, const MeterSecond& second);

  // Text for a meter command: at most `width` - 1 bytes of `field` (which need not end in NUL),
  // without control characters; commas become blanks when `noCommas` (the text is one of
  // several comma-separated values).
  static std::string meterText(const char* field, size_t width, bool noCommas);

  MalClientId terminalClient = kNoClient;
  MalClientId updateClient = kNoClient;
  uint16_t prevTagTable = 0;
  uint8_t prevTagLanguage = 0;
  bool firmwareUpdateActive = false;
  bool isoUpdateActive = false;
  MALTimer* clockTimer = nullptr;
  bool topWriteOk = true;
  bool secondWriteOk = true;

 private:
  struct Queued {
    std::string text;
    MeterResponseHandler handler;
    void* context;
    uint32_t timeoutMs;
  };
  using Batch = std::vector<Queued>;

  void queueQuery(const char* text, uint32_t timeoutMs, int context);
  // Queues a command of the full read; the read ends when the last of them has ended.
  void queueFullReadStep(const std::string& text, MeterResponseHandler handler, void* context, uint32_t timeoutMs);
  void checkReadEnd();
  // Reply handlers that queue more commands or need their context (MalDosaltoResponses.cpp).
  void taglangReply(char* reply);
  void resultReply(char* reply);
  void mainTagsReply(char* reply);
  void resultTagsReply(char* reply, uint16_t mask);

  // Write-back (MalDosaltoDriver.cpp).
  void WriteMeterTop(MeterTop* top, Batch& batch);
  void WriteMeterSecond(MeterSecond* second, Batch& batch, bool& languageReplaced);
  void WriteMeterReminders(MeterReminder* first, int n, Batch& batch);
  void WriteMeterTags(MeterTag* first, int n, Batch& batch);
  void writeTagBlock(MeterSecond* second, Batch& batch, bool& languageReplaced);
  void writeCalculator(const MeterSecond* second, Batch& batch);
  MeterResponseHandler setHandler(const char* name, bool top);
  static void add(Batch& batch, std::string text, MeterResponseHandler handler, uint32_t timeoutMs = 7500,
                  void* context = nullptr);
  void finishWrite(bool ok);

  void sendClientValue(uint16_t command, uint16_t value);

  bool leaving_ = false;  // the meter is gone: nothing new starts
  bool fullReadActive_ = false;
  int readCommandsLeft_ = 0;
  bool readFailed_ = false;
  bool partialFailed_ = false;
  bool secondWritten_ = false;
};
