#pragma once
// The base of every meter driver of the device server: one object per attached meter. It keeps
// the registry of live drivers, a queue of text commands sent to the meter one at a time, a
// 200 ms command timer that turns silence into time-outs and retries, the assembly of reply
// bytes until the family's reply check calls the reply complete, the busy flags and completions
// of a read and a write, the transport event handler, the driver prefs file of a family and
// the text parsers the families use on meter replies.
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <thread>

#include "MALMeterData.h"
#include "MALTimer.h"
#include "MALTransportManager.h"
#include "MeterCommand.h"
#include "fileio.h"
#include "malProtocol.h"

class MalRunLoop;
class MeterDriver;

// The device server's attach/detach entry: (driver, attached, launch path or null).
using MeterAttachCallback = std::function<void(MeterDriver* driver, bool attached, const char* launchPath)>;
// Completion of a read or a write: (driver, context, ok).
using MeterDoneCallback = std::function<void(MeterDriver* driver, void* context, bool ok)>;

// What the reply check answers for the reply collected so far.
enum MeterVerify : int {
  kVerifyWaitMore = 1,
  kVerifyRetry = 2,
  kVerifyGood = 3,
  kVerifyFailed = 4,
  kVerifyDiscard = 5,
};

// One row of a serial-number prefix table; a row with family 0 ends the table.
struct meterSerial {
  char prefix[4];
  uint16_t family;
};
static_assert(sizeof(meterSerial) == 6, "a prefix row is 4 text bytes and a u16 family");

constexpr uint32_t kCommandTickMs = 200;
constexpr int kLaunchPathSize = 1024;

// The device table reaches a driver through MeterDriverServerLink.
class MeterDriver {
 public:
  MeterDriver(uint32_t transportID, MALTransportManager* transport, MeterAttachCallback attachCallback);
  virtual ~MeterDriver();
  MeterDriver(const MeterDriver&) = delete;
  MeterDriver& operator=(const MeterDriver&) = delete;

  // Registry.
  static MeterDriver* FindMeter(uint32_t meterID);
  static MeterDriver* FindMeter(MALTransportManager* transport, uint32_t transportID);
  static int meterCount();
  // A timer carries a driver's meterID, never the driver: the meter may go before it fires.
  static void* timerContext(uint32_t meterID) { return reinterpret_cast<void*>(static_cast<uintptr_t>(meterID)); }
  static uint32_t timerMeterID(void* context) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context)); }
  // The common part of every family's transport callback.
  static int TransportEventHandler(MALTransportManager* transport, uint32_t transportID, uint32_t eventCode,
                                   uint32_t value1, uint32_t value2);
  static void CommandTimer(MALTimer* timer, void* user);

  // Operations the device table and the server call (on the server's run loop).
  virtual bool ReadAllMeterData(MeterDoneCallback readDoneCallback, void* context);
  virtual bool ReadPartialMeterData(MeterDoneCallback readDoneCallback, uint16_t mask, void* context);
  virtual bool WriteMeterRecords(MeterDataRecord* records, int count, MeterDoneCallback writeDoneCallback,
                                 void* context);
  virtual int GetMeterType() = 0;
  virtual bool ReadMeter() = 0;
  virtual void newLaunchClient() {}
  virtual bool ReadPartialMeter(uint16_t mask);
  virtual bool WriteRecords(MeterDataRecord* records, int count) = 0;
  virtual bool getAutoLaunch();
  virtual void setAutoLaunch(bool on);
  // The family's reply check: one of MeterVerify for the reply collected so far.
  virtual int OnVerifyRsp(char* reply, int length) = 0;
  virtual int sendPrivDataToMeter(MalClientId client, uint16_t subCode, uint8_t* data, uint16_t length) = 0;
  virtual int startFirmwareUpdate(MalClientId client, uint8_t* image, int length);
  virtual int startIsoUpdate(MalClientId client, uint8_t* image, int length);
  virtual void BytesRecieved(const uint8_t* data, int length, bool noData);
  virtual void SendAscii(MeterCommand* command, int pauseMs);
  virtual void BytesReceivedUnsolic(const uint8_t* data, int length, bool noData);

  // Command queue. A null or empty text makes a completion step.
  void SendCommand(const char* text, MeterResponseHandler handler, void* context, uint32_t timeoutMs,
                   int retryLimit);
  void SendNextCommand();
  int getCountOfCommandQueue();
  void ReadMeterComplete(bool ok);
  void WriteRecordsComplete(bool ok);
  bool ChangesPending();
  const char* printSafe(const char* text);

  // Text parsers of meter replies.
  static char* parseParams(int n, char* text, int* values, int* count);
  static char* parseStringParam(char* text, char* field, int size);
  static int parseZentryParams(int n, char* text, char** fields, int fieldSize);
  static bool numeric(int c) { return c >= '0' && c <= '9'; }

  // Driver prefs files and serial-number families.
  static int parsePrefsFile(const uint8_t* text, int length, char* launchPath, bool* readMeter, bool* disable);
  static char* createPrefsFile(const char* launchPath, bool readMeter, int* length);
  static uint16_t findMeterFamily(const meterSerial* table, const char* serialNumber);
  // The same, logged: the family found, or that the meter is not supported (0).
  static uint16_t logMeterFamily(const meterSerial* table, const char* serialNumber);
  // The start of a family: its driver prefs `name` fill launchPath and readMeter (by default ""
  // and true; both logged). True when the prefs switch the family off.
  static bool readFamilyPrefs(const char* name, char* launchPath, bool* readMeter);
  // kServerPrivSetAutoLaunch of a family: its driver prefs `name` written anew; the save's
  // result, or -1.
  static int writeFamilyPrefs(const char* name, const char* launchPath, bool readMeter);

  // Private-data payloads. The 16-bit value a payload starts with (an auto-launch flag, the
  // user's answer); false when the payload is shorter.
  static bool privDataValue(const uint8_t* data, uint16_t length, uint16_t* value);
  // The line of a kServerPrivTermSend payload; null (logged at `logLevel`) unless the payload
  // ends in the line's NUL.
  static const char* termSendText(const uint8_t* data, uint16_t length, int logLevel);

  uint32_t meterID = 0;
  uint32_t transportID = 0;
  uint16_t serverRef = 0;
  MeterCollection* meterData = nullptr;
  MALTransportManager* transport = nullptr;
  MeterAttachCallback attachCallback;
  bool commandFailed = false;
  bool ignoreInput = false;
  bool readPending = false;
  bool writePending = false;
  volatile bool sendFailed = false;
  MeterDriver* parentProbe = nullptr;

 protected:
  std::string logText;
  MALTimer* commandTimer = nullptr;
  std::list<MeterCommand*> commandQueue;
  MALLOCK queueLock = nullptr;
  std::list<MeterCommand*> finishedCommands;
  MeterDoneCallback readDoneCallback;
  void* readDoneContext = nullptr;
  MeterDoneCallback writeDoneCallback;
  void* writeDoneContext = nullptr;

 private:
  void finishFront(MeterCommand* command, bool ok);
  void deleteFinished();
  // Writes one piece of a command; false when the transport refused it.
  bool writePiece(const char* bytes, size_t length);
  // The lines of a long command go out from a timer, so that the run loop, which also takes the
  // meter's credit grants and replies, is never blocked while they do.
  static void PaceTimer(MALTimer* timer, void* user);
  void sendPacedLine();
  void stopPacing();
  struct PacedText {
    MeterCommand* command = nullptr;  // held in flight until its last line is out
    size_t next = 0;                  // offset of the next line in its text
    MALTimer* timer = nullptr;
  };
  PacedText paced_;
  // A send given up for silence may still be answered after the command went out again. Its
  // answer is the same text as the one the command ended with; the next command that receives
  // exactly that text throws it away, so that no later command takes the answer of an earlier one.
  bool isLateAnswer(const std::string& reply);
  std::string lateAnswer_;
  int lateAnswersDue_ = 0;

  MalRunLoop* loop_ = nullptr;
  std::thread::id loopThread_;
};
