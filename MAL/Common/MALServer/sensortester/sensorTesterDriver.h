#pragma once
// The sensor tester: a manufacturing device that speaks through the meters' 64-byte HID reports
// but has no meter records. Its driver makes the device server a terminal for it: a client's
// terminal line goes to the tester, and every line the tester sends back is timestamped and
// passed to the client that sent the last terminal line.
#include <cstdint>
#include <functional>

#include "MALMeterDriver.h"
#include "MeterServerLink.h"

class MALTransSerialHid;

constexpr uint16_t kSensorTesterProductIds[2] = {0x3750, 0x3760};
constexpr uint16_t kSensorTesterUsagePage = 0xFFA7;
constexpr uint16_t kMeterTypeSensorTester = 6;
constexpr MalClientId kNoTermClient = kMalNoClient;
constexpr int kTermLineMax = 1024;

// What the driver sends to the device server's clients (the server's own unless a test sets
// others).
using SensorTesterServerLink = MeterServerLink;

class SensorTesterDriver : public MeterDriver {
 public:
  SensorTesterDriver(uint32_t transportID, MALTransportManager* transport, MeterAttachCallback attachCallback);
  ~SensorTesterDriver() override;

  static int EventHandlerSensorTester(uint32_t transportID, eventCode code, uint32_t value1, uint32_t value2);
  static void TermResponseHandler(MeterDriver* driver, char* reply, bool ok, void* context);
  static void setServerLink(SensorTesterServerLink link);
  static MALTransSerialHid* transportOfFamily();

  int GetMeterType() override { return kMeterTypeSensorTester; }
  bool ReadMeter() override;
  bool WriteRecords(MeterDataRecord* records, int count) override;
  int OnVerifyRsp(char* reply, int length) override;
  int sendPrivDataToMeter(MalClientId client, uint16_t subCode, uint8_t* data, uint16_t length) override;
  void BytesReceivedUnsolic(const uint8_t* data, int length, bool noData) override;

  // Adds one byte to the reply line and sends the line when it is complete.
  void AccumulateOneByteForClient(uint8_t byte, bool flush);

  MalClientId termClient() const { return termClient_; }

  static MeterAttachCallback theCallback;

 private:
  int termSend(MalClientId client, uint16_t subCode, const uint8_t* data, uint16_t length);
  bool termClientConnected() const;
  void startLine(const char* format);
  void sendLine();

  MalClientId termClient_ = kNoTermClient;
  char line_[kTermLineMax + 2] = {};
  int lineLength_ = 0;
};

// Starts the sensor tester's transport (once) and keeps `attachCallback` for its attach events.
void SensorTester_start(MeterAttachCallback attachCallback);
// Removes every sensor tester driver (telling the callback) and stops the transport.
void SensorTester_stop();
