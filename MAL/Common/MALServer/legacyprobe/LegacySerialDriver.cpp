/*
 * Probes a bridge port until the bytes coming back give a meter family away, then passes the port
 * to that family's driver and stays its parent. Commands go out at the baud rate carried in their
 * context; answers come in through the byte and verify overrides, which lead to ZentryDetected or
 * VantrelDetected. Both run takeRecognised, handOver, the family's attach event and adoptChild, in
 * that order. When a child is given up, a timer detaches it and starts the cycle again through
 * QueryMeterType or cycleEnded. queryStatus_ tells whether a family was recognised, and
 * allProbes() serves lookup and shutdown.
 */
#include "LegacySerialDriver.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "HidBus.h"

MeterAttachCallback LegacySerialDriver::theCallback;

namespace {

constexpr uint32_t kNoDevice = 0xFFFFFFFF;
constexpr uint8_t kENQ = 0x05;
constexpr uint8_t kACK = 0x06;
constexpr uint32_t kDetachDelayMs = 10;
constexpr uint32_t kEnqTimeoutMs = 2000;
constexpr uint32_t kMemTimeoutMs = 1000;
constexpr int kMemRetriesVantrelBridge = 2;
constexpr const char* kVantrelEnd = "END\r\n";

std::unique_ptr<MALTransportManager>& legacyTransport() {
  static std::unique_ptr<MALTransportManager> transport;
  return transport;
}

std::function<MALTransportManager*()>& transportFactory() {
  static std::function<MALTransportManager*()> factory;
  return factory;
}

LegacyFamilyHooks& familyHooks() {
  static LegacyFamilyHooks hooks;
  return hooks;
}

// Every live probe, so that a port whose family driver is gone still finds its probe.
std::vector<LegacySerialDriver*>& allProbes() {
  static std::vector<LegacySerialDriver*> probes;
  return probes;
}

// Matches the handed-over id too, because a probe's own transportID is kNoDevice while a family
// has the port.
LegacySerialDriver* findProbe(MALTransportManager* transport, uint32_t device) {
  for (LegacySerialDriver* probe : allProbes()) {
    if (probe->transport != transport) continue;
    if (probe->transportID == device || probe->handedOverID() == device) return probe;
  }
  return nullptr;
}

// The rate travels as the pointer's value (9600 becomes address 9600) and is not to be
// dereferenced. A null context reads back as 0, which SendAscii refuses to send at.
void* baudContext(int baudRate) { return reinterpret_cast<void*>(static_cast<uintptr_t>(baudRate)); }
int contextBaud(void* context) { return static_cast<int>(reinterpret_cast<uintptr_t>(context)); }

matchTable makeTable(std::initializer_list<std::pair<uint16_t, uint32_t>> rows) {
  matchTable table{};
  uint16_t vendor = vantrel::usb::meterVendorId();
  int i = 0;
  for (const auto& [product, baud] : rows) table.rows[i++] = {vendor, product, baud, 0};
  return table;
}

}  // namespace

// ---- Match tables ----

matchTable gMatchTableLegacyStrip() { return makeTable({{kLegacyProductZentryBridge, kLegacyBaudZentry}}); }

matchTable gMatchTableLegacyStereo() { return makeTable({{kLegacyProductVantrelBridge, kLegacyBaudZentry}}); }

matchTable gMatchTableLegacyCombined() {
  return makeTable({{kLegacyProductZentryBridge, kLegacyBaudZentry}, {kLegacyProductVantrelBridge, kLegacyBaudVantrel}});
}

// disableStereo is looked at first, so with both set this would still give the strip table;
// LegacySerial_start returns before that can happen.
matchTable legacyMatchTableFor(int disableStereo, int disableStrip) {
  if (disableStereo) return gMatchTableLegacyStrip();
  if (disableStrip) return gMatchTableLegacyStereo();
  return gMatchTableLegacyCombined();
}

// ---- Start and stop ----

void LegacySerial_setTransportFactory(std::function<MALTransportManager*()> factory) {
  transportFactory() = std::move(factory);
}

MALTransportManager* LegacySerial_transport() { return legacyTransport().get(); }

// The callback is stored before the transport starts, because the attach handler gives theCallback
// to the probes it makes. A later call keeps the running transport but stores the new callback and
// runs the family hooks again.
void LegacySerial_start(MeterAttachCallback callback, int disableStereo, int disableStrip) {
  if (disableStereo && disableStrip) return;  // both kinds of legacy meter are switched off
  LegacySerialDriver::theCallback = callback;
  auto& transport = legacyTransport();
  if (!transport) {
    if (!transportFactory()) {
      eprintf(1, "LegacySerial: no bridge transport in this build\n");
      return;
    }
    transport.reset(transportFactory()());
    if (!transport) {
      eprintf(1, "LegacySerial: bridge transport not created\n");
      return;
    }
    MALTransportManager* raw = transport.get();
    // Devices are looked up by transport and id together, so the lambda adds the transport that
    // the event itself does not carry.
    raw->setCallbacks([raw](uint32_t device, eventCode code, uint32_t p1, uint32_t p2) {
      return LegacySerialDriver::TransportEventHandler(raw, device, code, p1, p2);
    });
    matchTable table = legacyMatchTableFor(disableStereo, disableStrip);
    raw->start(&table);
  }
  // Each family gets the transport before its own start is called. An empty hook is skipped, so a
  // build with one family still works.
  const LegacyFamilyHooks& hooks = LegacySerialDriver::families();
  if (hooks.setZentryTransport) hooks.setZentryTransport(transport.get());
  if (hooks.zentryStart) hooks.zentryStart(callback);
  if (hooks.setVantrelTransport) hooks.setVantrelTransport(transport.get());
  if (hooks.vantrelStart) hooks.vantrelStart(callback);
}

void LegacySerial_stop() {
  // Each port goes as on a detach: the family driver first, then its probe.
  while (!allProbes().empty()) {
    // The probe's destructor takes it out of allProbes(), which is what ends this loop. Taking
    // from the back keeps that removal cheap.
    LegacySerialDriver* probe = allProbes().back();
    // A probe still in Query_NoMeter has no child, and DetachChild would only log an error for it.
    if (probe->queryStatus() != LegacySerialDriver::Query_NoMeter) {
      if (MeterDriver* child = MeterDriver::FindMeter(probe->transport, probe->handedOverID())) {
        probe->DetachChild(child);
      }
    }
    delete probe;
  }
  // Comes after the loop because the detach handlers are still passed this transport.
  if (legacyTransport()) {
    legacyTransport()->stop();
    legacyTransport().reset();
  }
  LegacySerialDriver::theCallback = nullptr;
}

void LegacySerialDriver::SetFamilies(LegacyFamilyHooks hooks) { familyHooks() = std::move(hooks); }
const LegacyFamilyHooks& LegacySerialDriver::families() { return familyHooks(); }

// ---- Driver object ----

LegacySerialDriver::LegacySerialDriver(uint32_t transportID, MALTransportManager* transport,
                                       MeterAttachCallback attachCallback)
    : MeterDriver(transportID, transport, std::move(attachCallback)) {
  allProbes().push_back(this);
}

LegacySerialDriver::~LegacySerialDriver() {
  // The pause timer carries a bare pointer to this probe, so it must not fire after the probe is
  // gone.
  if (pauseTimer_ != nullptr) MalCancelTimer(pauseTimer_);
  auto& probes = allProbes();
  probes.erase(std::remove(probes.begin(), probes.end(), this), probes.end());
}

int LegacySerialDriver::GetMeterType() {
  eprintf(0, "LegacySerialDriver: GetMeterType() is unsupported\n");
  return 0;
}

// Static entry for every event of a legacy port. Attach makes a probe and starts its first cycle;
// detach removes whatever holds the port. Each event, these two included, then goes on to the base
// handler, whose result is returned.
int LegacySerialDriver::TransportEventHandler(MALTransportManager* transport, uint32_t transportID,
                                              uint32_t eventCode, uint32_t value1, uint32_t value2) {
  if (eventCode == kTMAttach) {
    // A port reported twice keeps the driver it has.
    if (findProbe(transport, transportID) == nullptr && FindMeter(transport, transportID) == nullptr) {
      auto* probe = new (std::nothrow) LegacySerialDriver(transportID, transport, theCallback);
      if (probe == nullptr) {
        eprintf(1, "Failed to allocate LegacySerialDriver object\n");
      } else {
        probe->QueryMeterType();
      }
    }
  } else if (eventCode == kTMDetach) {
    // During a hand-over the device id belongs to the family driver, so the probe is reached
    // through parentProbe. The child goes first, since DetachChild needs the parent's queryStatus_
    // to pick the family's handler.
    MeterDriver* found = FindMeter(transport, transportID);
    if (found != nullptr && found->parentProbe != nullptr) {
      auto* parent = static_cast<LegacySerialDriver*>(found->parentProbe);
      parent->DetachChild(found);
      delete parent;
    } else if (found != nullptr) {
      delete found;
    } else if (LegacySerialDriver* probe = findProbe(transport, transportID)) {
      // A probe that recognised a family whose driver could not be made holds no device id.
      delete probe;
    }
  }
  return MeterDriver::TransportEventHandler(transport, transportID, eventCode, value1, value2);
}

// ---- Probe cycle ----

int LegacySerialDriver::QueryMeterType() {
  // A recognised family ends the probing: nothing more is queued until DetachTimer puts the status
  // back to Query_NoMeter.
  if (queryStatus_ != Query_NoMeter) return queryStatus_;
  // Whatever the last cycle left queued is dropped unsent.
  MalLock(queueLock);
  // Splicing moves the list nodes themselves, so no command is copied and commandQueue is empty
  // afterwards.
  finishedCommands.splice(finishedCommands.end(), commandQueue);
  MalUnLock(queueLock);
  uint16_t product = transport->getPid(transportID);
  // The ENQ has no response handler because its answer is picked out of the raw bytes by
  // checkZentry. The $xmem that follows at 19200 looks for a Vantrel meter on the same bridge, and
  // its handler closes the cycle when nothing answers. For any other product id nothing is sent.
  if (product == kLegacyProductZentryBridge) {
    const char enq[] = {static_cast<char>(kENQ), '\0'};
    SendCommand(enq, nullptr, baudContext(kLegacyBaudZentry), kEnqTimeoutMs, 0);
    SendCommand("$xmem\r\n", &LegacySerialDriver::MemRspHandler, baudContext(kLegacyBaudVantrel), kMemTimeoutMs, 0);
  } else if (product == kLegacyProductVantrelBridge) {
    SendCommand("$mem\r\n", &LegacySerialDriver::MemRspHandler, baudContext(kLegacyBaudVantrel), kMemTimeoutMs,
                kMemRetriesVantrelBridge);
  }
  return queryStatus_;
}

// Every probe command carries the baud rate it is sent at.
void LegacySerialDriver::SendAscii(MeterCommand* command, int pauseMs) {
  int baud = contextBaud(command->context);
  // After handOver the port runs at the family's rate; a probe command still waiting must not
  // change it.
  if (baud == 0 || transportID == kNoDevice) {
    eprintf(0, "LegacySerialDriver::SendAscii aborting device already detected\n");
    return;
  }
  // Recorded before the bytes go out, so that checkZentry knows at which rate the answer comes in.
  currentBaudRate_ = baud;
  transport->setBaudRate(transportID, baud);
  MeterDriver::SendAscii(command, pauseMs);
}

void LegacySerialDriver::MemRspHandler(MeterDriver* driver, char* text, bool ok, void*) {
  auto* probe = static_cast<LegacySerialDriver*>(driver);
  // OnVerifyRsp may have recognised the family already from this same reply; the port is then no
  // longer the probe's to act on.
  if (probe->queryStatus_ != Query_NoMeter) return;
  if (!ok) {
    // Nothing answered: probe again, for as long as the port stays attached.
    probe->cycleEnded();
    return;
  }
  if (text != nullptr && CheckForVantrel(text, static_cast<int>(strlen(text)))) {
    probe->VantrelDetected(text, static_cast<int>(strlen(text)));
    // Still without a family: the refused meter answered again.
    if (probe->queryStatus_ == Query_NoMeter) probe->cycleEnded();
  }
}

// Decides between probing at once and pausing. With a refused meter that keeps answering, the
// pauses run 1000, 2000, 4000 and so on to 32000 ms, and stay there. The first cycle without an
// answer drops the refusal and probes again without a pause. A refused Zentry meter answers the
// ENQ and sets answered_, so the $xmem timeout that follows still leads to a pause.
void LegacySerialDriver::cycleEnded() {
  if (refused_ && !answered_) {
    eprintf(0, "LegacySerial: the refused meter is gone from the port\n");
    refused_ = false;
  }
  if (!refused_) {
    QueryMeterType();
    return;
  }
  // Cleared for the coming cycle, which has to earn its own answer; otherwise a meter taken off
  // the cable would count as present for good.
  answered_ = false;
  pauseMs_ = pauseMs_ == 0 ? kRefusedFirstPauseMs : std::min(pauseMs_ * 2, kRefusedLastPauseMs);
  if (pauseTimer_ != nullptr) MalCancelTimer(pauseTimer_);
  pauseTimer_ = MalCreateTimer(pauseMs_, false, &LegacySerialDriver::PauseTimer, this);
}

void LegacySerialDriver::PauseTimer(MALTimer* timer, void* user) {
  auto* probe = static_cast<LegacySerialDriver*>(user);
  // The pointer is cleared before the new cycle, so that neither cycleEnded nor the destructor
  // cancels this timer a second time.
  MalCancelTimer(timer);
  probe->pauseTimer_ = nullptr;
  probe->QueryMeterType();
}

// Says whether the recognised meter may be handed over. After a Vantrel meter with serial "A1" was
// refused, another "A1" dump sets answered_ and returns false; a dump with "B2", or a Zentry
// answer, clears the refusal and returns true.
bool LegacySerialDriver::takeRecognised(int status, const std::string& serial) {
  if (!refused_) return true;
  // A Zentry meter tells the probe nothing of itself: one of the refused family counts as the
  // refused meter.
  bool same = status == refusedStatus_ && (status == Query_Zentry || serial == refusedSerial_);
  if (same) {
    answered_ = true;
    return false;
  }
  eprintf(0, "LegacySerial: another meter on the port of a refused one\n");
  refused_ = false;
  return true;
}

// ---- Recognising a family ----

bool LegacySerialDriver::CheckForVantrel(const char* text, int length) {
  if (text == nullptr || length <= 0) return false;
  // Finds the end mark anywhere in the reply, not just at its tail, and stays within `length`, so
  // the text needs no NUL.
  return std::string_view(text, static_cast<size_t>(length)).find(kVantrelEnd) != std::string_view::npos;
}

bool LegacySerialDriver::CheckForZentry(const uint8_t* data, int length) {
  if (data == nullptr || length <= 0) return false;
  return std::any_of(data, data + length, [](uint8_t byte) { return byte == kENQ || byte == kACK; });
}

// Holds the reply open until the END line is in, and recognises the meter right here, before any
// response handler runs. A refused meter also gets kVerifyGood, which lets MemRspHandler close the
// cycle.
int LegacySerialDriver::OnVerifyRsp(char* reply, int length) {
  if (CheckForVantrel(reply, length)) {
    if (queryStatus_ == Query_NoMeter) VantrelDetected(reply, length);
    return kVerifyGood;
  }
  // Once a family has the port, the probe's own pending command finishes at once.
  return queryStatus_ == Query_NoMeter ? kVerifyWaitMore : kVerifyGood;
}

void LegacySerialDriver::checkZentry(const uint8_t* data, int length, bool noData) {
  // An ENQ or ACK value counts only at 9600. Bytes received at 19200, or before the first command
  // has set a rate, are ignored.
  if (noData || queryStatus_ != Query_NoMeter || currentBaudRate_ != kLegacyBaudZentry) return;
  if (CheckForZentry(data, length)) ZentryDetected(data, length);
}

void LegacySerialDriver::BytesRecieved(const uint8_t* data, int length, bool noData) {
  // Runs ahead of the base class: if it hands the port over, OnVerifyRsp already sees the new
  // status and lets the pending command finish.
  checkZentry(data, length, noData);
  MeterDriver::BytesRecieved(data, length, noData);
}

void LegacySerialDriver::BytesReceivedUnsolic(const uint8_t* data, int length, bool noData) {
  // The same check as for awaited bytes, since a meter may send its ENQ while no command is
  // pending.
  checkZentry(data, length, noData);
  MeterDriver::BytesReceivedUnsolic(data, length, noData);
}

// Frees the device id for the family driver. For port 7, handedOverID_ becomes 7 and transportID
// kNoDevice; the id must be saved before it is overwritten, as the baud rate is then set through
// the saved one.
uint32_t LegacySerialDriver::handOver(int status, int baudRate) {
  queryStatus_ = status;
  handedOverID_ = transportID;
  transportID = kNoDevice;  // from now on the device id finds the family driver
  transport->setBaudRate(handedOverID_, baudRate);
  currentBaudRate_ = baudRate;
  return handedOverID_;
}

MeterDriver* LegacySerialDriver::adoptChild(uint32_t device) {
  MeterDriver* child = FindMeter(transport, device);
  // This link is what later leads a detach, a refusal or a give-up from the family driver back to
  // its probe.
  if (child != nullptr) child->parentProbe = this;
  return child;
}

void LegacySerialDriver::ZentryDetected(const uint8_t* data, int length) {
  // Asked before handOver, because a refused meter must leave the port, its id and the status with
  // the probe.
  if (!takeRecognised(Query_Zentry, std::string())) return;
  eprintf(0, "LegacySerial: Zentry meter found\n");
  uint32_t device = handOver(Query_Zentry, kLegacyBaudZentry);
  const LegacyFamilyHooks& hooks = families();
  // The port is already handed over here, so without a Zentry handler it stays quiet, with no
  // further probing, until it is detached.
  if (hooks.zentryEvent == nullptr) {
    eprintf(1, "LegacySerial: no Zentry driver in this build\n");
    return;
  }
  hooks.zentryEvent(transport, device, kTMAttach, 0, 0);
  // The ENQ or ACK that revealed the meter drives the new driver's link.
  if (MeterDriver* child = adoptChild(device)) child->BytesRecieved(data, length, false);
}

void LegacySerialDriver::VantrelDetected(char* text, int length) {
  // A terminated copy of exactly `length` characters, since the serial hook takes a C string.
  const std::string reply(text, static_cast<size_t>(length));
  const LegacyFamilyHooks& hooks = families();
  if (!takeRecognised(Query_Vantrel, hooks.vantrelSerial ? hooks.vantrelSerial(reply.c_str()) : std::string())) return;
  eprintf(0, "LegacySerial: Vantrel meter found\n");
  uint32_t device = handOver(Query_Vantrel, kLegacyBaudVantrel);
  if (hooks.vantrelEvent == nullptr) {
    eprintf(1, "LegacySerial: no Vantrel driver in this build\n");
    return;
  }
  hooks.vantrelEvent(transport, device, kTMAttach, 0, 0);
  MeterDriver* child = adoptChild(device);
  if (child == nullptr) return;
  // The probe's dump fills the meter's records at once; the handlers get a copy of their own.
  std::vector<char> dump(text, text + length);
  // The NUL is for handlers that read the dump as a string; `length` passed below does not count
  // it.
  dump.push_back('\0');
  // The child judges the dump with its own verify step first, and the family's handler then gets
  // it as if the child had asked for it.
  if (child->OnVerifyRsp(dump.data(), length) == kVerifyGood && hooks.vantrelMemResponse) {
    hooks.vantrelMemResponse(child, dump.data(), true, nullptr);
  }
}

// ---- Taking a port back ----

void LegacySerialDriver::DeviceNotResponding(MeterDriver* child) {
  if (child == nullptr) {
    eprintf(1, "DeviceNotResponding called with NULL child ptr\n");
    return;
  }
  if (child->ignoreInput) return;  // a detach is already on its way
  // Also marks the pending detach: a second call returns above and starts no second timer.
  child->ignoreInput = true;
  // The timer carries the child's id, not the child: the port may go before it fires.
  MalCreateTimer(kDetachDelayMs, false, &LegacySerialDriver::DetachTimer,
                 timerContext(child->meterID));
}

void LegacySerialDriver::DeviceRefused(MeterDriver* child) {
  // A child whose detach is already pending is not turned into a refused one; its first reason
  // stands.
  if (child != nullptr && !child->ignoreInput && child->parentProbe != nullptr) {
    auto* parent = static_cast<LegacySerialDriver*>(child->parentProbe);
    parent->refused_ = true;
    // Must be taken now, while queryStatus_ still names the family; DetachTimer sets it back to
    // Query_NoMeter.
    parent->refusedStatus_ = parent->queryStatus_;
    const MeterTop* top = child->meterData != nullptr ? child->meterData->meterTop : nullptr;
    // strnlen stops at the field's size, so a serial number that fills the whole array without a
    // NUL is read correctly.
    parent->refusedSerial_ = top != nullptr ? std::string(top->serialNumber, strnlen(top->serialNumber, sizeof top->serialNumber)) : "";
    parent->answered_ = true;  // it has just answered
    // Makes the first pause after this refusal kRefusedFirstPauseMs again, whatever an earlier
    // refusal had reached.
    parent->pauseMs_ = 0;
  }
  DeviceNotResponding(child);
}

void LegacySerialDriver::DetachTimer(MALTimer* timer, void* user) {
  MalCancelTimer(timer);
  MeterDriver* child = FindMeter(timerMeterID(user));
  if (child == nullptr) return;  // the port went away first
  auto* parent = static_cast<LegacySerialDriver*>(child->parentProbe);
  if (parent == nullptr) return;
  // Read before DetachChild, which leaves the child deleted.
  uint32_t device = child->transportID;
  parent->DetachChild(child);
  // The probe takes the id back only once the child is gone. queryStatus_ is likewise reset after
  // DetachChild, which chooses the family's handler by it.
  parent->transportID = device;
  parent->handedOverID_ = kNoDevice;
  parent->queryStatus_ = Query_NoMeter;
  if (parent->refused_) {
    parent->cycleEnded();  // the refused meter is still there: a pause first
  } else {
    parent->QueryMeterType();
  }
}

void LegacySerialDriver::DetachChild(MeterDriver* child) {
  const LegacyFamilyHooks& hooks = families();
  LegacyEventHandler handler = nullptr;
  switch (queryStatus_) {
    case Query_Vantrel: handler = hooks.vantrelEvent; break;
    case Query_Zentry: handler = hooks.zentryEvent; break;
    case Query_NoMeter:
      eprintf(1, "LegacySerial: DetachChild with bad status (Query_NoMeter)\n");
      return;
    default:
      eprintf(1, "LegacySerial: DetachChild for unknown query status:%d\n", queryStatus_);
      return;
  }
  if (child == nullptr) return;
  // The handler normally deletes the child, so the check afterwards searches by this saved id and
  // does not touch the pointer.
  uint32_t childID = child->meterID;
  if (handler != nullptr) handler(transport, child->transportID, kTMDetach, 0, 0);
  // A child its family did not take away must not outlive its parent.
  if (MeterDriver* left = FindMeter(childID)) {
    eprintf(1, "LegacySerial: family kept its detached driver; removing it\n");
    // The family did not finish the detach, so the server is told here, while the driver still
    // exists.
    if (left->attachCallback) left->attachCallback(left, false, nullptr);
    delete left;
  }
}
