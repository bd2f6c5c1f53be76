/*
 * Connects one client's terminal with a tester on the HID transport. Attach events create a
 * driver, terminal text leaves through SendCommand, and bytes that come back, as a reply or
 * unasked, gather in one line buffer until a newline, a flush or a full buffer sends them. Drivers
 * enter themselves in gDrivers when built and leave it when deleted, so SensorTester_stop can find
 * those still alive.
 */
#include "sensorTesterDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "MeterFamilyDrivers.h"
#include "MALTransSerialHid.h"
#include "MeterHidTransport.h"
#include "malProtocol.h"

MeterAttachCallback SensorTesterDriver::theCallback;

namespace {

MeterHidTransport gHid;
MeterFamilyDrivers<SensorTesterDriver> gDrivers;

SensorTesterServerLink& serverLink() {
  static SensorTesterServerLink link = MeterServerLink::server();
  return link;
}

}  // namespace

// ---- Family start and stop ----

void SensorTester_start(MeterAttachCallback attachCallback) {
  // The callback must be in place before the transport starts, since an attach event may follow at
  // once.
  SensorTesterDriver::theCallback = std::move(attachCallback);
  gHid.start(kSensorTesterProductIds, kSensorTesterUsagePage, &SensorTesterDriver::EventHandlerSensorTester);
}

void SensorTester_stop() {
  if (gHid.get() == nullptr) return;
  // Every live driver goes, as on a detach.
  while (!gDrivers.empty()) {
    // The destructor takes the driver out of gDrivers, which is what ends this loop.
    SensorTesterDriver* driver = gDrivers.back();
    if (SensorTesterDriver::theCallback) SensorTesterDriver::theCallback(driver, false, nullptr);
    delete driver;
  }
  // Drivers hold a pointer to the transport, so it stops only after the last of them is deleted.
  gHid.stop();
  SensorTesterDriver::theCallback = nullptr;
}

void SensorTesterDriver::setServerLink(SensorTesterServerLink link) {
  serverLink() = MeterServerLink::orServer(std::move(link));
}

MALTransSerialHid* SensorTesterDriver::transportOfFamily() { return gHid.get(); }

int SensorTesterDriver::EventHandlerSensorTester(uint32_t transportID, eventCode code, uint32_t value1,
                                                 uint32_t value2) {
  MALTransportManager* transport = gHid.get();
  // The lookup keeps a repeated attach event from creating a second driver for the same transport
  // ID.
  if (code == kTMAttach && MeterDriver::FindMeter(transport, transportID) == nullptr) {
    auto* driver = new SensorTesterDriver(transportID, transport, theCallback);
    if (theCallback) theCallback(driver, true, nullptr);
  } else if (code == kTMDetach) {
    if (MeterDriver* driver = MeterDriver::FindMeter(transport, transportID)) {
      // Called before the delete, so the receiver still gets a live driver.
      if (theCallback) theCallback(driver, false, nullptr);
      delete driver;
    }
  }
  return TransportEventHandler(transport, transportID, code, value1, value2);
}

// ---- Driver object ----

SensorTesterDriver::SensorTesterDriver(uint32_t transportID, MALTransportManager* transport,
                                       MeterAttachCallback attachCallback)
    : MeterDriver(transportID, transport, std::move(attachCallback)) {
  eprintf(0, "SensorTesterDriver::SensorTesterDriver()\n");
  meterData = allocMeterCollection(0, 0, 0, 0, 0, 0);
  if (meterData != nullptr && meterData->meterTop != nullptr) {
    meterData->meterTop->meterType = kMeterTypeSensorTester;
    getMalTime(&meterData->meterTop->readTime);
  }
  gDrivers.add(this);
}

SensorTesterDriver::~SensorTesterDriver() {
  gDrivers.remove(this);
  freeMeterCollection(meterData);
  meterData = nullptr;
}

bool SensorTesterDriver::ReadMeter() {
  // Nothing to read: the read ends at once.
  ReadMeterComplete(true);
  return true;
}

bool SensorTesterDriver::WriteRecords(MeterDataRecord*, int) { return false; }

// Whatever arrives first after a command completes it.
int SensorTesterDriver::OnVerifyRsp(char*, int) { return kVerifyGood; }

int SensorTesterDriver::sendPrivDataToMeter(MalClientId client, uint16_t subCode, uint8_t* data,
                                            uint16_t length) {
  return termSend(client, subCode, data, length);
}

int SensorTesterDriver::termSend(MalClientId client, uint16_t subCode, const uint8_t* data, uint16_t length) {
  if (subCode != kServerPrivTermSend) {
    eprintf(1, "SensorTester::sendPrivDataToMeter unknown cmmd %x  len %d\n", subCode, length);
    return -1;
  }
  const char* text = termSendText(data, length, 1);
  if (text == nullptr) return -1;
  // Set before the command goes out, so that the reply already finds its client. Later unasked
  // bytes go to this client too.
  termClient_ = client;
  eprintf(0, "%u: Send [%s] to %x\n", client, printSafe(text), serverRef);
  SendCommand(text, &SensorTesterDriver::TermResponseHandler, nullptr, 3000, 3);
  return 0;
}

void SensorTesterDriver::TermResponseHandler(MeterDriver* driver, char* reply, bool, void*) {
  auto* tester = static_cast<SensorTesterDriver*>(driver);
  // A reply may hold only part of a line, so nothing is flushed here; the rest can still join it.
  // A null reply adds nothing.
  for (const char* p = reply; p != nullptr && *p != '\0'; ++p) {
    tester->AccumulateOneByteForClient(static_cast<uint8_t>(*p), false);
  }
}

bool SensorTesterDriver::termClientConnected() const {
  if (termClient_ == kNoTermClient) return false;
  const SensorTesterServerLink& link = serverLink();
  // A link without a clientConnected function counts the client as connected.
  return !link.clientConnected || link.clientConnected(termClient_);
}

void SensorTesterDriver::BytesReceivedUnsolic(const uint8_t* data, int length, bool noData) {
  if (!termClientConnected()) {
    eprintf(0, "   no Term client\n");
    return;
  }
  // Opening the line here gives a call with noData but no bytes a timestamp to send.
  if (lineLength_ == 0) startLine("%s, ");
  for (int i = 0; data != nullptr && i < length; ++i) AccumulateOneByteForClient(data[i], false);
  if (noData) AccumulateOneByteForClient(0, true);
}

void SensorTesterDriver::startLine(const char* format) {
  // snprintf returns the length it wanted to write, which can exceed the buffer, or a negative
  // value on error; the result is held within 0 to kTermLineMax.
  int n = snprintf(line_, sizeof line_, format, MalTimestamp());
  lineLength_ = n < 0 ? 0 : (n > kTermLineMax ? kTermLineMax : n);
}

void SensorTesterDriver::AccumulateOneByteForClient(uint8_t byte, bool flush) {
  if (lineLength_ == 0 && byte != 0) startLine("%s,");
  // Zero bytes are dropped because they would end the text early for whoever reads it as a C
  // string.
  if (byte != 0) line_[lineLength_++] = static_cast<char>(byte);
  // The line goes out on reaching 1024 characters. Even if the timestamp alone took 1024, the next
  // byte would land at index 1024 and the terminator at 1025, the last place in line_.
  if (byte == '\n' || flush || lineLength_ >= kTermLineMax) sendLine();
}

void SensorTesterDriver::sendLine() {
  line_[lineLength_] = '\0';
  eprintf(0, "%x: rsp [%s]\n", serverRef, printSafe(line_));
  serverLink().sendTermReply(termClient_, serverRef, line_);
  // A length of zero makes the next byte open a new line with its own timestamp.
  lineLength_ = 0;
}
