/*
 * Runs a serial strip meter from attach to removal. ReadMeter asks for a memory dump, and a good
 * parse starts the poll timer, whose ticks also count down to the question whether the meter
 * should stay awake. Answers arrive in static handlers that find the driver object and pass the
 * text on. A driver leaves through a detach event or giveUp; both end pending work first, and
 * leaving_ then blocks new reads and polls. The callback, transport, launch path and auto-launch
 * flag are shared by the whole family.
 */
#include "LegacyVantrelDriver.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "LegacySerialDriver.h"
#include "malProtocol.h"
#include "malprefs.h"

MeterAttachCallback LegacyVantrelDriver::theCallback;
char LegacyVantrelDriver::launchPathname[kLaunchPathSize];
bool LegacyVantrelDriver::autoLaunch = true;

// Models without the X prefix store no ketone results; the application keeps the same prefixes
// in its list of models without ketones.
const meterSerial vantrelMeterTypes[] = {
    {"VT1", 1}, {"VT2", 1}, {"VTM", 1},                                      // basic
    {"VB1", 2}, {"VB2", 2}, {"VBM", 2},                                      // battery status
    {"VS1", 3}, {"VS2", 3}, {"VSM", 3}, {"VSA", 3},                          // compact
    {"XK1", 4}, {"XK2", 4}, {"XKM", 4}, {"XKA", 4}, {"XKB", 4}, {"XKC", 4},  // ketone
    {"XP1", 5}, {"XP2", 5}, {"XPM", 5}, {"XPA", 5}, {"XPB", 5}, {"XPC", 5},  // ketone, plus
    {"", 0},
};
// The 22 models plus the closing row. Adding a model without raising kVantrelModelCount stops the
// build.
static_assert(sizeof(vantrelMeterTypes) / sizeof(vantrelMeterTypes[0]) == kVantrelModelCount + 1);

namespace {

constexpr const char* kPrefsName = "vantrel";
constexpr uint32_t kCommandTimeoutMs = 3000;
constexpr int kRetries = 3;
constexpr int kPollRetries = 1;

MALTransportManager* gTrans = nullptr;

VantrelServerLink& theLink() {
  static VantrelServerLink link = MeterServerLink::server();
  return link;
}

// Gives null for a driver of another family as well as for a null pointer, so callers test the
// result before using it.
LegacyVantrelDriver* asVantrel(MeterDriver* driver) { return dynamic_cast<LegacyVantrelDriver*>(driver); }

}  // namespace

// ---- Family start ----

void LegacyVantrel_start(MeterAttachCallback callback) {
  // Cleared first so that a start with the family switched off does not keep the callback of an
  // earlier start.
  LegacyVantrelDriver::theCallback = nullptr;
  // A switched-off family still drives a meter the probe hands it, but never announces it.
  if (MeterDriver::readFamilyPrefs(kPrefsName, LegacyVantrelDriver::launchPathname, &LegacyVantrelDriver::autoLaunch)) {
    return;
  }
  LegacyVantrelDriver::theCallback = std::move(callback);
}

void LegacyVantrel_registerWithProbe() {
  // Starts from the hooks already registered; building a fresh set would drop those of the other
  // family.
  LegacyFamilyHooks hooks = LegacySerialDriver::families();
  hooks.vantrelEvent = &LegacyVantrelDriver::TransportEventHandler;
  hooks.vantrelMemResponse = &LegacyVantrelDriver::MemResponseHandler;
  hooks.setVantrelTransport = &LegacyVantrelDriver::SetTransportManager;
  hooks.vantrelStart = &LegacyVantrel_start;
  hooks.vantrelSerial = &LegacyVantrelDriver::dumpSerial;
  LegacySerialDriver::SetFamilies(std::move(hooks));
}

void LegacyVantrelDriver::SetTransportManager(MALTransportManager* transport) { gTrans = transport; }
MALTransportManager* LegacyVantrelDriver::transportManager() { return gTrans; }

void LegacyVantrelDriver::setServerLink(VantrelServerLink link) { theLink() = MeterServerLink::orServer(std::move(link)); }

const VantrelServerLink& LegacyVantrelDriver::serverLink() { return theLink(); }

int LegacyVantrelDriver::TransportEventHandler(MALTransportManager* transport, uint32_t transportID,
                                               uint32_t eventCode, uint32_t value1, uint32_t value2) {
  // An event without a transport belongs to the one stored by SetTransportManager.
  if (transport == nullptr) transport = gTrans;
  LegacyVantrelDriver* driver = asVantrel(FindMeter(transport, transportID));
  if (eventCode == kTMAttach && driver == nullptr) {
    // Allocation can fail in two ways, a null driver or a driver without meterData. Both end in
    // the same delete, which does nothing for null.
    driver = new (std::nothrow) LegacyVantrelDriver(transportID, transport, theCallback);
    if (driver == nullptr || driver->meterData == nullptr) {
      eprintf(1, "Failed to allocate LegacyVantrelDriver object \n");
      delete driver;
    } else if (theCallback) {
      // With auto-launch off the receiver gets a null path, which MeterAdded takes as nothing to
      // launch.
      theCallback(driver, true, autoLaunch ? launchPathname : nullptr);
    }
  } else if (eventCode == kTMDetach && driver != nullptr) {
    // Pending work ends before the callback hears of the removal, so its completion still finds
    // the driver and whatever the receiver keeps for it.
    driver->abandonPending();
    if (theCallback) theCallback(driver, false, nullptr);
    delete driver;
  }
  // The driver may be deleted by now, so only the transport and its ID are passed on.
  return MeterDriver::TransportEventHandler(transport, transportID, eventCode, value1, value2);
}

// ---- Driver object ----

LegacyVantrelDriver::LegacyVantrelDriver(uint32_t transportID, MALTransportManager* transport,
                                         MeterAttachCallback attachCallback)
    : MeterDriver(transportID, transport, std::move(attachCallback)) {
  eprintf(0, "LegacyVantrelDriver::LegacyVantrelDriver()\n");
  meterData = allocMeterCollection(1, kStandardResults, 0, 0, 0, 0);
  if (meterData != nullptr) {
    meterData->meterTop->meterType = kMeterTypeLegacyVantrel;
    meterData->meterTop->capabilities = kMeterCapabilitiesLegacy;
    getMalTime(&meterData->meterTop->readTime);
  }
}

LegacyVantrelDriver::~LegacyVantrelDriver() {
  if (clockTimer_ != nullptr) MalCancelTimer(clockTimer_);
  clockTimer_ = nullptr;
  freeMeterCollection(meterData);
  meterData = nullptr;
}

void LegacyVantrelDriver::abandonPending() {
  // Set before the completions below: a receiver that answers a failed read by starting another is
  // refused by ReadMeter.
  leaving_ = true;
  // The pending flags are tested so that work which has already completed is not completed a
  // second time.
  if (writePending) {
    eprintf(1, "LegacyVantrelDriver: write ended, meter gone\n");
    WriteRecordsComplete(false);
  }
  if (readPending) {
    eprintf(1, "LegacyVantrelDriver: read ended, meter gone\n");
    ReadMeterComplete(false);
  }
}

void LegacyVantrelDriver::giveUp(const char* why, bool refused) {
  eprintf(1, "LegacyVantrelDriver: giving the meter up (%s)\n", why);
  // Pending work ends and the timer stops while the driver is still intact. The hand-over to the
  // probe comes last, and no member is used after it.
  abandonPending();
  if (clockTimer_ != nullptr) MalCancelTimer(clockTimer_);
  clockTimer_ = nullptr;
  if (refused) {
    LegacySerialDriver::DeviceRefused(this);
  } else {
    LegacySerialDriver::DeviceNotResponding(this);
  }
}

// ---- Read ----

bool LegacyVantrelDriver::ReadMeter() {
  eprintf(0, "LegacyVantrelDriver::ReadMeter readCompleted %d\n", readCompleted_ ? 1 : 0);
  // Returning false means no command was sent and no completion will follow from this call.
  if (meterData == nullptr || leaving_) return false;
  commandFailed = false;
  // A meter already read keeps its identity and results: a new read asks for a dump again, which
  // checks the meter and refreshes the clock, and ends the read when it is answered.
  const char* command = transport != nullptr && transport->getPid(transportID) == kVantrelBridgeProductId
                            ? "$mem\r\n"
                            : "$xmem\r\n";
  SendCommand(command, &LegacyVantrelDriver::MemResponseHandler, nullptr, kCommandTimeoutMs, kRetries);
  return true;
}

bool LegacyVantrelDriver::ReadPartialMeter(uint16_t) {
  // Nothing to read in parts: the read ends at once.
  ReadMeterComplete(true);
  return true;
}

void LegacyVantrelDriver::MemResponseHandler(MeterDriver* driver, char* text, bool ok, void*) {
  if (LegacyVantrelDriver* self = asVantrel(driver)) self->memResponse(text, ok);
}

void LegacyVantrelDriver::ColqResponseHandler(MeterDriver* driver, char* text, bool ok, void*) {
  if (LegacyVantrelDriver* self = asVantrel(driver)) self->colqResponse(text, ok);
}

void LegacyVantrelDriver::firstParseDone(bool ok) {
  if (ok) {
    // Lets poll() work; until a dump has parsed well, a tick does nothing.
    readCompleted_ = true;
    {
      std::lock_guard<std::mutex> guard(sleepLock_);
      // 120 polls at 5 seconds each put the first question to the clients about ten minutes after
      // the read.
      sleepCountdown_ = kVantrelSleepPolls;
    }
    startClockTimer();
  }
  // The probe can hand in a dump that no read asked for, and then there is nothing to complete.
  if (readPending) ReadMeterComplete(ok);
}

// ---- Clock poll ----

void LegacyVantrelDriver::startClockTimer() {
  // At most one timer runs per driver, and none starts once the driver is leaving.
  if (clockTimer_ != nullptr || leaving_) return;
  // The timer carries the meter ID instead of the driver's address, so a tick that comes after the
  // driver is deleted finds no driver and does not touch freed memory.
  clockTimer_ = MalCreateTimer(kVantrelPollMs, false, &LegacyVantrelDriver::ClockUpdateTimer, timerContext(meterID));
}

void LegacyVantrelDriver::ClockUpdateTimer(MALTimer* timer, void* meterID) {
  // Cancelled before the lookup, so the timer is released even when its driver has gone.
  MalCancelTimer(timer);
  uint32_t id = timerMeterID(meterID);
  LegacyVantrelDriver* driver = asVantrel(FindMeter(id));
  if (driver == nullptr) {
    eprintf(0, "LegacyVantrelDriver::ClockUpdateTimer Device (%d) Removed\n", id);
    return;
  }
  // Only the timer that fired is forgotten; a newer one stays. The pointer must be null before a
  // next timer can start, because startClockTimer returns early otherwise.
  if (driver->clockTimer_ == timer) driver->clockTimer_ = nullptr;
  driver->poll();
}

int LegacyVantrelDriver::sleepCountdown() {
  std::lock_guard<std::mutex> guard(sleepLock_);
  return sleepCountdown_;
}

void LegacyVantrelDriver::poll() {
  if (!readCompleted_ || leaving_) return;
  bool ask = false;
  {
    std::lock_guard<std::mutex> guard(sleepLock_);
    // Zero means the countdown has not been started and stays zero. From 120, the 120th poll
    // reaches zero, asks, and begins again at 120, so the question returns while nobody answers.
    if (sleepCountdown_ != 0 && --sleepCountdown_ == 0) {
      sleepCountdown_ = kVantrelSleepPolls;
      ask = true;
    }
  }
  // Sent after the lock is released: an answer handled in sendPrivDataToMeter takes the same
  // mutex, which is not recursive.
  if (ask) {
    eprintf(0, "%s: Sleep Timeout, put up prompt\n", MalTimestamp());
    if (serverLink().sendMeterState) serverLink().sendMeterState(serverRef, 1);
  }
  // The clock is asked for on every poll, whether or not the question was sent.
  SendCommand("$colq\r\n", &LegacyVantrelDriver::ColqResponseHandler, nullptr, kCommandTimeoutMs, kPollRetries);
}

// ---- Clock set ----

bool LegacyVantrelDriver::WriteRecords(MeterDataRecord* records, int count) {
  // The size test has to pass before the record is viewed as a MeterTop, or the fields below would
  // be read past its end.
  if (records == nullptr || count != 1 || records->type != kMeterTopRecord || records->size < sizeof(MeterTop)) {
    eprintf(0, "LegacyVantrelDriver::WriteRecords: only a clock can be written\n");
    return false;
  }
  const auto* top = reinterpret_cast<const MeterTop*>(records);
  // The mask must be exactly the clock bit. A record that changes the clock and something else is
  // refused whole, not written in part.
  if (top->changeMask != kTopChangeDateTime) {
    eprintf(0, "LegacyVantrelDriver::WriteRecords: change mask %x, nothing to write\n", top->changeMask);
    return false;
  }
  // The meter takes two digits per field: anything else would make a command it cannot read.
  if (top->month < 1 || top->month > 12 || top->day < 1 || top->day > 31 || top->year > 99 || top->hour > 23 ||
      top->minute > 59) {
    eprintf(1, "LegacyVantrelDriver::WriteRecords: clock out of range %d/%d/%d %d:%d\n", top->month, top->day,
            top->year, top->hour, top->minute);
    return false;
  }
  char command[40];
  // 9 March 2024, 14:05, with the year held as 24, becomes "$tim,03,09,24,14,05" and the line end:
  // 21 characters, well within the 40 of the buffer.
  snprintf(command, sizeof command, "$tim,%02d,%02d,%02d,%02d,%02d\r\n", top->month, top->day, top->year, top->hour,
           top->minute);
  SendCommand(command, &LegacyVantrelDriver::SetTimResponseHandler, nullptr, kCommandTimeoutMs, kRetries);
  // True only says that the command was handed over; whether the meter took it is reported by
  // SetTimResponseHandler.
  return true;
}

void LegacyVantrelDriver::SetTimResponseHandler(MeterDriver* driver, char* text, bool ok, void*) {
  eprintf(0, "LegacyVantrelDriver::SetTimResponseHandler (%s) %s\n", ok ? "good" : "bad", driver->printSafe(text));
  // abandonPending may already have ended the write, and it must not complete twice.
  if (driver->writePending) driver->WriteRecordsComplete(ok);
}

// ---- Private data and launch ----

void LegacyVantrelDriver::newLaunchClient() { serverLink().sendLaunchPath(serverRef, autoLaunch, launchPathname); }

int LegacyVantrelDriver::sendPrivDataToMeter(MalClientId client, uint16_t subCode, uint8_t* data,
                                             uint16_t length) {
  // A case leaves the switch by break only when its payload cannot be read, which ends in the -1
  // below. An unknown subcode is logged and returns 0.
  switch (subCode) {
    case kServerMeterStateUpdateRsp: {
      uint16_t answer = 0;
      if (!privDataValue(data, length, &answer)) break;
      eprintf(0, "LegacyVantrelDriver kServerMeterStateUpdateRsp: %d\n", answer);
      // Only the answer 1 starts a full countdown again. Any other leaves it as it stands, already
      // running from the value poll() set when it asked.
      if (answer == 1) {
        std::lock_guard<std::mutex> guard(sleepLock_);
        sleepCountdown_ = kVantrelSleepPolls;
      }
      return 0;
    }
    case kServerPrivSetAutoLaunch: {
      uint16_t flag = 0;
      if (!privDataValue(data, length, &flag)) break;
      eprintf(0, "LegacyVantrelDriver kServerPrivSetAutoLaunch: %d\n", flag);
      return updatePrefs(flag);
    }
    case kServerPrivTermSend: {
      const char* text = termSendText(data, length, 0);
      if (text == nullptr) return 0;
      // Stored before the command is sent, since TermResponseHandler addresses the reply with it.
      // A later terminal command from another client takes its place.
      terminalClient_ = client;
      eprintf(0, "%u: LegacyVantrelDriver Send [%s]\n", client, printSafe(text));
      SendCommand(text, &LegacyVantrelDriver::TermResponseHandler, nullptr, kCommandTimeoutMs, kRetries);
      return 0;
    }
    default:
      eprintf(0, "LegacyVantrelDriver::sendPrivDataToMeter unknown cmmd %x  len %d\n", subCode, length);
      return 0;
  }
  eprintf(1, "LegacyVantrelDriver::sendPrivDataToMeter cmmd %x bad payload (len %d)\n", subCode, length);
  return -1;
}

int LegacyVantrelDriver::updatePrefs(uint16_t autoLaunchFlag) {
  // Changes the flag for the whole family, so it also decides what the next attached meter
  // announces. The result of saving it goes back to the caller.
  autoLaunch = autoLaunchFlag != 0;
  return writeFamilyPrefs(kPrefsName, launchPathname, autoLaunch);
}

void LegacyVantrelDriver::TermResponseHandler(MeterDriver* driver, char* text, bool ok, void*) {
  LegacyVantrelDriver* self = asVantrel(driver);
  if (self == nullptr) return;
  eprintf(0, "LegacyVantrelDriver::TermResponseHandler (%s) %s\n", ok ? "good" : "bad", self->printSafe(text));
  serverLink().sendTermReply(self->terminalClient_, self->serverRef, text);
}
