/*
 * Turns transport events, read requests and client writes into queued text commands for the meter,
 * and their replies into one collection per meter. An attach event creates a driver and hands it
 * to theCallback, and a detach event ends its work and deletes it. Reads, clock refreshes and
 * terminal commands queue through SendCommand, whose handlers run later and report the end. A
 * write is first built as a Batch while the client's records are copied into the collection, then
 * queued whole with one closing step. The drivers share the transport, the server link and the
 * launch prefs.
 */
#include "MalDosaltoDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "MeterFamilyDrivers.h"
#include "MALTransSerialHid.h"
#include "MeterHidTransport.h"
#include "MeterDriverServerLink.h"
#include "malProtocol.h"
#include "malprefs.h"

MeterAttachCallback DosaltoDriver::theCallback;
char DosaltoDriver::launchPathname[kLaunchPathSize];
bool DosaltoDriver::readMeter = true;

namespace {

MeterHidTransport gHid;
DosaltoServerLink gLink = MeterServerLink::server();
// Drivers enter and leave this list in their own constructor and destructor, so creating or
// deleting one is enough to keep the list right.
MeterFamilyDrivers<DosaltoDriver> gDrivers;

constexpr const char* kPrefsName = "dosalto";
constexpr uint32_t kThemeTimeoutMs = 15000;
constexpr uint32_t kStepTimeoutMs = 3000;
constexpr int kRetries = 3;
constexpr size_t kThemeValuesPerLine = 16;
constexpr int kReminderTextLines = 9;

// The result is cut at 255 characters, and a cut would take the closing CR LF with it, so commands
// that can grow long are joined as std::string instead. The values pass through C varargs: a
// std::string has to go in as c_str().
std::string format(const char* fmt, auto... values) {
  char text[256];
  snprintf(text, sizeof text, fmt, values...);
  return text;
}

// The cast is unchecked, so it holds only for drivers of this family. The reply handlers here are
// queued by DosaltoDriver methods, which is what makes it valid in them.
DosaltoDriver* asDosalto(MeterDriver* driver) { return static_cast<DosaltoDriver*>(driver); }

// A text of the collection made what the meter got for it (see meterText), so that the server's
// copy shows what a read of the meter gives.
void keepAsSent(char* field, size_t width, bool noCommas) {
  // The cleaned text has to be taken before the field is zeroed, because meterText reads that same
  // field. Zeroing the full width then supplies the final NUL, as at most width - 1 bytes are
  // copied back.
  std::string sent = DosaltoDriver::meterText(field, width, noCommas);
  memset(field, 0, width);
  memcpy(field, sent.data(), std::min(sent.size(), width - 1));
}

// A meter leaves: its write ends, the device table lets it go, then its read ends.
void detachDriver(DosaltoDriver* driver) {
  // The order matters: WriteRecordsComplete still needs the meter in the device table, while the
  // read may end only after the table has let it go. The delete comes last because the earlier
  // steps all use the driver.
  driver->abandonWrite();
  if (DosaltoDriver::theCallback) DosaltoDriver::theCallback(driver, false, nullptr);
  driver->abandonRead();
  delete driver;
}

}  // namespace

// ---- Family start ----

void Dosalto_start(MeterAttachCallback attachCallback) {
  // A nonzero result means disabled, and then neither the callback nor the transport is set up.
  // Otherwise the call has filled the launch path and the auto-launch flag, which the attach
  // handling needs.
  if (MeterDriver::readFamilyPrefs(kPrefsName, DosaltoDriver::launchPathname, &DosaltoDriver::readMeter)) {
    eprintf(1, "Dosalto meters are disabled by their prefs\n");
    return;
  }
  // Stored before the watch starts, because EventHandler hands each new driver to this callback.
  DosaltoDriver::theCallback = std::move(attachCallback);
  gHid.start(kDosaltoProductIds, kDosaltoUsagePage, &DosaltoDriver::EventHandler);
}

void DosaltoServerStart() {
  // The empty link selects the server's own, whatever link was set before. It is chosen before the
  // start, so that the first attached meter already reports to the right clients.
  DosaltoDriver::setServerLink({});
  Dosalto_start(malServerAttachCallback());
}

// Each detachDriver deletes its driver, whose destructor takes it off gDrivers, and so the loop
// ends. The transport and the callback must outlast the loop, since detaching reports through
// theCallback and drivers hold a pointer to the transport.
void Dosalto_stop() {
  while (!gDrivers.empty()) detachDriver(gDrivers.back());
  gHid.stop();
  DosaltoDriver::theCallback = nullptr;
}

void DosaltoDriver::setServerLink(DosaltoServerLink link) { gLink = MeterServerLink::orServer(std::move(link)); }
const DosaltoServerLink& DosaltoDriver::serverLink() { return gLink; }
MALTransSerialHid* DosaltoDriver::transportOfFamily() { return gHid.get(); }

// ---- Driver object ----

DosaltoDriver::DosaltoDriver(uint32_t transportID, MALTransportManager* transport, MeterAttachCallback attachCallback)
    : MeterDriver(transportID, transport, std::move(attachCallback)) {
  eprintf(0, "DosaltoDriver::DosaltoDriver()\n");
  // The allocation can fail and a constructor here has no way to return that, so meterData stays
  // null and EventHandler checks it before it announces the meter.
  meterData = allocMeterCollection(1, kStandardResults, kStandardEvents, kStandardReminders, kStandardTags,
                                   kStandardTagTables);
  if (meterData != nullptr) {
    meterData->meterTop->meterType = kMeterTypeDosalto;
    meterData->meterTop->capabilities = kMeterCapabilitiesDosalto;
    getMalTime(&meterData->meterTop->readTime);
  }
  gDrivers.add(this);
}

DosaltoDriver::~DosaltoDriver() {
  gDrivers.remove(this);
  // The repeating timer is cancelled before the collection is freed, so that no further refresh is
  // started for a meter that is being destroyed.
  if (clockTimer != nullptr) MalCancelTimer(clockTimer);
  clockTimer = nullptr;
  freeMeterCollection(meterData);
  meterData = nullptr;
}

void DosaltoDriver::sendClientValue(uint16_t command, uint16_t value) {
  // Without a client that started an update, or with a link that sends nothing, the value is
  // dropped silently. Event code can therefore call this without checking first.
  if (updateClient == kNoClient || !gLink.sendToClient) return;
  gLink.sendToClient(updateClient, command, serverRef, value, nullptr, 0);
}

int DosaltoDriver::EventHandler(uint32_t transportID, eventCode code, uint32_t value1, uint32_t value2) {
  // The lookup gives null for a meter that has no driver yet, which is the normal case on attach.
  // The other events test for it and then do nothing of their own.
  DosaltoDriver* driver = gDrivers.find(gHid.get(), transportID);
  switch (code) {
    case kTMAttach: {
      if (driver != nullptr) break;  // the same meter announced twice
      driver = new (std::nothrow) DosaltoDriver(transportID, gHid.get(), theCallback);
      // Either the object or its collection may be missing. Deleting covers both cases: delete on
      // null does nothing, and a half-built driver leaves gDrivers through its destructor.
      if (driver == nullptr || driver->meterData == nullptr) {
        eprintf(1, "Failed to allocate DosaltoDriver object\n");
        delete driver;
        break;
      }
      // The launch path goes along only when auto-launch is on; a null path tells the callback
      // that there is nothing to launch.
      if (theCallback) theCallback(driver, true, readMeter ? launchPathname : nullptr);
      break;
    }
    case kTMDetach:
      if (driver == nullptr) break;
      // An update the meter left in the middle ends for its client as failed.
      if (driver->firmwareUpdateActive) driver->sendClientValue(kClientCmmdFirmwareDone, 0xFFFF);
      if (driver->isoUpdateActive) driver->sendClientValue(kClientCmmdISODone, 0xFFFF);
      // The failure messages above have to come first, as the driver and its updateClient no
      // longer exist after this call.
      detachDriver(driver);
      break;
    case kTMFwProgress:
      if (driver != nullptr) driver->sendClientValue(kClientCmmdFirmwareProgress, static_cast<uint16_t>(value1));
      break;
    case kTMFwDone:
      if (driver != nullptr) {
        // The mark is cleared before the result goes out, so a new update can start and the clock
        // refresh works again. Here value2 is the result, while the progress events carry their
        // number in value1; both are cut to 16 bits.
        driver->firmwareUpdateActive = false;
        driver->sendClientValue(kClientCmmdFirmwareDone, static_cast<uint16_t>(value2));
      }
      break;
    case kTMIsoProgress:
      if (driver != nullptr) driver->sendClientValue(kClientCmmdISOProgress, static_cast<uint16_t>(value1));
      break;
    case kTMIsoDone:
      if (driver != nullptr) {
        driver->isoUpdateActive = false;
        driver->sendClientValue(kClientCmmdISODone, static_cast<uint16_t>(value2));
      }
      break;
    default:
      break;
  }
  // Every event also goes to the base class, handled above or not. After a detach the driver is
  // already deleted, so only the transport ID may be used here.
  return MeterDriver::TransportEventHandler(gHid.get(), transportID, code, value1, value2);
}

void DosaltoDriver::abandonWrite() {
  // A failed write asks for a new read, which a leaving meter refuses.
  leaving_ = true;
  if (writePending) {
    eprintf(1, "DosaltoDriver: write ended, meter gone\n");
    WriteRecordsComplete(false);
  }
}

void DosaltoDriver::abandonRead() {
  leaving_ = true;
  // Both flags are tested because a read can be partial, with only readPending set, or a full one
  // whose requester no longer waits.
  if (fullReadActive_ || readPending) {
    // Cleared before the completion, so that a reply still arriving finds no active read in
    // checkReadEnd and cannot complete it a second time.
    fullReadActive_ = false;
    eprintf(1, "DosaltoDriver: read ended, meter gone\n");
    if (readPending) ReadMeterComplete(false);
  }
}

void DosaltoDriver::newLaunchClient() { gLink.sendLaunchPath(serverRef, readMeter, launchPathname); }

// ---- Full and partial read ----

namespace {
struct Query {
  const char* text;
  uint32_t timeoutMs;
  int context;  // 1: the reply check also tests the reply's contents
};
// ReadMeter queues these from first to last. The text is also the key by which handleReply
// recognises a reply, so changing a query here means changing its handling too.
constexpr Query kFullRead[] = {
    {"$serlnum?\r\n", 1500, 0},   {"$swver?\r\n", 3000, 1},      {"$date?\r\n", 3000, 1},
    {"$time?\r\n", 3000, 1},      {"$ptname?\r\n", 3000, 0},     {"$ptid?\r\n", 3000, 0},
    {"$getrmndrst,0\r\n", 3000, 0}, {"$getrmndr,0\r\n", 3000, 0}, {"$rmdstrorder?\r\n", 3000, 0},
    {"$actthm?\r\n", 3000, 0},    {"$wktrend?\r\n", 3000, 0},    {"$gunits?\r\n", 3000, 0},
    {"$clktyp?\r\n", 3000, 0},    {"$alllang?\r\n", 3000, 0},    {"$lang?\r\n", 3000, 0},
    {"$inslock?\r\n", 3000, 0},   {"$actinscal?\r\n", 3000, 0},  {"$iobstatus?\r\n", 3000, 0},
    {"$foodunits?\r\n", 3000, 0}, {"$svgsdef?\r\n", 3000, 0},    {"$corsetup?\r\n", 3000, 0},
    {"$insdose?\r\n", 3000, 0},   {"$inslog?\r\n", 3000, 0},     {"$inscalsetup?\r\n", 3000, 0},
    {"$carbratio?\r\n", 3000, 0}, {"$svgsratio?\r\n", 3000, 0},  {"$mlcalget,3\r\n", 3000, 0},
    {"$cttype?\r\n", 3000, 0},    {"$bgdrop?\r\n", 3000, 0},     {"$bgtrgt?\r\n", 3000, 0},
    {"$bgtgrng?\r\n", 3000, 0},   {"$ntsound?\r\n", 3000, 0},    {"$btsound?\r\n", 3000, 0},
    {"$custthm?\r\n", 3000, 0},   {"$taglang?\r\n", 3000, 0},    {"$tagsenbl?\r\n", 3000, 0},
    {"$tagorder?\r\n", 3000, 0},  {"$result?\r\n", 3000, 0},
};
// Stops the build when a query is added or lost by accident; a deliberate change to the table has
// to change this number as well.
static_assert(std::size(kFullRead) == 38);
}  // namespace

// True means only that the queries are queued; the outcome comes later through ReadCompletion.
// False means nothing was queued, because there is no collection or the meter is leaving.
bool DosaltoDriver::ReadMeter() {
  if (meterData == nullptr || leaving_) return false;
  commandFailed = false;
  readFailed_ = false;
  // A read starts the stored records afresh, so that a meter read again (after a failed
  // write) does not list its results twice.
  meterData->meterTop->resultCount = 0;
  meterData->meterTop->eventCount = 0;
  meterData->meterTop->tagTableCount = 0;
  // The read is marked active and its counter zeroed before the first step is queued, since
  // checkReadEnd relies on both.
  fullReadActive_ = true;
  readCommandsLeft_ = 0;
  for (const Query& query : kFullRead) queueQuery(query.text, query.timeoutMs, query.context);
  return true;
}

void DosaltoDriver::queueQuery(const char* text, uint32_t timeoutMs, int context) {
  // The handler runs long after this call has returned, so it keeps its own copy of the query
  // instead of the caller's pointer.
  std::string query = text;
  auto handler = [query](MeterDriver* driver, char* reply, bool ok, void*) {
    asDosalto(driver)->handleReply(query, reply, ok);
  };
  // The small context number travels inside the pointer value itself. It must not be dereferenced,
  // and there is nothing to free.
  queueFullReadStep(query, handler, reinterpret_cast<void*>(static_cast<intptr_t>(context)), timeoutMs);
}

void DosaltoDriver::queueFullReadStep(const std::string& text, MeterResponseHandler handler, void* context,
                                      uint32_t timeoutMs) {
  // Counted before sending, so that the step is already included whenever its reply arrives.
  ++readCommandsLeft_;
  auto counted = [handler = std::move(handler)](MeterDriver* driver, char* reply, bool ok, void* ctx) {
    DosaltoDriver* self = asDosalto(driver);
    // The handler runs before the count goes down, because it may queue further steps. With one
    // step left and a handler that adds two, the count goes 1, 3, 2 and the read goes on; counting
    // down first would reach 0 on the way.
    handler(driver, reply, ok, ctx);
    --self->readCommandsLeft_;
    // One failed step marks the whole read as failed, but the remaining steps still run, so the
    // collection gets whatever the meter does answer.
    if (!ok) self->readFailed_ = true;
    self->checkReadEnd();
  };
  SendCommand(text.c_str(), counted, context, timeoutMs, kRetries);
}

// The read ends with the last of its commands, whatever that command's result: a failed last
// tag-table fetch or first-start query still ends it.
void DosaltoDriver::checkReadEnd() {
  if (fullReadActive_ && readCommandsLeft_ <= 0) ReadCompletion(!readFailed_);
}

void DosaltoDriver::ReadCompletion(bool ok) {
  eprintf(0, "DosaltoDriver::ReadCompletion: %s\n", MalTimestamp());
  // A query that failed is a fault the administrator sees.
  eprintf(ok ? 0 : 1, "  read qfx %s\n", ok ? "Good" : "Fail");
  fullReadActive_ = false;
  // Made at the end of the first read, even a failed one, and kept for later reads. The timer gets
  // the meter's ID rather than the driver's address, so a late tick cannot reach a deleted object.
  if (clockTimer == nullptr) {
    clockTimer = MalCreateTimer(kClockRefreshMs, true, &DosaltoDriver::ClockUpdateTimer,
                                timerContext(meterID));
  }
  // Completion is reported only while someone waits for it.
  if (readPending) ReadMeterComplete(ok);
}

bool DosaltoDriver::ReadPartialMeter(uint16_t mask) {
  eprintf(0, "DosaltoDriver::ReadPartialMeter: %x\n", mask);
  if (leaving_) return false;
  partialFailed_ = false;
  // Builds a handler that owns a copy of its query, stores the reply and remembers a failure. The
  // closing step needs that memory, because its own ok says nothing about the steps before it.
  auto part = [](const char* query) {
    return [q = std::string(query)](MeterDriver* driver, char* reply, bool ok, void*) {
      asDosalto(driver)->handleReply(q, reply, ok);
      if (!ok) asDosalto(driver)->partialFailed_ = true;
    };
  };
  // Date and time are the only part that can be read alone. With any other mask just the closing
  // step is queued, and the read still completes.
  if (mask & kTopChangeDateTime) {
    SendCommand("$date?\r\n", part("$date?\r\n"), nullptr, kStepTimeoutMs, kRetries);
    SendCommand("$time?\r\n", part("$time?\r\n"), nullptr, kStepTimeoutMs, kRetries);
  }
  // A step without command text, queued behind the queries so that it runs after their replies
  // have been stored.
  SendCommand(nullptr, [](MeterDriver* driver, char*, bool ok, void*) {
    DosaltoDriver* self = asDosalto(driver);
    ok = ok && !self->partialFailed_;
    eprintf(0, "readPartialCompletion Rsp: (%s)\n", ok ? "good" : "bad");
    if (self->readPending) self->ReadMeterComplete(ok);
  }, nullptr, kStepTimeoutMs, kRetries);
  return true;
}

// ---- Clock refresh ----

void DosaltoDriver::ClockUpdateTimer(MALTimer*, void* meterID) {
  // The meter may have left between two ticks, so the driver is looked up anew from its ID each
  // time.
  MeterDriver* driver = FindMeter(timerMeterID(meterID));
  if (driver == nullptr) {
    eprintf(0, "ClockUpdateTimer -- meter gone\n");
    return;
  }
  asDosalto(driver)->refreshClock();
}

void DosaltoDriver::refreshClock() {
  // No clock queries are sent to a meter that is taking an update; the next tick tries again.
  if (firmwareUpdateActive || isoUpdateActive) return;
  for (const char* query : {"$date?\r\n", "$time?\r\n"}) {
    // Sent with plain SendCommand, not as a step of the full read, so a clock query neither delays
    // the end of a running read nor makes it fail.
    SendCommand(query, [q = std::string(query)](MeterDriver* driver, char* reply, bool ok, void*) {
      asDosalto(driver)->handleReply(q, reply, ok);
    }, nullptr, kStepTimeoutMs, kRetries);
  }
  SendCommand(nullptr, [](MeterDriver* driver, char*, bool ok, void*) {
    eprintf(0, "clockUpdateCompletion Rsp: (%s)  Time: %s\n", ok ? "good" : "bad", MalTimestamp());
    if (driver->meterData == nullptr || !gLink.sendMeterRecord) return;
    // A copy carries the clock-update mark, so that a write in progress never sees it.
    MeterTop top = *driver->meterData->meterTop;
    // The mark tells the clients that only the clock in this record is news. The record is sent
    // even if a query failed, and then it shows the last clock values stored.
    top.changeMask = kTopChangeDateTime;
    gLink.sendMeterRecord(driver->serverRef, &top.head);
  }, nullptr, kStepTimeoutMs, kRetries);
}

// ---- Private data and updates ----

int DosaltoDriver::sendPrivDataToMeter(MalClientId client, uint16_t subCode, uint8_t* data, uint16_t length) {
  if (subCode == kServerPrivSetAutoLaunch) {
    uint16_t flag = 0;
    // A payload that holds no value is refused before the prefs are touched.
    if (!privDataValue(data, length, &flag)) {
      eprintf(1, "DosaltoDriver kServerPrivSetAutoLaunch bad payload (len %d)\n", length);
      return -1;
    }
    eprintf(0, "DosaltoDriver kServerPrivSetAutoLaunch: %d\n", flag);
    return updatePrefs(flag);
  }
  if (subCode == kServerPrivTermSend) {
    const char* text = termSendText(data, length, 0);
    // No text to send is not an error: the call returns 0 and terminalClient stays as it was.
    if (text == nullptr) return 0;
    terminalClient = client;
    eprintf(0, "%u: DosaltoDriver::sendPrivDataToMeter Send [%s]\n", client, printSafe(text));
    SendCommand(text, [](MeterDriver* driver, char* reply, bool ok, void*) {
      DosaltoDriver* self = asDosalto(driver);
      eprintf(0, "DosaltoDriver::TermResponseHandler (%s) %s\n", ok ? "good" : "bad", self->printSafe(reply));
      gLink.sendTermReply(self->terminalClient, self->serverRef, reply);
    }, nullptr, kStepTimeoutMs, kRetries);
    return 0;
  }
  eprintf(0, "DosaltoDriver::sendPrivDataToMeter unknown cmmd %x  len %d\n", subCode, length);
  return 0;
}

int DosaltoDriver::updatePrefs(uint16_t autoLaunch) {
  // The flag belongs to the family, so one client's choice applies to every meter of it, and at
  // once, before the prefs are written. The return value is that of the write.
  readMeter = autoLaunch != 0;
  return writeFamilyPrefs(kPrefsName, launchPathname, readMeter);
}

int DosaltoDriver::startFirmwareUpdate(MalClientId client, uint8_t* image, int length) {
  if (firmwareUpdateActive) return -1;
  firmwareUpdateActive = true;
  MalClientId runningClient = updateClient;
  // The client is set before the transport is called, so that progress events raised during the
  // call already find their receiver.
  updateClient = client;
  int result = transport->startFirmwareUpdate(transportID, image, length);
  // An update the transport refused never runs: it must not block later ones or the clock,
  // nor take the events of an update that runs over to its own client.
  if (result != 0) {
    firmwareUpdateActive = false;
    updateClient = runningClient;
  }
  return result;
}

// Follows the same steps as startFirmwareUpdate with its own active mark, so a second image update
// is refused while one runs. Any nonzero transport result counts as a refusal and puts the earlier
// client back.
int DosaltoDriver::startIsoUpdate(MalClientId client, uint8_t* image, int length) {
  if (isoUpdateActive) return -1;
  isoUpdateActive = true;
  MalClientId runningClient = updateClient;
  updateClient = client;
  int result = transport->startIsoUpdate(transportID, image, length);
  if (result != 0) {
    isoUpdateActive = false;
    updateClient = runningClient;
  }
  return result;
}

// ---- Write-back ----

std::string DosaltoDriver::meterText(const char* field, size_t width, bool noCommas) {
  std::string text;
  // Reading stops at the NUL or after width - 1 bytes, whichever comes first. Dropped characters
  // count towards that limit, so the result may be shorter but never longer. With noCommas,
  // "Doe,J" and a trailing CR become "Doe J".
  for (size_t i = 0; i + 1 < width && field[i] != '\0'; ++i) {
    // Taken as unsigned, since bytes from 0x80 up could be negative as char and would then be
    // dropped as control characters.
    unsigned char c = static_cast<unsigned char>(field[i]);
    if (c < 0x20 || c == 0x7F) continue;  // a CR or LF would end the command line early
    text.push_back(noCommas && c == ',' ? ' ' : static_cast<char>(c));
  }
  return text;
}

void DosaltoDriver::add(Batch& batch, std::string text, MeterResponseHandler handler, uint32_t timeoutMs,
                        void* context) {
  batch.push_back({std::move(text), std::move(handler), context, timeoutMs});
}

MeterResponseHandler DosaltoDriver::setHandler(const char* name, bool top) {
  // The handler keeps the name as a bare pointer until the reply arrives, so it has to be a string
  // literal. A result is only ever ANDed into its flag: after one failure, later good replies
  // leave the flag false.
  return [name, top](MeterDriver* driver, char* reply, bool ok, void*) {
    DosaltoDriver* self = asDosalto(driver);
    eprintf(0, "%s: %s Rsp: (%s) %s\n", MalTimestamp(), name, ok ? "good" : "bad", self->printSafe(reply));
    (top ? self->topWriteOk : self->secondWriteOk) &= ok;
  };
}

// Builds all commands before sending the first one. The queued texts are copies, so the caller's
// records need to last only for this call, but they can be modified during it (see writeTagBlock).
// False means no command was queued.
bool DosaltoDriver::WriteRecords(MeterDataRecord* records, int count) {
  if (meterData == nullptr || records == nullptr || leaving_) return false;
  MeterSecond* mine = meterData->meterSecond;
  // Taken before any record is copied, because WriteMeterSecond overwrites both fields and
  // writeTagBlock has to compare with the values from before the write.
  prevTagTable = mine->tagTable;
  prevTagLanguage = mine->tagLanguage;
  eprintf(0, "DosaltoDriver::WriteRecords prev table %d lang %d\n", prevTagTable, prevTagLanguage);
  // Reset before the records are walked, since WriteMeterSecond can already clear secondWriteOk
  // while the batch is being built.
  topWriteOk = true;
  secondWriteOk = true;
  secondWritten_ = false;
  Batch batch;
  uint32_t secondMask = 0;
  bool marked = false;
  auto* at = reinterpret_cast<uint8_t*>(records);
  for (int i = 0; i < count;) {
    auto* head = reinterpret_cast<MeterDataRecord*>(at);
    uint16_t type = head->type;
    // The size has to match the type before the record is cast. A wrong size that still covers the
    // header lets the walk step over that record; a smaller one gives no usable distance to the
    // next, so the walk ends there.
    if (head->size != meterRecordSize(type) || head->size < sizeof(MeterDataRecord)) {
      eprintf(1, "DosaltoDriver::WriteRecords skips record %d (type %d size %d)\n", i, type, head->size);
      if (head->size < sizeof(MeterDataRecord)) break;
      at += head->size;
      ++i;
      continue;
    }
    // Records are applied in the order given, and later parts use what earlier ones stored: tags
    // are checked against the tag count of the top record, and reminders take their texts from the
    // second record. Those two therefore belong in front.
    if (type == kMeterTopRecord) {
      auto* top = reinterpret_cast<MeterTop*>(head);
      marked = marked || top->changeMask != 0;
      WriteMeterTop(top, batch);
    } else if (type == kMeterSecondRecord) {
      auto* second = reinterpret_cast<MeterSecond*>(head);
      secondMask = second->changeMask;
      marked = marked || second->changeMask != 0 || second->changeMask2 != 0;
      bool replaced = false;
      WriteMeterSecond(second, batch, replaced);
    } else if (type == kMeterTagRecord || type == kMeterReminderRecord) {
      // A run of records of the same type goes out as one part.
      uint8_t* first = at;
      int n = 0;
      while (i < count) {
        auto* next = reinterpret_cast<MeterDataRecord*>(at);
        // The first record has passed these tests above, so the run holds at least one and the
        // outer loop advances. With top, second and three tags the run starts at i = 2 and ends at
        // i = 5 with n = 3.
        if (next->type != type || next->size != meterRecordSize(type)) break;
        at += next->size;
        ++i;
        ++n;
      }
      marked = true;
      if (type == kMeterTagRecord) {
        WriteMeterTags(reinterpret_cast<MeterTag*>(first), n, batch);
      } else {
        WriteMeterReminders(reinterpret_cast<MeterReminder*>(first), n, batch);
      }
      // The inner loop has already moved both the address and the index past the run, so the
      // common step below must be skipped.
      continue;
    }
    at += head->size;
    ++i;
  }
  // Records without marks added no commands, so the batch is empty here and no completion would
  // ever follow; the caller learns it from the result.
  if (!marked) {
    eprintf(1, "DosaltoDriver::WriteRecords nothing marked to write\n");
    return false;
  }
  // Placed after all other parts, so the setup values follow the calculator settings they belong
  // to. By now the stored record holds the client's values, because WriteMeterSecond has copied
  // them in.
  if (secondMask & kSecondChangeCalculator) {
    add(batch, format("$inscalsetup,%d,%d\r\n", mine->calculatorSetup, mine->calculatorSetupStatus),
        setHandler("SetSecondResponseHandler", false));
  }
  // One end for the whole write, after its last command: every command's result counts.
  add(batch, "", [](MeterDriver* driver, char*, bool, void*) {
    DosaltoDriver* self = asDosalto(driver);
    self->finishWrite(self->topWriteOk && self->secondWriteOk);
  }, kStepTimeoutMs);
  // The handlers are moved out, so the batch is used up by this loop. Sending in batch order keeps
  // the closing step last.
  for (Queued& q : batch) SendCommand(q.text.c_str(), std::move(q.handler), q.context, q.timeoutMs, kRetries);
  return true;
}

void DosaltoDriver::finishWrite(bool ok) {
  eprintf(0, "DosaltoDriver write done: top %s second %s\n", topWriteOk ? "good" : "bad",
          secondWriteOk ? "good" : "bad");
  if (meterData != nullptr) {
    // Each write clears the marks of what it carried, whatever its result.
    meterData->meterTop->changeMask = 0;
    meterData->meterSecond->changeMask = 0;
    meterData->meterSecond->changeMask2 = 0;
    // The marks came in with the copied records, and all slots are cleared, not just those in use,
    // so that none lingers beyond the current count.
    for (int i = 0; i < meterData->maxTags; ++i) meterData->tags[i].changed = 0;
    for (int i = 0; i < meterData->maxReminders; ++i) meterData->reminders[i].changed = 0;
    // Sent after the marks are cleared, so the clients receive the new settings as a plain record
    // and not as a change request.
    if (secondWritten_ && gLink.sendMeterRecord) gLink.sendMeterRecord(serverRef, &meterData->meterSecond->head);
  }
  if (writePending) WriteRecordsComplete(ok);
}

void DosaltoDriver::WriteMeterTop(MeterTop* top, Batch& batch) {
  uint32_t mask = top->changeMask;
  // The reply counts into secondWriteOk although the mark is in the top record. The end of the
  // write requires both flags, so a failure here still fails the write.
  if (mask & kTopChangeRestore) add(batch, "$actinscal,0\r\n", setHandler("SetSecondResponseHandler", false));
  if (mask & kTopChangeDateTime) {
    add(batch, format("$date,%d,%d,%d\r\n", top->month, top->day, top->year), setHandler("SetDateResponseHandler", true));
    add(batch, format("$time,%d,%d\r\n", top->hour, top->minute), setHandler("SetTimeResponseHandler", true));
  }
  if (mask & kTopChangeClockType) {
    add(batch, format("$clktyp,%d\r\n", top->clockType), setHandler("SetClktypResponseHandler", true));
  }
  // The record is taken whole: its tag count admits the tags the client adds to the current
  // table. Results, events and stored tag tables are the meter's own, which a write cannot
  // change, so their counts stay as read.
  MeterTop* mine = meterData->meterTop;
  MeterTop kept = *mine;
  copyMeterData(&mine->head, &top->head);
  mine->resultCount = kept.resultCount;
  mine->eventCount = kept.eventCount;
  mine->tagTableCount = kept.tagTableCount;
  // The client's counts are limited to what the collection can hold, because later code uses them
  // as bounds for its arrays.
  mine->tagCount = static_cast<uint16_t>(std::min<int>(mine->tagCount, meterData->maxTags));
  mine->reminderCount = static_cast<uint16_t>(std::min<int>(mine->reminderCount, meterData->maxReminders));
}

void DosaltoDriver::WriteMeterSecond(MeterSecond* second, Batch& batch, bool& languageReplaced) {
  uint32_t mask = second->changeMask;
  auto handler = [this](const char* name) { return setHandler(name, false); };
  if (mask & kSecondChangePatientName) {
    // The three names share one comma-separated line, so a comma inside a name would shift the
    // ones after it; meterText turns it into a blank.
    std::string command = "$ptname," + meterText(second->firstName, sizeof second->firstName, true) + "," +
                          meterText(second->lastName, sizeof second->lastName, true) + "," +
                          meterText(second->middleName, sizeof second->middleName, true) + "\r\n";
    eprintf(0, "DosaltoDriver::WriteMeterSecond [%s]\n", printSafe(command.c_str()));
    add(batch, command, handler("SetNameResponseHandler"));
  }
  if (mask & kSecondChangePatientId) {
    std::string command = "$ptid," + meterText(second->patientId, sizeof second->patientId, true) + "\r\n";
    eprintf(0, "DosaltoDriver::WriteMeterSecond [%s]\n", printSafe(command.c_str()));
    add(batch, command, handler("SetPtidResponseHandler"));
  }
  if (mask & kSecondChangeLanguageSounds) {
    eprintf(0, "DosaltoDriver::WriteMeterSecond  Lang (%d %d %d)\n", second->language, second->notificationSound,
            second->buttonSound);
    add(batch, format("$lang,%d\r\n", second->language), handler("SetLangResponseHandler"));
    add(batch, format("$ntsound,%d\r\n", second->notificationSound), handler("SetNtsoundResponseHandler"));
    add(batch, format("$btsound,%d\r\n", second->buttonSound), handler("SetBtsoundResponseHandler"));
  }
  if (mask & kSecondChangeInsulinLogging) {
    eprintf(0, "DosaltoDriver::WriteMeterSecond  Inslog (%d %d)\n", second->insulinLogging,
            second->longActingLogging);
    add(batch, format("$inslog,%d,%d\r\n", second->insulinLogging, second->longActingLogging),
        handler("SetInslogResponseHandler"));
  }
  if (mask & kSecondChangeFirstStart) {
    eprintf(0, "DosaltoDriver::WriteMeterSecond  frststrt %d\n", second->firstStartDone);
    add(batch, format("$frststrt,%d\r\n", second->firstStartDone), handler("SetSecondResponseHandler"));
  }
  if (mask & kSecondChangeTheme) {
    add(batch, format("$actthm,%d\r\n", second->activeTheme), handler("SetActthmResponseHandler"));
    // Limited before the loop below reads customTheme, because the size comes from the client's
    // record.
    size_t size = std::min<size_t>(second->customThemeSize, kMeterCustomThemeMax);
    // The colour bytes go out only when the active theme is 0; for other themes the number above
    // is enough.
    if (size != 0 && second->activeTheme == 0) {
      std::string command = "$custthm\r\n";
      for (size_t line = 0; line < size; line += kThemeValuesPerLine) {
        for (size_t i = 0; i < kThemeValuesPerLine; ++i) {
          // The last line is filled up with ff to 16 values. A size of 20 gives two lines: 16
          // theme bytes, then 4 more and 12 times ff.
          unsigned value = line + i < size ? second->customTheme[line + i] : 0xFF;
          command += format(i == 0 ? "%02x" : " %02x", value);
        }
        command += "\r\n";
      }
      command += "END\r\n";
      // The lines up to END form a single command with a single reply, hence the longer timeout.
      add(batch, command, handler("SetCustThemeResponseHandler"), kThemeTimeoutMs);
    }
  }
  if (mask & kSecondChangeReminders) {
    std::string command = "$rmndrstr,0\r\n";
    for (int i = 0; i < kReminderTextLines; ++i) {
      // Commas may stay in the text, as it is the last value on its line.
      command += std::to_string(second->reminderStringLanguage[i]) + "," +
                 meterText(second->reminderStrings[i], kMeterTextLength, false) + "\r\n";
    }
    add(batch, command, handler("SetRmndrstrResponseHandler"));
    std::string order = "$rmdstrorder";
    int orderCount = std::min<int>(second->reminderOrderCount, kMeterMaxReminders);
    for (int i = 0; i < orderCount; ++i) order.append(",").append(std::to_string(second->reminderOrder[i]));
    add(batch, order + "\r\n", handler("SetRmdstorderResponseHandler"));
  }
  // Has to run before the copy below, since it may replace the tag language in the client's
  // record, and the collection should store the replaced value.
  if (mask & kSecondChangeTags) writeTagBlock(second, batch, languageReplaced);
  if (mask & kSecondChangeDoseIncrement) {
    add(batch, format("$insdose,%d\r\n", second->doseIncrement), handler("SetSecondResponseHandler"));
  }
  if (mask & kSecondChangeWeeklyPattern) {
    add(batch, format("$wktrend,%d,%d,%d\r\n", second->weeklyTrendStatus, second->weeklyTrendLow,
                      second->weeklyTrendHigh),
        handler("SetSecondResponseHandler"));
  }
  if (mask & kSecondChangeCalculator) writeCalculator(second, batch);

  // The commands above are already in the batch and still go out, but the cleared flag makes the
  // write end as failed: the handlers can only AND into it. The stored record is not adjusted or
  // announced in that case.
  if (copyMeterData(&meterData->meterSecond->head, &second->head) != 0) {
    eprintf(1, "DosaltoDriver::WriteMeterSecond bad update record [%d %d]\n", second->head.size, second->head.type);
    secondWriteOk = false;
    return;
  }
  // The copy brought in the client's size unchecked, and later users of the stored theme take it
  // as the length.
  if (meterData->meterSecond->customThemeSize > kMeterCustomThemeMax) {
    meterData->meterSecond->customThemeSize = kMeterCustomThemeMax;
  }
  MeterSecond* kept = meterData->meterSecond;
  if (mask & kSecondChangePatientName) {
    keepAsSent(kept->firstName, sizeof kept->firstName, true);
    keepAsSent(kept->lastName, sizeof kept->lastName, true);
    keepAsSent(kept->middleName, sizeof kept->middleName, true);
  }
  if (mask & kSecondChangePatientId) keepAsSent(kept->patientId, sizeof kept->patientId, true);
  if (mask & kSecondChangeReminders) {
    for (int i = 0; i < kReminderTextLines; ++i) keepAsSent(kept->reminderStrings[i], kMeterTextLength, false);
  }
  secondWritten_ = true;
  eprintf(0, "Updated tagLang %d\n", meterData->meterSecond->tagLanguage);
  if (languageReplaced && gLink.sendMeterRecord) {
    // The clients learn which language the meter's tags got.
    MeterSecond* told = static_cast<MeterSecond*>(MalAlloc(sizeof(MeterSecond)));
    if (told != nullptr) {
      *told = *meterData->meterSecond;
      // The mark goes on a copy, so that the stored record keeps the marks of the write in
      // progress until finishWrite clears them.
      told->changeMask = kSecondChangeTagLanguageWritten;
      told->changeMask2 = 0;
      gLink.sendMeterRecord(serverRef, &told->head);
      MalFree(told);
    }
  }
}

void DosaltoDriver::writeTagBlock(MeterSecond* second, Batch& batch, bool& languageReplaced) {
  auto handler = [this](const char* name) { return setHandler(name, false); };
  eprintf(0, "Current table %d  New table %d\n", meterData->meterSecond->tagTable, second->tagTable);
  add(batch, format("$tagsenbl,%d\r\n", second->tagsEnabled), handler("SetTagsenblResponseHandler"));
  bool newTable = second->tagTable != prevTagTable;
  // On a change of table the old tags are deleted and the new table is chosen before names are
  // sent; in the other order the deletion would come after the new names.
  if (newTable) {
    add(batch, "$deltags,0\r\n", handler("DelTagsResponseHandler"));
    add(batch, format("$tagorder,%d\r\n", second->tagTable), handler("SetTagorderResponseHandler"));
  }
  // The value 15 is replaced by the meter's language, or by 0 if that is 255: with language 3 the
  // tags get language 3. It is changed in the record itself, so both the command below and the
  // stored copy use it.
  if (second->tagLanguage == 15) {
    second->tagLanguage = second->language == 255 ? 0 : second->language;
    languageReplaced = true;
  }
  if (newTable || second->tagLanguage != prevTagLanguage) {
    add(batch, format("$taglang,%d,%d\r\n", second->tagTable, second->tagLanguage),
        [](MeterDriver* driver, char* reply, bool ok, void*) {
          eprintf(0, "SetTaglangResponseHandler Rsp: (%s) %s\n%s\n", ok ? "good" : "bad", MalTimestamp(),
                  driver->printSafe(reply));
        });
  }
  int tables = meterRecordsHeld(meterData, kMeterTagTableRecord);
  // With the same table the meter keeps its tags, so the stored names are sent again only after a
  // change of table.
  if (!newTable) return;
  for (int t = 0; t < tables; ++t) {
    const MeterTagTable& table = meterData->tagTables[t];
    for (int j = 0; j < kMeterMaxTags; ++j) {
      // Bit j of requestMask and a flag of 1 must both be present for a name to go out. The meter
      // counts tags from 1: a mask of 0x05 with both flags set sends numbers 1 and 3.
      if ((table.requestMask & (1u << j)) == 0 || table.tagFlags[j] != 1) continue;
      add(batch,
          format("$settag,%d,%d,%s\r\n", table.tableNumber, j + 1,
                 meterText(table.names[j], kMeterTextLength, false).c_str()),
          handler("SetTagResponseHandler"));
    }
  }
}

// Sends each value by its own command, with a leading index from 0 for the lists. The caller has
// checked the calculator mark, so the whole group goes out even if a single value changed.
void DosaltoDriver::writeCalculator(const MeterSecond* s, Batch& batch) {
  auto h = [this]() { return setHandler("SetSecondResponseHandler", false); };
  add(batch, format("$actinscal,%d\r\n", s->calculatorActive), h());
  // With any other icon value only the on/off state above is written and the detailed settings are
  // left out.
  if (s->calculatorIcon != 1) return;
  add(batch, format("$foodunits,%d\r\n", s->foodUnits), h());
  add(batch, format("$corsetup,%d\r\n", s->correctionSetup), h());
  for (int i = 0; i < 5; ++i) add(batch, format("$carbratio,%d,%d,%d\r\n", i, s->carbRatios[i], s->carbRatioByTime), h());
  for (int i = 0; i < 5; ++i) {
    add(batch, format("$svgsratio,%d,%d,%d\r\n", i, s->servingRatios[i], s->servingRatioByTime), h());
  }
  add(batch, format("$svgsdef,%d\r\n", s->servingDefinition), h());
  for (int i = 0; i < 3; ++i) add(batch, format("$mlcalset,%d,%d\r\n", i, s->mealDoses[i]), h());
  add(batch, format("$cttype,%d\r\n", s->correctionType), h());
  for (int i = 0; i < 5; ++i) {
    add(batch, format("$bgdrop,%d,%d,%d\r\n", i, s->glucoseDrops[i], s->glucoseDropByTime), h());
  }
  for (int i = 0; i < 5; ++i) add(batch, format("$bgtrgt,%d,%d,%d\r\n", i, s->targets[i], s->targetByTime), h());
  for (int i = 0; i < 5; ++i) {
    add(batch,
        format("$bgtgrng,%d,%d,%d,%d\r\n", i, s->targetRangeLow[i], s->targetRangeHigh[i], s->targetRangeByTime), h());
  }
  add(batch, format("$iobstatus,%d,%d\r\n", s->insulinOnBoard, s->insulinDuration), h());
}

void DosaltoDriver::reminderTextFromSecond(MeterReminder& reminder, const MeterSecond& second) {
  int index = reminder.stringIndex;
  // Index 1 stands for the first text, so index - 1 selects the array element. The test keeps 0
  // and values beyond the array from reaching the copy.
  if (index < 1 || index > kMeterMaxReminders) return;
  memcpy(reminder.text, second.reminderStrings[index - 1], kMeterTextLength);
  reminder.stringLanguage = second.reminderStringLanguage[index - 1];
}

void DosaltoDriver::WriteMeterReminders(MeterReminder* first, int n, Batch& batch) {
  eprintf(0, "DosaltoDriver::WriteMeterReminders: %d\n", n);
  MeterTop* top = meterData->meterTop;
  // The run replaces the stored list as a whole, so it must hold all reminders and not only the
  // changed ones.
  top->reminderCount = 0;
  std::string command = "$rmndr,0\r\n";
  for (int i = 0; i < n; ++i) {
    const MeterReminder& r = first[i];
    command += format("%d,%d,%d,%d,%d\r\n", r.reminderType, r.stringIndex, r.status, r.hour, r.minute);
    // Every line goes to the meter, but entries of type 0 are not stored, which closes the gaps:
    // types 1, 0, 2 give three lines and a reminderCount of 2. Entries beyond the capacity are not
    // stored either.
    if (r.reminderType != 0 && top->reminderCount < meterData->maxReminders) {
      MeterReminder& kept = meterData->reminders[top->reminderCount];
      copyMeterData(&kept.head, &r.head);
      // The meter keeps only the text index: the copy names the text a read would give.
      reminderTextFromSecond(kept, *meterData->meterSecond);
      top->reminderCount++;
    }
  }
  add(batch, command, setHandler("SetRmndrResponseHandler", false));
}

// The position in the run is the tag's slot, and slot i is tag number i + 1 on the meter. The
// client must therefore send the run from the first tag on, with unchanged tags included to hold
// their places.
void DosaltoDriver::WriteMeterTags(MeterTag* first, int n, Batch& batch) {
  eprintf(0, "DosaltoDriver::WriteMeterTags count %d\n", n);
  MeterTop* top = meterData->meterTop;
  for (int i = 0; i < n; ++i) {
    eprintf(0, "  T%d  Chg %d\n", i, first[i].changed);
    if (first[i].changed == 0) continue;
    // The count may have been raised by the top record of the same write, which is how a client
    // adds tags. A slot beyond it is skipped and the rest of the run goes on.
    if (i >= top->tagCount || i >= meterData->maxTags) {
      eprintf(0, "writeMeterTags tag table %d out of bounds %d\n", i, top->tagCount);
      continue;
    }
    copyMeterData(&meterData->tags[i].head, &first[i].head);
    // Cleaned in the collection first and then read back for the command, so that the meter and
    // the stored copy get the same text.
    keepAsSent(meterData->tags[i].text, kMeterTextLength, false);
    std::string text = meterData->tags[i].text;
    add(batch, format("$settag,%d,%d,%s\r\n", first[i].tagTable, i + 1, text.c_str()),
        setHandler("SetTagResponseHandler", false));
    // The meter's table of that number now holds the tag: so does the collection's copy of it.
    for (int t = 0; t < meterRecordsHeld(meterData, kMeterTagTableRecord); ++t) {
      MeterTagTable& table = meterData->tagTables[t];
      if (table.tableNumber != first[i].tagTable) continue;
      strncpy_t(table.names[i], text.c_str(), kMeterTextLength);
      // The flag of 1 lets writeTagBlock include this name when the table is chosen again,
      // provided its requestMask bit is set.
      table.tagFlags[i] = 1;
    }
  }
  const MeterSecond* second = meterData->meterSecond;
  // The order is sent for every run of tags, even one without changes, and after the names. It
  // comes from the stored second record, so an order written along with the tags has to come
  // before them in the records.
  std::string order = "$tagorder," + std::to_string(second->tagTable);
  int orderCount = std::min<int>(second->tagOrderCount, kMeterMaxTags);
  for (int i = 0; i < orderCount; ++i) order.append(",").append(std::to_string(second->tagOrder[i]));
  add(batch, order + "\r\n", setHandler("SetTagorderResponseHandler", false));
}
