/*
 * Drives a serial meter through its whole attachment: it reads identity, clock, events and glucose
 * unit, then polls the clock until the meter is left to sleep or given up. Raw bytes go into
 * link_, which hands lines to the base class command queue; the queue's replies reach the response
 * handlers here. Each handler stores its part in meterData and either lets the next command run or
 * calls giveUp. giveUp sets leaving_, which stops later reads, writes and timers. Clock timer and
 * sleep counters are shared between threads of control under lock_. The callback, launch path and
 * readMeter are shared by all drivers of the family.
 */
#include "LegacyZentryDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "LegacySerialDriver.h"
#include "MeterFamilyDrivers.h"
#include "ResponseLines.h"
#include "malProtocol.h"
#include "malprefs.h"

MeterAttachCallback LegacyZentryDriver::theCallback;
char LegacyZentryDriver::launchPathname[kLaunchPathSize];
bool LegacyZentryDriver::readMeter = true;

// Serial-number model prefixes of the family. The second letter C marks models whose glucose
// unit is read from the meter; a third letter M marks mmol/L models.
const meterSerial LegacyZentryDriver::zentryMeterTypes[] = {
    {"ZGA", 3}, {"ZGB", 3}, {"ZGM", 3}, {"ZHA", 3}, {"ZHM", 3},
    {"ZCA", 3}, {"ZCB", 3}, {"ZCM", 3}, {"ZTA", 3}, {"", 0},
};
static_assert(std::size(LegacyZentryDriver::zentryMeterTypes) == 10, "nine model rows and the end row");

namespace {

constexpr const char* kPrefsName = "zentry";
constexpr int kRetries = 3;
constexpr int kIdFieldWidth = 14;
constexpr int kEventFieldWidth = 16;
constexpr uint8_t kUnitsGood = 0x55;
constexpr uint32_t kLinkTickMs = 1000;

MALTransportManager* gTrans = nullptr;
MeterFamilyDrivers<LegacyZentryDriver> gDrivers;

ZentryServerLink defaultLink() {
  ZentryServerLink link;
  static_cast<MeterServerLink&>(link) = MeterServerLink::server();
  link.deviceNotResponding = LegacySerialDriver::DeviceNotResponding;
  link.deviceRefused = LegacySerialDriver::DeviceRefused;
  return link;
}

// Built with the server's own functions on first use; setServerLink replaces it for all drivers at
// once.
ZentryServerLink& serverLink() {
  static ZentryServerLink link = defaultLink();
  return link;
}

// Timers carry the meter ID instead of a driver pointer, so a tick that arrives after the driver
// was removed finds nullptr and not a deleted object.
LegacyZentryDriver* byMeterID(void* user) {
  return gDrivers.findMeter(MeterDriver::timerMeterID(user));
}

void stripTrailingBlanks(char* text) {
  size_t length = strlen(text);
  while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
}

// A field list for parseZentryParams.
template <int N, int Width>
struct Fields {
  // Zero-filled, so a field the line did not contain reads as an empty string. getMeterResponse
  // relies on this when it searches the third field before checking the count.
  char text[N][Width] = {};
  // These point into text of the same object, so a copied Fields would still point into the one it
  // was copied from.
  char* pointers[N];
  Fields() {
    for (int i = 0; i < N; ++i) pointers[i] = text[i];
  }
  int parse(char* line) { return MeterDriver::parseZentryParams(N, line, pointers, Width); }
};

// "YYYYMMDD" and "h:m" of the meter; false when they do not read as a date and time.
bool parseDateTime(const char* date, const char* time, int* year, int* month, int* day, int* hour, int* minute) {
  // Eight digits exactly, so the fixed widths below cannot pick up a sign or a blank: "20210704"
  // gives 2021, 7 and 4. The time may be short, "9:5" gives 9 and 5.
  if (strlen(date) != 8 || !std::all_of(date, date + 8, [](char c) { return c >= '0' && c <= '9'; })) return false;
  if (sscanf(date, "%4d%2d%2d", year, month, day) != 3) return false;
  if (sscanf(time, "%d:%d", hour, minute) != 2) return false;
  // The upper limit keeps year - 2000 within one byte, the same range WriteRecords accepts.
  return *year >= 2000 && *year <= 2000 + 255 && *month >= 1 && *month <= 12 && *day >= 1 && *day <= 31 &&
         *hour >= 0 && *hour <= 23 && *minute >= 0 && *minute <= 59;
}

}  // namespace

// ---- Family start ----

void LegacyZentry_start(MeterAttachCallback callback) {
  // A true return means the family is disabled, not that reading the prefs succeeded.
  if (MeterDriver::readFamilyPrefs(kPrefsName, LegacyZentryDriver::launchPathname, &LegacyZentryDriver::readMeter)) {
    // The meters are still driven when the probe hands them over, but never announced.
    eprintf(1, "Zentry meters are disabled by their prefs\n");
    LegacyZentryDriver::theCallback = nullptr;
    return;
  }
  LegacyZentryDriver::theCallback = std::move(callback);
}

void LegacyZentry_registerWithProbe() {
  // Starts from the hooks already registered and changes three of them, so that the entries of
  // other families survive.
  LegacyFamilyHooks hooks = LegacySerialDriver::families();
  hooks.zentryEvent = &LegacyZentryDriver::TransportEventHandler;
  hooks.setZentryTransport = &LegacyZentryDriver::SetTransportManager;
  hooks.zentryStart = &LegacyZentry_start;
  LegacySerialDriver::SetFamilies(std::move(hooks));
}

void LegacyZentryDriver::SetTransportManager(MALTransportManager* transport) { gTrans = transport; }
MALTransportManager* LegacyZentryDriver::transportManager() { return gTrans; }
void LegacyZentryDriver::setServerLink(ZentryServerLink link) {
  // A link without deviceNotResponding restores the default link.
  serverLink() = link.deviceNotResponding ? std::move(link) : defaultLink();
}

LegacyZentryDriver* LegacyZentryDriver::find(MALTransportManager* transport, uint32_t transportID) {
  return gDrivers.find(transport, transportID);
}

int LegacyZentryDriver::TransportEventHandler(MALTransportManager* transport, uint32_t transportID,
                                              uint32_t eventCode, uint32_t value1, uint32_t value2) {
  if (transport == nullptr) transport = gTrans;
  LegacyZentryDriver* driver = find(transport, transportID);
  // A second attach for a transport and ID that already have a driver creates nothing.
  if (eventCode == kTMAttach && driver == nullptr) {
    driver = new LegacyZentryDriver(transportID, transport, theCallback);
    if (theCallback) theCallback(driver, true, readMeter ? launchPathname : nullptr);
  } else if (eventCode == kTMDetach && driver != nullptr) {
    eprintf(0, "LegacyZentryDriver: detach\n");
    // Has to come before the callback and the delete, so that a pending read or write is reported
    // as failed while the driver still exists.
    driver->abandonPending();
    if (theCallback) theCallback(driver, false, nullptr);
    delete driver;
  }
  return MeterDriver::TransportEventHandler(transport, transportID, eventCode, value1, value2);
}

// ---- Driver object ----

LegacyZentryDriver::LegacyZentryDriver(uint32_t transportID, MALTransportManager* transport,
                                       MeterAttachCallback attachCallback)
    : MeterDriver(transportID, transport, std::move(attachCallback)),
      link_(ZentryLink::Callbacks{
          [this](const std::string& bytes) {
            // The this-> is needed: the constructor's parameters have the same names as the
            // members, and the lambda runs long after they are gone.
            if (sendFailed || this->transport == nullptr) return;
            this->transport->write(this->transportID, reinterpret_cast<const uint8_t*>(bytes.data()),
                                   static_cast<int>(bytes.size()));
          },
          [this](const std::string& line, bool final) { linkDeliver(line, final); },
          [this]() { linkAbandoned(); },
          [](const std::string& line) { eprintf(0, "%s\n", line.c_str()); },
      }) {
  eprintf(0, "LegacyZentryDriver::LegacyZentryDriver()\n");
  meterData = allocMeterCollection(1, kStandardResults, 0, 0, 0, 0);
  // Without a collection the driver still attaches, but ReadMeter refuses to start.
  if (meterData != nullptr) {
    meterData->meterTop->meterType = kMeterTypeLegacyZentry;
    meterData->meterTop->capabilities = kMeterCapabilitiesLegacy;
    getMalTime(&meterData->meterTop->readTime);
  }
  // A tick that comes before the driver is added below finds no driver and does nothing.
  linkTimer_ = MalCreateTimer(kLinkTickMs, true, &LegacyZentryDriver::ZentryTimer, timerContext(meterID));
  gDrivers.add(this);
}

LegacyZentryDriver::~LegacyZentryDriver() {
  eprintf(0, "LegacyZentryDriver::~LegacyZentryDriver()\n");
  // Removed first, so that a timer firing while the rest is torn down no longer finds this driver.
  gDrivers.remove(this);
  MalCancelTimer(linkTimer_);
  linkTimer_ = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (clockTimer_ != nullptr) MalCancelTimer(clockTimer_);
    clockTimer_ = nullptr;
  }
  freeMeterCollection(meterData);
  meterData = nullptr;
}

void LegacyZentryDriver::newLaunchClient() { serverLink().sendLaunchPath(serverRef, readMeter, launchPathname); }

void LegacyZentryDriver::abandonPending() {
  // The flag is cleared before the completion is reported, so a late answer to the clock command
  // cannot complete the same write twice.
  if (writeActive_) {
    writeActive_ = false;
    eprintf(1, "LegacyZentryDriver: write ended, meter gone\n");
    if (writePending) WriteRecordsComplete(false);
  }
  if (readActive_) eprintf(1, "LegacyZentryDriver: read ended, meter gone\n");
  finishRead(false);
}

void LegacyZentryDriver::dropQueuedCommands() {
  // Commands still waiting would only time out one after the other.
  MalLock(queueLock);
  // The commands are only moved to the finished list and their handlers are not called here. A
  // read or write waiting on them is ended by abandonPending, which giveUp calls next.
  for (MeterCommand* command : commandQueue) finishedCommands.push_back(command);
  commandQueue.clear();
  MalUnLock(queueLock);
}

void LegacyZentryDriver::giveUp(const char* why, bool refused) {
  if (leaving_) return;
  eprintf(1, "LegacyZentryDriver: giving the meter up: %s\n", why);
  // Set before anything else, so that what the following steps trigger can neither enter giveUp
  // again nor start new work. The server is told last, when read and write have been completed.
  leaving_ = true;
  link_.stop();
  dropQueuedCommands();
  abandonPending();
  const ZentryServerLink& link = serverLink();
  // A refusal falls back to deviceNotResponding when the link has no function for it.
  if (refused && link.deviceRefused) {
    link.deviceRefused(this);
  } else if (link.deviceNotResponding) {
    link.deviceNotResponding(this);
  }
}

// ---- Link ----

void LegacyZentryDriver::ZentryTimer(MALTimer*, void* meterID) {
  LegacyZentryDriver* driver = byMeterID(meterID);
  if (driver == nullptr || driver->leaving_) return;
  // tick() returns true once the link itself has run out of time.
  if (driver->link_.tick()) driver->giveUp("timeout with no valid data");
}

void LegacyZentryDriver::linkDeliver(const std::string& line, bool final) {
  // Set before the base class gets the line, because OnVerifyRsp reads it to decide whether the
  // reply is complete.
  lastFinal_ = final;
  MeterDriver::BytesRecieved(reinterpret_cast<const uint8_t*>(line.data()), static_cast<int>(line.size()), false);
}

void LegacyZentryDriver::linkAbandoned() {
  // The attempt of the command on the link failed: the queue retries it or fails it.
  if (!leaving_) MeterDriver::BytesRecieved(nullptr, 0, true);
}

// Raw transport bytes go to the link and not to the base class, which gets just the lines that
// come back through linkDeliver.
void LegacyZentryDriver::BytesRecieved(const uint8_t* data, int length, bool noData) {
  if (noData) {
    // Until the meter acknowledged a command, the link itself decides when to give up.
    if (link_.commandSent()) MeterDriver::BytesRecieved(nullptr, 0, true);
    return;
  }
  if (data == nullptr || length <= 0) return;
  eprintf(0, "LegacyZentryDriver::BytesRecieved state %d len %d [%s]\n", link_.state(), length,
          ZentryLink::describe(data, static_cast<size_t>(length)).c_str());
  if (leaving_) return;
  link_.receive(data, static_cast<size_t>(length));
}

void LegacyZentryDriver::BytesReceivedUnsolic(const uint8_t* data, int length, bool noData) {
  // Unrequested frames are logged, at most 128 bytes of them, and do not reach the link.
  if (noData || data == nullptr || length <= 0) return;
  eprintf(0, "LegacyZentryDriver: unrequested frame [%s]\n",
          ZentryLink::describe(data, static_cast<size_t>(std::min(length, 128))).c_str());
}

void LegacyZentryDriver::SendAscii(MeterCommand* command, int) {
  if (leaving_ || sendFailed) return;
  const std::string& text = command->text;
  // OnVerifyRsp chooses its completion rule by this text. lastFinal_ is reset with it, so that the
  // last frame of the previous reply does not complete this one.
  sentCommand_ = text;
  lastFinal_ = false;
  if (text.find("\r\n") != std::string::npos || !link_.queueMsg(text)) {
    // The command then ends by its time-out.
    eprintf(1, "LegacyZentryDriver::SendAscii illegal command format\n");
  }
}

int LegacyZentryDriver::OnVerifyRsp(char* reply, int length) {
  std::string text(reply, static_cast<size_t>(std::max(length, 0)));
  if (text.find("\r\n") == std::string::npos) return kVerifyWaitMore;
  if (sentCommand_ == "GET_EVENTS") {
    // The event list is complete with its end mark, whether the meter ends each event frame
    // with ETB or ETX.
    size_t end = text.find("END_OF_DATA\r\n");
    // The mark must stand right after a one-character frame number: at offset 1 in the first
    // frame, as in "3END_OF_DATA", or with a line end two characters before it. The same words
    // further inside an event line do not end the list.
    return end != std::string::npos && (end == 1 || (end >= 3 && text[end - 2] == '\n')) ? kVerifyGood
                                                                                          : kVerifyWaitMore;
  }
  if (!lastFinal_) return kVerifyWaitMore;
  // While the identity is awaited the reply must start with frame number 1 and the meter name;
  // rfind from position 0 is a starts-with test.
  if (idPending_ && text.rfind("1ZENTRY\t", 0) != 0) return kVerifyRetry;
  return kVerifyGood;
}

// ---- Read ----

void LegacyZentryDriver::queueRead(const char* text, void (LegacyZentryDriver::*handler)(char*, bool),
                                   uint32_t timeoutMs, int retries) {
  SendCommand(text, [handler](MeterDriver* driver, char* reply, bool ok, void*) {
    (static_cast<LegacyZentryDriver*>(driver)->*handler)(reply, ok);
  }, nullptr, timeoutMs, retries);
}

// Queues the three commands in the order their handlers need: the event list uses the serial
// number that the identity stored. The read ends later, in finishReadGood or through giveUp, which
// drops whatever is still queued.
bool LegacyZentryDriver::ReadMeter() {
  if (leaving_ || meterData == nullptr) return false;
  eprintf(0, "LegacyZentryDriver::ReadMeter\n");
  commandFailed = false;
  idPending_ = true;
  readActive_ = true;
  queueRead("ID", &LegacyZentryDriver::idResponse);
  queueRead("GET_METER", &LegacyZentryDriver::getMeterResponse);
  queueRead("GET_EVENTS", &LegacyZentryDriver::getEventsResponse);
  return true;
}

// Nothing is read in part: the read ends at once.
bool LegacyZentryDriver::ReadPartialMeter(uint16_t) {
  if (leaving_) return false;
  ReadMeterComplete(true);
  return true;
}

void LegacyZentryDriver::finishRead(bool ok) {
  // Lets only the first end of a read through, as success, giveUp and detach can each get here.
  if (!readActive_) return;
  readActive_ = false;
  if (readPending) ReadMeterComplete(ok);
}

void LegacyZentryDriver::finishReadGood() {
  // From here on getMeterResponse treats its answers as clock polls and no longer as part of the
  // first read.
  readCompleted_ = true;
  link_.clearBytesReceived();
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    sleepCountdown_ = kZentrySleepPolls;
  }
  startClockTimer();
  finishRead(true);
}

void LegacyZentryDriver::idResponse(char* reply, bool ok) {
  if (!ok) {
    giveUp("no identity");
    return;
  }
  // Cleared first, so that replies to later commands are not held to the identity's prefix.
  idPending_ = false;
  Fields<2, kIdFieldWidth> fields;
  if (fields.parse(reply) < 2) return;
  eprintf(0, "Meter Name: [%s]\n", fields.text[0]);
  MeterTop* top = meterData->meterTop;
  // The padding has to go, because getMeterResponse searches the clock answer for exactly this
  // serial number.
  stripTrailingBlanks(fields.text[1]);
  strncpy_t(top->serialNumber, fields.text[1], sizeof top->serialNumber);
  eprintf(0, "Serial Number: [%s]\n", top->serialNumber);
  uint16_t family = logMeterFamily(zentryMeterTypes, top->serialNumber);
  if (family == 0) {
    giveUp("model not supported", true);
    return;
  }
  top->legacyFamily = static_cast<uint8_t>(family);
}

// Serves the first read and every later clock poll. In the first read any failure gives the meter
// up; afterwards the timer is restarted where the meter still shows life.
void LegacyZentryDriver::getMeterResponse(char* reply, bool ok) {
  if (!ok) {
    // After the first read a time-out is tolerated if bytes arrived since the last clear. The
    // count is then cleared, so a second time-out without new traffic gives the meter up.
    if (!readCompleted_ || link_.bytesReceived() == 0) {
      giveUp("no clock answer");
      return;
    }
    eprintf(0, "  Timeout cmmd but still xport activity\n");
    link_.clearBytesReceived();
    startClockTimer();
    return;
  }
  Fields<3, kIdFieldWidth> fields;
  int count = fields.parse(reply);
  if (count == 3) eprintf(0, "  [%s] [%s] [%s]\n", fields.text[0], fields.text[1], fields.text[2]);
  MeterTop* top = meterData->meterTop;
  // In the first read the identity has only just been stored, so this matters for polls: a
  // different meter may be connected by then. A missing third field is empty and counts as a
  // mismatch.
  if (readCompleted_ && strstr(fields.text[2], top->serialNumber) == nullptr) {
    eprintf(1, "Serial Number: New [%s]  Old [%s]\n", fields.text[2], top->serialNumber);
    giveUp("another meter");
    return;
  }
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  // The + 1 skips the frame number: "220210704" is frame 2 and the date 20210704. An empty field
  // is zero-filled, so the pointer still lands on an empty string.
  if (count < 2 || !parseDateTime(fields.text[0] + 1, fields.text[1], &year, &month, &day, &hour, &minute)) {
    // A clock that does not read is never stored.
    eprintf(1, "LegacyZentryDriver: bad clock answer\n");
    if (!readCompleted_) {
      giveUp("bad clock answer");
    } else {
      startClockTimer();
    }
    return;
  }
  // Any change of the clock counts, not only of the minute: a clock set to another hour or day
  // must reach the clients too.
  bool changed = top->year != year - 2000 || top->month != month || top->day != day || top->hour != hour ||
                 top->minute != minute;
  top->clockType = 0;
  top->year = static_cast<uint16_t>(year - 2000);
  top->month = static_cast<uint8_t>(month);
  top->day = static_cast<uint8_t>(day);
  top->dateFormat = 1;
  top->hour = static_cast<uint8_t>(hour);
  top->minute = static_cast<uint8_t>(minute);
  // The first read goes on with the event list; its clock is not sent as an update, and
  // finishReadGood starts the timer.
  if (!readCompleted_) return;
  if (!changed) {
    eprintf(0, "%s: Heartbeat update\n", MalTimestamp());
  } else {
    eprintf(0, "%s: Time Changed\n", MalTimestamp());
    const ZentryServerLink& link = serverLink();
    if (link.sendMeterRecord) {
      // A copy carries the clock-update mark, so that the collection never does.
      MeterTop update = *top;
      update.changeMask = kTopChangeDateTime;
      link.sendMeterRecord(serverRef, &update.head);
    }
  }
  // The next poll's time-out is then judged only by traffic that came after this answer.
  link_.clearBytesReceived();
  startClockTimer();
}

// False means a line with fewer than six fields, which ends the list. An event of another type
// returns true and takes no slot.
bool LegacyZentryDriver::storeEvent(const char* line) {
  // The parser takes a writable line, so it works on a copy and the caller's text stays intact for
  // its log entry.
  std::string copy(line);
  Fields<6, kEventFieldWidth> fields;
  if (fields.parse(copy.data()) < 6) return false;
  eprintf(0, "  event [%s] [%s] [%s] [%s] [%s] [%s]\n", fields.text[0], fields.text[1], fields.text[2],
          fields.text[3], fields.text[4], fields.text[5]);
  int type = atoi(fields.text[0]);
  if (type != 1 && type != 3 && type != 4 && type != 5) return true;  // not a test result
  MeterTop* top = meterData->meterTop;
  MeterResult& result = meterData->results[top->resultCount];
  // Clears the slot first, since a repeated read fills the array from 0 again over older results.
  result = MeterResult{};
  result.head = {kMeterResultSize, kMeterResultRecord, 1};
  result.recordNumber = static_cast<uint16_t>(top->resultCount + 1);
  result.kind = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  bool dated = parseDateTime(fields.text[2], fields.text[3], &year, &month, &day, &hour, &minute);
  if (dated) {
    result.year = static_cast<uint16_t>(year - 2000);
    result.month = static_cast<uint8_t>(month);
    result.day = static_cast<uint8_t>(day);
    result.hour = static_cast<uint8_t>(hour);
    result.minute = static_cast<uint8_t>(minute);
  }
  // A date that does not read is marked invalid rather than stored as a wrong day.
  result.dateTimeValid = dated ? static_cast<uint8_t>(atoi(fields.text[1])) : 0;
  // Type 1 is a plain glucose test, 3 is one with control solution, 4 is ketone, and 5 is ketone
  // with control solution.
  bool ketone = type == 4 || type == 5;
  result.data.test.ketoneFlag = ketone ? 1 : 0;
  result.data.test.controlSolution = (type == 3 || type == 5) ? 1 : 0;
  // Clamped so that the 16-bit store cannot wrap: 70000 becomes 65535 and -5 becomes 0.
  int value = std::clamp(atoi(fields.text[4]), 0, 0xFFFF);
  int flag = atoi(fields.text[5]);
  // The flag overrides the number in the line: flag 2 with type 4 stores 145 whatever the value
  // field said.
  if (flag == 2) value = ketone ? 145 : 501;
  if (flag == 1) value = 19;
  result.data.test.value = static_cast<uint16_t>(value);
  top->resultCount++;
  return true;
}

void LegacyZentryDriver::getEventsResponse(char* reply, bool ok) {
  MeterSecond* second = meterData->meterSecond;
  second->firstStartDone = 1;
  if (!ok) {
    giveUp("no event list");
    return;
  }
  MeterTop* top = meterData->meterTop;
  // storeEvent uses this count as its write index, so a new list starts at the first slot.
  top->resultCount = 0;
  ResponseLines lines(reply);
  for (int i = 0; i < lines.lineCount(); ++i) {
    const char* line = lines.getLine(i);
    if (line[0] == '\0') continue;
    const char* text = line + 1;  // after the frame number
    if (strncmp(text, "END_OF_DATA", 11) == 0) break;
    // Tested before each event because storeEvent does not check for room. The results stored so
    // far are kept and the read still ends as good.
    if (top->resultCount >= static_cast<uint32_t>(meterData->maxResults)) {
      eprintf(1, "Result Table Overflow\n");
      break;
    }
    if (!storeEvent(text)) {
      // The results before it are kept and the read ends normally.
      // The event's text is the patient's result: only in the debug detail.
      eprintf(1, "Invalid Event\n");
      eprintf(0, "Invalid Event [%s]\n", text);
      break;
    }
  }
  eprintf(0, "LegacyZentryDriver: %u results\n", top->resultCount);
  second->languageCount = 1;
  second->languageIds[0] = 0;
  second->languageStatus[0] = 1;
  second->language = 0;
  second->firstStartDone = 1;
  // These models do not show their unit in the serial number, so the read continues with one more
  // command and ends in getUnitsResponse. A ZCM meter takes this way too, and its M is not looked
  // at.
  if (top->serialNumber[0] != '\0' && top->serialNumber[1] == 'C') {
    queueRead("!160C80", &LegacyZentryDriver::getUnitsResponse);
    return;
  }
  setUnits(top->serialNumber[0] != '\0' && top->serialNumber[1] != '\0' && top->serialNumber[2] == 'M');
  finishReadGood();
}

// 0 stands for mmol/L and 1 for mg/dL.
void LegacyZentryDriver::setUnits(bool mmol) { meterData->meterSecond->glucoseUnits = mmol ? 0 : 1; }

void LegacyZentryDriver::getUnitsResponse(char* reply, bool ok) {
  unsigned code = 0, value = 0;
  // After the frame number come two hex pairs: "25501" gives code 0x55 and value 0x01.
  if (!ok || reply[0] == '\0' || sscanf(reply + 1, "%2x%2x", &code, &value) != 2) {
    giveUp("no unit answer");
    return;
  }
  eprintf(0, "Error Rsp: 0x%02x  Value: 0x%02x\n", code, value);
  if (code != kUnitsGood) {
    eprintf(1, "Bad EEPROM_PEEK response\n");
    giveUp("bad unit answer");
    return;
  }
  // Only the lowest bit decides, so 0x01 and 0x03 both mean mmol/L.
  bool mmol = (value & 1) != 0;
  eprintf(0, mmol ? "  --- mmo/L\n" : "  --- Mg/dL\n");
  setUnits(mmol);
  finishReadGood();
}

// ---- Clock poll and sleep ----

void LegacyZentryDriver::startClockTimer() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // At most one clock timer exists: a call while one is set does nothing, and after giveUp none is
  // started.
  if (leaving_ || clockTimer_ != nullptr) return;
  clockTimer_ = MalCreateTimer(kZentryClockPollMs, false, &LegacyZentryDriver::ClockUpdateTimer, timerContext(meterID));
}

void LegacyZentryDriver::ClockUpdateTimer(MALTimer*, void* meterID) {
  LegacyZentryDriver* driver = byMeterID(meterID);
  if (driver == nullptr) {
    eprintf(0, "LegacyZentryDriver::ClockUpdateTimer Device (%d) Removed\n",
            static_cast<int>(MeterDriver::timerMeterID(meterID)));
    return;
  }
  driver->clockTick();
}

// Moves through three phases: polling while sleepCountdown_ runs down, waiting for the user while
// userWaitCountdown_ does, then a last tick with sleepPending_ set. The lock must be recursive, as
// startClockTimer takes it again from here.
void LegacyZentryDriver::clockTick() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  eprintf(0, "LegacyZentryDriver::ClockUpdateTimer sleep in %d s\n", sleepCountdown_ * 5);
  if (clockTimer_ != nullptr) MalCancelTimer(clockTimer_);
  // Has to be cleared before any branch below, or startClockTimer would see a timer and not set
  // the next one.
  clockTimer_ = nullptr;
  if (leaving_) return;
  // The stop message was queued on the tick before, so the meter is given up one period after it.
  if (sleepPending_) {
    eprintf(0, "  ... sleep pending\n");
    giveUp("asleep");
    return;
  }
  if (userWaitCountdown_ > 0) {
    // With 3 left, two ticks only wait, the third queues the stop message and the fourth gives the
    // meter up.
    if (--userWaitCountdown_ == 0) {
      eprintf(0, "  Sleep Timeout, issue STOP_COM\n");
      sleepPending_ = true;
      link_.queueMsg("!FF");
    } else {
      eprintf(0, "  waiting on UI %d\n", userWaitCountdown_ * 5);
    }
    startClockTimer();
    return;
  }
  if (sleepCountdown_ > 0 && --sleepCountdown_ == 0) {
    // The clients are told once and the waiting phase begins; this tick sends no poll.
    userWaitCountdown_ = kZentryUserWaitPolls;
    const ZentryServerLink& link = serverLink();
    if (link.sendMeterState) link.sendMeterState(serverRef, 1);
    startClockTimer();
    return;
  }
  // No timer is started here. getMeterResponse does that once the answer or its time-out is
  // handled, so two polls do not overlap.
  queueRead("GET_METER", &LegacyZentryDriver::getMeterResponse, kZentryPollTimeoutMs, 1);
}

void LegacyZentryDriver::handleUserRsp(uint16_t answer) {
  eprintf(0, "LegacyZentryDriver::handleUserRsp %d\n", answer);
  // Only answer 1 keeps the meter awake; with any other the countdown simply runs on.
  if (answer != 1) return;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // The three are reset together under the lock, which puts clockTick back into its polling phase.
  sleepPending_ = false;
  userWaitCountdown_ = 0;
  sleepCountdown_ = kZentrySleepPolls;
  eprintf(0, clockTimer_ != nullptr ? "  Timer still running\n" : "  Restarting timer\n");
  startClockTimer();
}

// ---- Clock set ----

bool LegacyZentryDriver::WriteRecords(MeterDataRecord* records, int count) {
  // Type and size are checked before the record is cast below, so the fields read afterwards lie
  // inside it.
  if (leaving_ || records == nullptr || count != 1 || records->type != kMeterTopRecord ||
      records->size < kMeterTopSize) {
    eprintf(1, "LegacyZentryDriver::WriteRecords only a clock can be written\n");
    return false;
  }
  const auto* top = reinterpret_cast<const MeterTop*>(records);
  // The mask must be exactly the clock mark; a record that also changes something else is refused
  // as a whole.
  if (top->changeMask != kTopChangeDateTime) {
    eprintf(1, "LegacyZentryDriver::WriteRecords only a clock can be written (mask %x)\n", top->changeMask);
    return false;
  }
  // The year is an offset from 2000 and must fit the two hex digits it gets in the command.
  if (top->minute > 59 || top->hour > 23 || top->month < 1 || top->month > 12 || top->day < 1 || top->day > 31 ||
      top->year > 0xFF) {
    eprintf(1, "LegacyZentryDriver::WriteRecords bad clock %u-%u-%u %u:%u\n", top->year, top->month, top->day,
            top->hour, top->minute);
    return false;
  }
  char text[32];
  // Order is minute, hour, month, day, year, each as two hex digits: 14:30 on 4 July 2021 becomes
  // "!1C1e0e070415".
  snprintf(text, sizeof text, "!1C%02x%02x%02x%02x%02x", top->minute, top->hour, top->month, top->day, top->year);
  writeActive_ = true;
  SendCommand(text, [](MeterDriver* driver, char* reply, bool ok, void*) {
    static_cast<LegacyZentryDriver*>(driver)->setTimeResponse(reply, ok);
  }, nullptr, kZentryCommandTimeoutMs, kRetries);
  return true;
}

void LegacyZentryDriver::setTimeResponse(char* reply, bool ok) {
  eprintf(0, "LegacyZentryDriver::SetTimeResponseHandler (%s) %s\n", ok ? "good" : "bad", printSafe(reply));
  // An answer that comes after abandonPending ended the write is logged and otherwise ignored.
  if (!writeActive_) return;
  writeActive_ = false;
  if (writePending) WriteRecordsComplete(ok);
}

// ---- Private data ----

int LegacyZentryDriver::sendPrivDataToMeter(MalClientId client, uint16_t subCode, uint8_t* data,
                                            uint16_t length) {
  if (subCode == kServerMeterStateUpdateRsp || subCode == kServerPrivSetAutoLaunch) {
    uint16_t value = 0;
    if (!privDataValue(data, length, &value)) {
      eprintf(1, "LegacyZentryDriver::sendPrivDataToMeter bad payload (cmmd %x len %d)\n", subCode, length);
      return -1;
    }
    if (subCode == kServerMeterStateUpdateRsp) {
      handleUserRsp(value);
      return 0;
    }
    eprintf(0, "LegacyZentryDriver kServerPrivSetAutoLaunch: %d\n", value);
    return updatePrefs(value);
  }
  if (subCode == kServerPrivTermSend) {
    const char* text = termSendText(data, length, 0);
    if (text == nullptr) return -1;
    // A control byte inside the text would break the meter's framing.
    if (text[0] == '\0' || std::any_of(text, text + strlen(text), [](char c) {
          // The cast makes bytes from 0x80 up count as large values, so they pass; as signed
          // characters they would be negative and be refused as control bytes.
          return static_cast<uint8_t>(c) < 0x20 || c == 0x7F;
        })) {
      eprintf(1, "LegacyZentryDriver: terminal text refused [%s]\n", printSafe(text));
      return -1;
    }
    // termResponse addresses its answer to this client.
    terminalClient_ = client;
    eprintf(0, "%u: LegacyZentryDriver::sendPrivDataToMeter Send [%s]\n", client, text);
    SendCommand(text, [](MeterDriver* driver, char* reply, bool ok, void*) {
      static_cast<LegacyZentryDriver*>(driver)->termResponse(reply, ok);
    }, nullptr, kZentryPollTimeoutMs, kRetries);
    return 0;
  }
  eprintf(0, "LegacyZentryDriver::sendPrivDataToMeter unknown cmmd %x  len %d\n", subCode, length);
  return 0;
}

void LegacyZentryDriver::termResponse(char* reply, bool ok) {
  eprintf(0, "LegacyZentryDriver::TermResponseHandler (%s) %s\n", ok ? "good" : "bad", printSafe(reply));
  // A failed command is forwarded as well; ok only changes the log line.
  serverLink().sendTermReply(terminalClient_, serverRef, reply);
}

int LegacyZentryDriver::updatePrefs(uint16_t autoLaunch) {
  // readMeter is static, so the change applies to every driver of the family and to launch
  // messages sent from now on.
  readMeter = autoLaunch != 0;
  return writeFamilyPrefs(kPrefsName, launchPathname, readMeter);
}
