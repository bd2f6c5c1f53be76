#pragma once
// The legacy serial probe. Older meters sit behind a USB-serial bridge that does not say which
// meter family is behind it. One LegacySerialDriver owns each bridge port while nothing is known:
// it probes the meter with a few commands at the right baud rates, recognises the family from the
// first answer and hands the port to the family driver (LegacyVantrelDriver at 19200 baud, memory
// dump text; LegacyZentryDriver at 9600 baud, framed link). It stays the family driver's parent:
// when the family driver gives the meter up (DeviceNotResponding), the probe takes the port back
// and probes again. The probe itself never announces a meter, reads records or writes.
// A meter its family refuses (a model this server does not serve) is not handed over again, so
// clients do not hear of it again and again: the probe keeps the port and probes it with growing
// pauses until the port goes, another meter answers, or a whole probe cycle goes unanswered
// (the meter was taken off the cable).
#include <cstdint>
#include <functional>
#include <string>

#include "MALMeterDriver.h"

// The meters' USB vendor id in every row; rows after the used ones are zero.
matchTable gMatchTableLegacyStrip();     // disableStereo set: 0x3420 at 9600
matchTable gMatchTableLegacyStereo();    // disableStereo clear, disableStrip set: 0x3410 at 9600
matchTable gMatchTableLegacyCombined();  // neither set: 0x3420 at 9600, 0x3410 at 19200
// The table the server prefs choose.
matchTable legacyMatchTableFor(int disableStereo, int disableStrip);

constexpr uint16_t kLegacyProductZentryBridge = 0x3420;
constexpr uint16_t kLegacyProductVantrelBridge = 0x3410;
constexpr int kLegacyBaudZentry = 9600;
constexpr int kLegacyBaudVantrel = 19200;

// The static transport callback of a legacy family: (transport, device id, event, p1, p2).
using LegacyEventHandler = int (*)(MALTransportManager* transport, uint32_t transportID, uint32_t eventCode,
                                   uint32_t value1, uint32_t value2);

// What the probe needs of the two family drivers. Each family registers its own (the families sit
// above the probe, which never includes them); a test can put stand-ins in their place. An empty
// member means that family is not part of this build.
struct LegacyFamilyHooks {
  LegacyEventHandler zentryEvent = nullptr;    // LegacyZentryDriver::TransportEventHandler
  LegacyEventHandler vantrelEvent = nullptr;   // LegacyVantrelDriver::TransportEventHandler
  MeterResponseHandler vantrelMemResponse;     // LegacyVantrelDriver::MemResponseHandler
  std::function<void(MALTransportManager*)> setZentryTransport;
  std::function<void(MALTransportManager*)> setVantrelTransport;
  std::function<void(MeterAttachCallback)> zentryStart;   // LegacyZentry_start
  std::function<void(MeterAttachCallback)> vantrelStart;  // LegacyVantrel_start
  // The serial number a Vantrel memory dump names (LegacyVantrelDriver::dumpSerial).
  std::function<std::string(const char* dump)> vantrelSerial;
};

class LegacySerialDriver : public MeterDriver {
 public:
  enum QueryStatus : int { Query_NoMeter = 0, Query_Vantrel = 1, Query_Zentry = 2 };

  LegacySerialDriver(uint32_t transportID, MALTransportManager* transport, MeterAttachCallback attachCallback);
  ~LegacySerialDriver() override;

  // The transport's callback for every legacy port.
  static int TransportEventHandler(MALTransportManager* transport, uint32_t transportID, uint32_t eventCode,
                                   uint32_t value1, uint32_t value2);
  // Called by a family driver whose meter must be given up; the port goes back to the probe
  // shortly after, outside the family driver's own handler.
  static void DeviceNotResponding(MeterDriver* child);
  // Called by a family driver that refuses its meter: the port goes back to the probe as above,
  // and that meter stays with the probe while it is on the port.
  static void DeviceRefused(MeterDriver* child);

  // The pauses between probe cycles of a port whose meter was refused: the first, doubling up to
  // the last.
  static constexpr uint32_t kRefusedFirstPauseMs = 1000;
  static constexpr uint32_t kRefusedLastPauseMs = 32000;

  // The family drivers the probe hands ports to: none until the families register themselves
  // (LegacyZentry_registerWithProbe, LegacyVantrel_registerWithProbe) or a test sets others.
  static void SetFamilies(LegacyFamilyHooks hooks);
  static const LegacyFamilyHooks& families();
  // The server's driver callback, handed to every probe and never called by the probe itself.
  static MeterAttachCallback theCallback;

  int GetMeterType() override;
  bool ReadMeter() override { return false; }
  bool WriteRecords(MeterDataRecord*, int) override { return false; }
  int OnVerifyRsp(char* reply, int length) override;
  int sendPrivDataToMeter(MalClientId, uint16_t, uint8_t*, uint16_t) override { return 0; }
  void BytesRecieved(const uint8_t* data, int length, bool noData) override;
  void SendAscii(MeterCommand* command, int pauseMs) override;
  void BytesReceivedUnsolic(const uint8_t* data, int length, bool noData) override;

  // Starts the probe cycle; the query status. Does nothing once a family was recognised.
  int QueryMeterType();
  // Detaches a family driver through its family's event handler (the server hears of it and the
  // child is deleted).
  void DetachChild(MeterDriver* child);

  int queryStatus() const { return queryStatus_; }
  int currentBaudRate() const { return currentBaudRate_; }
  // The device id while a family driver holds the port (the probe's own transportID is then -1).
  uint32_t handedOverID() const { return handedOverID_; }
  // True while the port holds a meter its family refused.
  bool holdsRefusedMeter() const { return refused_; }

 private:
  static void MemRspHandler(MeterDriver* driver, char* text, bool ok, void* context);
  static void DetachTimer(MALTimer* timer, void* user);
  static bool CheckForVantrel(const char* text, int length);
  static bool CheckForZentry(const uint8_t* data, int length);
  void VantrelDetected(char* text, int length);
  void ZentryDetected(const uint8_t* data, int length);
  // Gives up the port to a family driver: the probe's transportID becomes -1.
  uint32_t handOver(int status, int baudRate);
  // The family driver now on `device`, made the probe's child; null when it was not created.
  MeterDriver* adoptChild(uint32_t device);
  void checkZentry(const uint8_t* data, int length, bool noData);
  // A family recognised on a port whose meter was refused: false while it is that meter (it is
  // then not handed over), true when another meter answers (the refusal is forgotten).
  bool takeRecognised(int status, const std::string& serial);
  // A probe cycle ended with no family taking the port: the next one starts now, or after a
  // pause while the refused meter still answers.
  void cycleEnded();
  static void PauseTimer(MALTimer* timer, void* user);

  int queryStatus_ = Query_NoMeter;
  int currentBaudRate_ = 0;
  uint32_t handedOverID_ = 0xFFFFFFFF;
  bool refused_ = false;
  int refusedStatus_ = Query_NoMeter;  // the family of the refused meter
  std::string refusedSerial_;
  bool answered_ = false;  // the refused meter answered in this cycle
  uint32_t pauseMs_ = 0;
  MALTimer* pauseTimer_ = nullptr;
};

// Starts the legacy probe once (unless both families are switched off by the server prefs):
// creates the bridge transport, then starts the Zentry and the Vantrel family on it.
void LegacySerial_start(MeterAttachCallback callback, int disableStereo, int disableStrip);
// Detaches every legacy meter (telling the server), deletes the probes and stops the transport.
void LegacySerial_stop();
// How the bridge transport is made; devhubd sets the bridge's own, tests a fake. Without one,
// LegacySerial_start starts nothing.
void LegacySerial_setTransportFactory(std::function<MALTransportManager*()> factory);
// The transport LegacySerial_start made, or null.
MALTransportManager* LegacySerial_transport();
