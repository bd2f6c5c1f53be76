/*
 * Keeps a meter's records in step with the flat device data the screens use. An attach leads to a
 * connect, the connect to a read request, and the completed read fills the device data. A write
 * goes the other way: device values are compared with the working records, differing groups are
 * copied in under change bits, and one sync sends them. The baseline records hold what the meter
 * is known to have, the working records what is staged on top. One mutex guards this state, and
 * calls to the server are deferred until it is released.
 */
#include "OQMALClient.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

#include "fileio.h"
#include "queryUser.h"

namespace {

constexpr unsigned short kReadMask = 1;  // syncMALMeterData: a read (full until one completed)
// Table numbers start at 1 and are used minus 1 as an index into szGetAllNotes_$gettags, so the
// checks against this limit also keep that index in range.
constexpr int kMaxTagTableNumber = 1023;
constexpr int kReminderTextSlots = 9;  // reminders refer to texts 1-9
constexpr int kDetachWaitSteps = 6;

// Query-user alert texts.
constexpr int kQueryMessageDeviceServer = 2056;
constexpr int kQueryDetailSecondMeter = 2055;
constexpr int kQueryDetailMeterState = 2054;

// Stamps a record with its size, type and version. Assigning a fresh record wipes the head, so
// initReminder and initTag call this after the assignment and not before.
template <typename Record>
void giveHead(Record& record, uint16_t size, uint16_t type) {
  record.head = MeterDataRecord{size, type, kMeterRecordVersion};
}

// Copies a record field into a text of the device data (at most width - 1 characters).
void textOut(char* destination, size_t width, const char* source, size_t sourceWidth) {
  // A record text may fill its whole field with no terminator, so the search for its end stops at
  // the field width. The destination width must be at least 1, or width - 1 would wrap round. With
  // a width of 14 and a source of 20 characters, 13 are copied and one zero follows.
  size_t n = strnlen(source, sourceWidth);
  n = std::min(n, width - 1);
  memcpy(destination, source, n);
  // Zeroing the whole rest, not just one terminator, removes what is left of a longer earlier
  // text.
  memset(destination + n, 0, width - n);
}

// Takes a device value into a record field when they differ; true when it changed. A macro,
// because record fields are packed: a reference to a 16-bit field may be misaligned.
#define OQ_TAKE(field, value)                                                \
  ([&]() {                                                                  \
    auto cut_ = static_cast<std::remove_cvref_t<decltype(field)>>(value);   \
    if ((field) == cut_) return false;                                      \
    (field) = cut_;                                                         \
    return true;                                                            \
  }())

// Cuts the value to what the field can hold before comparing. A device text longer than the field
// then counts as unchanged once its cut form is stored: for a field of 10, "ABCDEFGHIJKL" is
// compared and stored as "ABCDEFGHI". Without the cut, such a text would be reported as changed at
// each save.
bool takeText(char* field, size_t width, const char* value, size_t valueWidth) {
  char cut[256] = {};
  textOut(cut, std::min(width, sizeof cut), value, valueWidth);
  if (strncmp(field, cut, width) == 0) return false;
  memset(field, 0, width);
  memcpy(field, cut, strnlen(cut, width - 1));
  return true;
}

// Compares after narrowing to a byte, as the record stores it, so a value that does not fit is not
// reported as a change again and again: 300 is both compared and stored as 44. The loop runs to
// its end even after a difference, because the later elements must be copied too.
template <size_t N>
bool takeArray(uint8_t (&field)[N], const int32_t* values, size_t count) {
  bool changed = false;
  for (size_t i = 0; i < std::min(N, count); ++i) {
    uint8_t cut = static_cast<uint8_t>(values[i]);
    changed |= field[i] != cut;
    field[i] = cut;
  }
  return changed;
}

// One walk over a kind of record held by the server: "first, then next" until none is left (1)
// or the table is full. `fetch(i)` copies record i out; the walk stops at its first failure.
struct CopyOutWalk {
  // Records copied so far, which is also the index the next fetch writes to.
  int count = 0;
  int failure = 0;  // the failing result, 0 when the walk ended normally
};

// Runs the walk for one kind of record. Results of 0, 0, 1 give count 2 and failure 0; results of
// 0, -3 give count 1 and failure -3. A table that fills up ends the walk without another fetch, so
// to the caller it looks like a normal end.
template <typename Fetch>
CopyOutWalk copyOutAll(int capacity, Fetch fetch) {
  CopyOutWalk walk;
  while (walk.count < capacity) {
    int result = fetch(walk.count);
    if (result == 1) break;
    if (result != 0) {
      walk.failure = result;
      break;
    }
    ++walk.count;
  }
  return walk;
}

}  // namespace

OQMALClient::OQMALClient(stDeviceObject* deviceObject, DeviceDataMutex& deviceMutex)
    : deviceObject_(deviceObject), mutex_(deviceMutex) {}

OQMALClient::~OQMALClient() {
  // Before the link stops: a check that runs may still connect the waiting meter through it.
  int dropped = multiMeterChecks_.cancel();
  if (dropped > 0) eprintf(0, "OQMALClient: %d second-meter check(s) dropped, the client goes\n", dropped);
  stopMAL();
}

void OQMALClient::setLinkListener(LinkListener listener) {
  MutexGuard guard(mutex_);
  linkListener_ = std::move(listener);
}

// The callers in this class hold the lock, so the listener runs under it and must not wait for
// another thread that needs the device data.
void OQMALClient::tell(MeterLinkEvent event) {
  if (linkListener_) linkListener_(event);
}

// 0 means no meter, 2 a meter that has attached and waits for its connect, 1 a connected meter.
int OQMALClient::connectionState() {
  MutexGuard guard(mutex_);
  return connectionState_;
}

bool OQMALClient::writePending() {
  MutexGuard guard(mutex_);
  return writePending_ != 0;
}

// Counts writes that ended, whether they succeeded, failed or were refused before sending; a part
// that was merely staged is not counted. A caller can note the value before a write and watch for
// it to change.
unsigned OQMALClient::writesFinished() {
  MutexGuard guard(mutex_);
  return writesFinished_;
}

bool OQMALClient::readPending() {
  MutexGuard guard(mutex_);
  return readPending_ != 0;
}

// The reference of the meter this client has taken, or kMalFreeServerRef after a detach.
unsigned short OQMALClient::takenClientRef() {
  MutexGuard guard(mutex_);
  return clientRef_;
}

// Null is accepted: the callbacks and write operations test the pointer before they use it.
void OQMALClient::setDeviceObject(stDeviceObject* deviceObject) {
  MutexGuard guard(mutex_);
  deviceObject_ = deviceObject;
}

stDeviceObject* OQMALClient::getDeviceObject() {
  MutexGuard guard(mutex_);
  return deviceObject_;
}

// ---------------------------------------------------------------------------------------------
// Attach, connect, read

void OQMALClient::MALCOnAttach(unsigned short clientRef, char* serialNo) {
  eprintf(0, "OQMALClient::MALCOnAttach clientRef %x  serialNo [%s]\n", clientRef, serialNo ? serialNo : "");
  MutexGuard guard(mutex_);
  if (connectionState_ == 0) {
    // State 2 claims the link at once. A second meter that attaches before the first has connected
    // then goes to the delayed check instead of replacing it.
    connectionState_ = 2;
    // Set before the connect is asked for, because MALCOnConnect ignores a reference other than
    // this one.
    clientRef_ = clientRef;
    // Write access is asked for with the installation's read-write key, the one this client
    // logged in with.
    MalKey rw = loginKey();
    // The lambda captures this array by value, so the key bytes are still there when the deferred
    // connect runs, after this method has returned.
    unsigned char key[kMalKeyLength];
    memcpy(key, rw.bytes, sizeof key);
    mutex_.defer([this, clientRef, key]() { connectDevice(clientRef, key); });
    return;
  }
  // The check runs on a thread of its own; the destructor drops it when the client goes first.
  multiMeterChecks_.start(multiMeterDelayMs_, [this, clientRef]() { multiMeterCheck(clientRef); });
}

// Decides about a meter that attached while another was taken. The delay before it gives the first
// meter time to detach: if it is still there the user is told, and if it has gone the waiting
// meter goes through the normal attach.
void OQMALClient::multiMeterCheck(unsigned short clientRef) {
  bool taken;
  {
    // The lock covers just the look at the state, so the prompt below does not keep the device
    // data locked. The state may change after this block, which is why MALCOnAttach tests it again
    // under its own lock.
    MutexGuard guard(mutex_);
    taken = connectionState_ != 0;
  }
  if (taken) {
    eprintf(0, " ... ignored, put up prompt\n");
    queryUser(kQueryMessageDeviceServer, kQueryDetailSecondMeter);
    return;
  }
  eprintf(0, "MultiAttachHandler - no devices connected so connecting to clientRef %x\n", clientRef);
  // MALCOnAttach takes a non-const char pointer, so a string literal cannot be passed. The text is
  // used there for the log alone.
  char unknown[] = "Unknown";
  MALCOnAttach(clientRef, unknown);
}

// Both connect modes, read and write, start with a full read, because the working records must
// match the meter before a write can be compared with them. Any other mode just marks the link as
// connected.
void OQMALClient::MALCOnConnect(unsigned short clientRef, int mode) {
  eprintf(0, "OQMALClient::MALCOnConnect clientRef %x  mode %d\n", clientRef, mode);
  MutexGuard guard(mutex_);
  if (clientRef != clientRef_) {
    eprintf(0, "  -- ignored\n");
    return;
  }
  connectionState_ = 1;
  writePending_ = 0;
  if (mode != kMalConnectRead && mode != kMalConnectWrite) return;
  // Set before the request goes out, so that MALOnSyncComplete recognises the completion as that
  // of a read.
  readPending_ = 1;
  requestRead(clientRef);
  if (deviceObject_ != nullptr) {
    // Clears what an earlier meter left behind; the flags below come after it so that they hold
    // whatever values Reset gives them.
    deviceObject_->Reset();
    deviceObject_->m_nIsDeviceConnected = 0;
    // While this is 1 the first read of a newly plugged meter is running. finishRead tests it to
    // tell that read from one repeated after a failed save.
    deviceObject_->m_bDevicePlugged = 1;
    deviceObject_->m_eFlag = kDevFlagIdle;
    tell(MeterLinkEvent::ReadBegun);
  }
}

// Asks for a read without waiting for it. A result of 0 means the request was accepted; the
// records are ready when MALOnSyncComplete is called.
void OQMALClient::requestRead(unsigned short clientRef) {
  mutex_.defer([this, clientRef]() {
    int result = syncMALMeterData(clientRef, kReadMask);
    if (result == 0) return;
    eprintf(1, "OQMALClient: read request failed (%d)\n", result);
    // No read is coming: nobody may wait for one.
    MutexGuard guard(mutex_);
    // The lock was free during the request, so another meter may have been taken since; its
    // pending read must not be cleared by this failure.
    if (clientRef_ == clientRef) readPending_ = 0;
  });
}

// What a save staged and the meter did not take is dropped: the working copies, the meter link's
// records and the device data the screens copy from are all taken from the meter again.
void OQMALClient::readMeterAgain() {
  // The copy-in helpers add their bits to the masks, so bits left here would go out with the next
  // save.
  workingSecond_.changeMask = 0;
  workingSecond_.changeMask2 = 0;
  workingTop_.changeMask = 0;
  stagedFailure_ = false;
  // With no meter there is nothing to read, and a read that is already pending will bring the same
  // records.
  if (connectionState_ == 0 || readPending_ == 1) return;
  readPending_ = 1;
  requestRead(clientRef_);
}

void OQMALClient::dropStaged() {
  MutexGuard guard(mutex_);
  // A running write still needs its change masks; finishWrite clears them when it ends.
  if (writePending_ == 1) return;
  readMeterAgain();
}

// The server reports reads and writes through this one callback without saying which has ended, so
// the pending flags decide. The write flag is looked at first.
void OQMALClient::MALOnSyncComplete(unsigned short clientRef, int error) {
  eprintf(0, "OQMALClient::MALOnSyncComplete clientRef %x  error %d\n", clientRef, error);
  MutexGuard guard(mutex_);
  if (clientRef != clientRef_) {
    eprintf(0, "  -- ignored\n");
    return;
  }
  if (writePending_ == 1) {
    finishWrite(error);
  } else if (readPending_ == 1) {
    finishRead(error);
  } else {
    eprintf(0, "unexpected MALOnSyncComplete\n");
  }
}

// Called with the lock held. On success the device data is filled first, then the state flags are
// set, and the listener is told last, so that it finds the complete data.
void OQMALClient::finishRead(int error) {
  readPending_ = 0;
  if (error != 0) {
    eprintf(0, "Read Error\n");
    // A meter whose read failed is no longer being read, and none of its data came: the shell
    // leaves the reading window for the no-meter screen, and the meter is read again when it is
    // plugged in again. (A read after a failed save keeps the screens of the meter as they are.)
    if (deviceObject_ != nullptr && deviceObject_->m_bDevicePlugged == 1) {
      deviceObject_->m_bDevicePlugged = 0;
      deviceObject_->m_nIsDeviceConnected = 0;
      tell(MeterLinkEvent::ReadEnded);
    }
    return;
  }
  readMalToStDevice(clientRef_);
  if (deviceObject_ == nullptr) return;
  deviceObject_->m_nIsDeviceConnected = 1;
  deviceObject_->m_bDevicePlugged = 0;
  deviceObject_->m_eFlag = kDevFlagFinished;
  tell(MeterLinkEvent::ReadEnded);
}

// Copies the records out in an order that matters. The tags come before MeterSecond, because
// fillFromSecond looks up the note texts in tags_, and the tag tables come last, so their names
// replace those copyTags put in the same slots. A failure in the reminders does not stop the read;
// one in the other record kinds ends it there and leaves the earlier parts filled.
void OQMALClient::readMalToStDevice(unsigned short clientRef) {
  // MALOnSyncComplete already holds the lock on this path, so the mutex has to let the same thread
  // lock it again.
  MutexGuard guard(mutex_);
  if (deviceObject_ == nullptr) {
    eprintf(0, "error bad st device object pointer\n");
    return;
  }
  giveHead(baselineTop_, kMeterTopSize, kMeterTopRecord);
  int result = copyOutMeterTop(clientRef, &baselineTop_);
  if (result != 0) {
    eprintf(0, "copyOutMeterTop returned %d\n", result);
    return;
  }
  // Taken before copyReminders and copyTags put their own counts into the baseline, so the working
  // copy keeps the counts that came with the record.
  workingTop_ = baselineTop_;
  fillFromTop();
  copyReminders();
  if (copyTags() != 0) return;
  giveHead(baselineSecond_, kMeterSecondSize, kMeterSecondRecord);
  result = copyOutMeterSecond(clientRef, &baselineSecond_);
  if (result != 0) {
    eprintf(0, "copyOutMeterSecond returned %d\n", result);
    return;
  }
  workingSecond_ = baselineSecond_;
  fillFromSecond();
  if (copyEvents() != 0) return;
  if (copyResults() != 0) return;
  if (baselineTop_.tagTableCount != 0) fillTagTables(clientRef);
}

// Fills the device data from the baseline MeterTop: clock, formats, serial number, software
// version and recovery flag.
void OQMALClient::fillFromTop() {
  stDeviceObject& d = *deviceObject_;
  const MeterTop& t = baselineTop_;
  d.nHour_$time = t.hour;
  d.nMinutes_$time = t.minute;
  d.nMonth_$date = t.month;
  d.nDate_$date = t.day;
  d.nYear_$date = t.year;
  d.nDateFmt_$datefmt = t.dateFormat;
  d.nClockType_$clktyp = t.clockType;
  // The limit of 14 leaves room for 13 characters of the serial number and the terminator.
  textOut(d.sz_SerialNumber, 14, t.serialNumber, sizeof t.serialNumber);
  textOut(d.szSoftwareVer_$swver, sizeof d.szSoftwareVer_$swver, t.softwareVersion, sizeof t.softwareVersion);
  // A provisional value: fillFromSecond replaces it with the meter's own. It stays at 1 when
  // MeterSecond cannot be copied out.
  d.nFrstStrtUpSeq_$frststrt = 1;
  d.nRcvryNeeded_$swver = t.recoveryNeeded;
  eprintf(0, "Device:  Date (%d %d %d)  Time (%d %d)  Serial [%s]  Family %d ClkTyp %d\n", t.month, t.day, t.year,
          t.hour, t.minute, d.sz_SerialNumber, t.legacyFamily, t.clockType);
}

// Empties all the slots, copies out what the meter holds and passes the slots read on to the
// device data. A failure is logged and not returned, so the caller goes on with the tags.
int OQMALClient::copyReminders() {
  // Slots past the last reminder must be empty and not left over from an earlier read, since
  // writeReminders and takeReminderTexts look at the whole table.
  for (MeterReminder& r : reminders_) initReminder(r);
  baselineTop_.reminderCount = 0;
  CopyOutWalk walk = copyOutAll(kMeterMaxReminders, [this](int i) {
    return i == 0 ? copyOutFirstReminder(clientRef_, &reminders_[i]) : copyOutNextReminder(clientRef_, &reminders_[i]);
  });
  int count = walk.count;
  // Reminders read before a failure are kept.
  if (walk.failure != 0) eprintf(0, "copyOutXXXReminder returned %d  pMTop->ReminderCount %d\n", walk.failure, count);
  baselineTop_.reminderCount = static_cast<uint16_t>(count);
  stDeviceObject& d = *deviceObject_;
  d.nReminderCount$getrmndr = count;
  for (int i = 0; i < count; ++i) {
    const MeterReminder& r = reminders_[i];
    d.nReminderType_$rmndr[i] = r.reminderType;
    d.nReminderStringIndex_$rmndr[i] = r.stringIndex;
    d.nStatusOfReminder_$rmndr[i] = r.status;
    d.nHH_$rmndr[i] = r.hour;
    d.nMM_$rmndr[i] = r.minute;
    eprintf(0, "processMeterReminders  Idx %d  Type %d  StrIdx %d St %d  HH %d MM %d [%.20s]\n", i, r.reminderType,
            r.stringIndex, r.status, r.hour, r.minute, r.text);
  }
  eprintf(0, "%d Reminders processed\n", count);
  return 0;
}

// Like copyReminders, but a failure here is returned and ends the read, because the note texts and
// their order would otherwise be built from an incomplete tag list.
int OQMALClient::copyTags() {
  for (MeterTag& t : tags_) initTag(t);
  baselineTop_.tagCount = 0;
  CopyOutWalk walk = copyOutAll(kMeterMaxTags, [this](int i) {
    return i == 0 ? copyOutFirstTag(clientRef_, &tags_[i]) : copyOutNextTag(clientRef_, &tags_[i]);
  });
  if (walk.failure != 0) {
    eprintf(0, "copyOutFirstTag returned %d\n", walk.failure);
    return walk.failure;
  }
  int count = walk.count;
  baselineTop_.tagCount = static_cast<uint16_t>(count);
  for (int j = 0; j < count; ++j) {
    int table = tags_[j].tagTable;
    // A tag with a table number out of range stays in tags_ and is left out of the note tables,
    // where it has no place.
    if (table < 1 || table > kMaxTagTableNumber) continue;
    // The note takes the tag's position in the walk: the fifth tag (j = 4) of table 3 goes to
    // [2][4].
    textOut(deviceObject_->szGetAllNotes_$gettags[table - 1][j], stDeviceObject::kNoteSize, tags_[j].text,
            sizeof tags_[j].text);
    eprintf(0, "processMeterTags table %d  %d: [%.20s]\n", table, j, tags_[j].text);
  }
  eprintf(0, "%d Tags processed\n", count);
  return 0;
}

// Spreads the baseline MeterSecond over the device data. Counts that come from the record are cut
// to the table sizes before they are used as loop limits. Needs tags_ to be filled already.
void OQMALClient::fillFromSecond() {
  stDeviceObject& d = *deviceObject_;
  const MeterSecond& s = baselineSecond_;
  textOut(d.sz_FirstName_$ptname, 59, s.firstName, sizeof s.firstName);
  textOut(d.sz_SecondName_$ptname, 59, s.lastName, sizeof s.lastName);
  textOut(d.sz_MiddleName_$ptname, 9, s.middleName, sizeof s.middleName);
  textOut(d.sz_PatientID_$ptid, 129, s.patientId, sizeof s.patientId);
  eprintf(0, "  PTID [%s]  Name [%s]  [%s]  [%s]\n", d.sz_PatientID_$ptid, d.sz_FirstName_$ptname,
          d.sz_MiddleName_$ptname, d.sz_SecondName_$ptname);
  d.nLanguageID_$lang = s.language;

  // Packs the enabled languages together. With statuses 1, 0, 1 the first and third languages land
  // in slots 0 and 1 and the count becomes 2, so a slot in the device data does not match the slot
  // in the record.
  int enabled = 0;
  int languages = std::min<int>(s.languageCount, kMeterMaxLanguages);
  for (int l = 0; l < languages && enabled < stDeviceObject::kMaxLanguages; ++l) {
    if (s.languageStatus[l] == 0) continue;
    d.nLangSupported_$alllang[enabled] = s.languageIds[l];
    d.nLangStatus_$alllang[enabled] = s.languageStatus[l];
    ++enabled;
  }
  d.nNumOfLangEnabled_$alllang = enabled;

  d.nActiveThemeNumber_$actthm = s.activeTheme;
  // The size is cut before the copy, so a larger number in the record cannot make memcpy run past
  // the theme data.
  int themeSize = std::min<int>(s.customThemeSize, kMeterCustomThemeMax);
  d.nCustomThemeSize_$custthm = themeSize;
  memcpy(d.sz_CustomThemeData_$custthm, s.customTheme, static_cast<size_t>(themeSize));
  // The meter keeps the palette in the opposite order from the device data. writePersonalization
  // turns it back before it compares or sends the image.
  reversePalette(reinterpret_cast<uint8_t*>(d.sz_CustomThemeData_$custthm), static_cast<size_t>(themeSize));
  eprintf(0, "Theme %d  cust size %d\n", s.activeTheme, themeSize);

  d.nLangIDCurrent_$taglang = s.tagLanguage;
  d.nCurrentSTTable = s.tagTable;
  if (s.tagLanguage == 15 && s.tagOrderCount == 0) d.m_bSetDefaultNotes = 1;
  int orderCount = std::min<int>(s.tagOrderCount, kMeterMaxTags);
  d.nSmartTagNumber_$tagorder = orderCount;
  eprintf(0, "Tag Lang %d  STTable %d  countTagOrder %d\n", s.tagLanguage, s.tagTable, orderCount);
  // The meter counts tags from 1, the device data from 0: an entry of 3 becomes 2 and refers to
  // tags_[2]. An entry of 0 is stored as -1 and gets no text.
  for (int l = 0; l < orderCount; ++l) {
    int t = s.tagOrder[l];
    d.nSmartTagOrder_$tagorder[l] = t - 1;
    if (t < 1 || t > kMeterMaxTags) continue;
    textOut(d.szNotes[t - 1], stDeviceObject::kNoteSize, tags_[t - 1].text, sizeof tags_[t - 1].text);
    eprintf(0, "tagIdx %d  [%s]\n", t - 1, d.szNotes[t - 1]);
    // Keeps the highest note index met so far; the loop can raise it but not lower it.
    d.nLastIndexUsed = std::max(d.nLastIndexUsed, t - 1);
  }
  d.nTagStatus_$tagsenbl = s.tagsEnabled;

  int reminderOrder = std::min<int>(s.reminderOrderCount, kMeterMaxReminders);
  d.nReminderStringOrderCount_$rmdstrorder = reminderOrder;
  eprintf(0, "Number Reminder order: %d\n", reminderOrder);
  for (int i = 0; i < reminderOrder; ++i) d.nReminderStringOrder_$rmdstrorder[i] = s.reminderOrder[i];
  // Counts the texts that are not empty, not the reminders that use them. The comparison gives 0
  // or 1, which is added to the total.
  int texts = 0;
  for (int m = 0; m < kMeterMaxReminders; ++m) {
    textOut(d.sz_str_$rmndrstr[m], stDeviceObject::kNoteSize, s.reminderStrings[m], sizeof s.reminderStrings[m]);
    d.nLanguageID_$rmndrstr[m] = s.reminderStringLanguage[m];
    texts += d.sz_str_$rmndrstr[m][0] != '\0';
    eprintf(0, "Reminder Str %d:  [%s]  Lang %d\n", m, d.sz_str_$rmndrstr[m], s.reminderStringLanguage[m]);
  }
  d.nReminderStrCount = texts;
  d.nReminderSoundStatus_$rmndrsnd = s.notificationSound;

  d.nStatus_$wktrend = s.weeklyTrendStatus;
  d.nTargetRangeLow_$wktrend = s.weeklyTrendLow;
  d.nTargetRangeHigh_$wktrend = s.weeklyTrendHigh;
  d.nMonth_$wktrend = s.weeklyTrendMonth;
  d.nDate_$wktrend = s.weeklyTrendDay;
  d.nYear_$wktrend = s.weeklyTrendYear;
  d.nHour_$wktrend = s.weeklyTrendHour;
  d.nMinute_$wktrend = s.weeklyTrendMinute;
  d.nSecond_$wktrend = s.weeklyTrendSecond;

  d.nCalculateFoodEnter_$calfdent = s.foodUnits;
  d.nSetCarbRatioByTimeDay_$carbgm = s.carbRatioByTime;
  d.nSetCarbRatioByTimeDay_$carbsrv = s.servingRatioByTime;
  d.nSetBGDropByTimeDay_$bgdrop = s.glucoseDropByTime;
  d.nSettrgtTypeByTimeDay_$bgtrgt = s.targetByTime;
  d.nSettrgtTypeByTimeDay_$bgtgrng = s.targetRangeByTime;
  for (int i = 0; i < stDeviceObject::kTimeSlots; ++i) {
    d.nCarbRatioPerGrams_$carbgm[i] = s.carbRatios[i];
    d.nInsulinUnit_$carbsrv[i] = s.servingRatios[i];
    d.nDropRatio_$bgdrop[i] = s.glucoseDrops[i];
    d.nTargetRatio_$bgtrgt[i] = s.targets[i];
    d.nTargetRatioLowRange_$bgtgrng[i] = s.targetRangeLow[i];
    d.nTargetRatioHighRange_$bgtgrng[i] = s.targetRangeHigh[i];
  }
  d.nGramOfCarbs_$crbsrv = s.servingDefinition;
  d.nCorrectionSetUpStatus_$corsetup = s.correctionSetup;
  for (int m = 0; m < stDeviceObject::kMealCount; ++m) {
    // Meal types are numbered from 1, so slot 0 holds type 1.
    d.nMealType_$mlcalset[m] = m + 1;
    d.nUnitsOfInsulin_$mlcalset[m] = s.mealDoses[m];
  }
  d.nDoseIncRate_$insdose = s.doseIncrement;
  d.nLockStatus_$inslock = s.calculatorLock;
  d.nInsCalIconStatus_$inslock = s.calculatorIcon;
  d.nInsCal_$inscalsetup = s.calculatorSetup;
  d.nInscalSetupStatus_$inscalsetup = s.calculatorSetupStatus;
  // The calculator counts as active only while its icon is on; with the icon at 0 the active
  // setting in the record is passed over.
  d.nStatusInsulinCalculator_$insenbl = s.calculatorIcon != 0 ? s.calculatorActive : 0;
  d.nEnableDisableInsulinInBody_$insdur = s.insulinOnBoard;
  d.nInsulinDuration_$insdur = s.insulinDuration;
  d.nStatusOfLogInsulinButton$inslog = s.insulinLogging;
  d.nLogLongActingInsulin$inslog = s.longActingLogging;
  eprintf(0, "Inslog: On/Off %d  Long %d\n", s.insulinLogging, s.longActingLogging);
  d.nCorrEntry_$corentry = s.correctionType;
  d.nGluUnits_$gunits = s.glucoseUnits;
  d.nStatusBtnSound = s.buttonSound;
  eprintf(0, "Lang %d  NoteSound %d  BTSound %d\n", s.language, s.notificationSound, s.buttonSound);
  // Replaces the provisional 1 from fillFromTop.
  d.nFrstStrtUpSeq_$frststrt = s.firstStartDone;
}

// Copies the events into events_ and records their number in the baseline; nothing goes to the
// device data here. The count is zeroed first, so a failed walk leaves 0 and not the number from
// before.
int OQMALClient::copyEvents() {
  baselineTop_.eventCount = 0;
  CopyOutWalk walk = copyOutAll(kStandardEvents, [this](int i) {
    giveHead(events_[i], kMeterEventSize, kMeterEventRecord);
    return i == 0 ? copyOutFirstEvent(clientRef_, &events_[i]) : copyOutNextEvent(clientRef_, &events_[i]);
  });
  if (walk.failure != 0) {
    eprintf(0, "%s returned %d\n", walk.count == 0 ? "copyoutFirstEvent" : "copyOutFirstEvent", walk.failure);
    return walk.failure;
  }
  int count = walk.count;
  baselineTop_.eventCount = static_cast<uint32_t>(count);
  eprintf(0, "%d Events processed\n", count);
  return 0;
}

// Fills the record table first and passes results to the device data after the whole walk has
// succeeded. On a failure the result fields and nRecordCnt in the device data are therefore left
// as they were.
int OQMALClient::copyResults() {
  baselineTop_.resultCount = 0;
  CopyOutWalk walk = copyOutAll(stDeviceObject::kMaxRecords, [this](int i) {
    giveHead(results_[i], kMeterResultSize, kMeterResultRecord);
    return i == 0 ? copyOutFirstResult(clientRef_, &results_[i]) : copyOutNextResult(clientRef_, &results_[i]);
  });
  if (walk.failure != 0) {
    eprintf(0, "copyOutXXXResult returned %d (count %d)\n", walk.failure, walk.count);
    return walk.failure;
  }
  int count = walk.count;
  baselineTop_.resultCount = static_cast<uint32_t>(count);
  for (int i = 0; i < count; ++i) fillResult(i, results_[i]);
  eprintf(0, "%d Results processed\n", count);
  // Set after all the results are filled, so the number covers complete entries.
  deviceObject_->nRecordCnt = count;
  return 0;
}

// Spreads one result over parallel arrays in which index i is the same result throughout. The kind
// says which part of the record's data applies, so each case reads that part and no other. Fields
// that belong to other kinds keep what they held, so a reader must look at nRecordType_$result
// before using them.
void OQMALClient::fillResult(int i, const MeterResult& r) {
  stDeviceObject& d = *deviceObject_;
  d.nRecordType_$result[i] = r.kind;
  d.nRecordNumber_$result[i] = r.recordNumber;
  d.nMonth_$result[i] = r.month;
  d.nDate_$result[i] = r.day;
  d.nYear_$result[i] = r.year;
  d.nHour_$result[i] = r.hour;
  d.nMinute_$result[i] = r.minute;
  switch (r.kind) {
    case kResultKindTest: {
      const MeterResultTest& t = r.data.test;
      d.nDateTimeVldty_$result[i] = r.dateTimeValid;
      d.nK_$result[i] = t.ketoneFlag;
      d.nTempRangeInOrOut_$result[i] = t.temperature;
      d.nBatteryLevel_$result[i] = t.battery;
      d.nMealTakenTime[i] = t.mealMarker;
      d.nCtrlSolTst_$result[i] = t.controlSolution;
      // One value field serves both tests. The flag picks the array it goes to, and a ketone value
      // is converted by storedKetoneValue on the way, while a glucose value is stored as it is.
      if (t.ketoneFlag != 0) {
        d.nKetoneResultVal_$result[i] = stDeviceObject::storedKetoneValue(t.value);
      } else {
        d.nGlucoseResultVal_$result[i] = t.value;
      }
      d.nSmartTagNumber_$result[i] = t.tagMask;
      // The tag mask has meaning only together with this table number, which says whose notes its
      // bits refer to.
      d.nTableNumber_$result[i] = t.tagTable;
      break;
    }
    case kResultKindCalculator: {
      const MeterResultCalculator& c = r.data.calculator;
      d.nDateTimeVldty_$result[i] = r.dateTimeValid;
      d.nInsulinStyle_$result[i] = c.insulinStyle;
      d.nInsulinStyleData[i] = c.insulinStyleData;
      d.nCorrVal_$result[i] = c.correctionAmount;
      d.nOverRideVal_$result[i] = c.overrideAmount;
      d.nInsulinResult_$result[i] = c.insulinResult;
      d.nMealInsulin_$result[i] = c.mealInsulin;
      d.nIOB_$result[i] = c.insulinOnBoard;
      d.nGB_$result[i] = c.calculatorValue;
      break;
    }
    case kResultKindManualInsulin: {
      const MeterResultManualInsulin& m = r.data.manualInsulin;
      d.nDateTimeVldty_$result[i] = r.dateTimeValid;
      // Acting type 1 sends the amount to the basal array and any other type to the bolus array;
      // the array not chosen is left alone for this index.
      d.nActingType[i] = m.actingType;
      (m.actingType == 1 ? d.nInsulinBasal_$result : d.nInsulinBolus_$result)[i] = m.insulinAmount;
      break;
    }
    case kResultKindTimedInsulin: {
      const MeterResultTimedInsulin& t = r.data.timedInsulin;
      d.nEfectMnth_$result[i] = t.effectiveMonth;
      d.nEfectDay_$result[i] = t.effectiveDay;
      d.nEfectYear_$result[i] = t.effectiveYear;
      d.nEfectHour_$result[i] = t.effectiveHour;
      d.nEfectMinute_$result[i] = t.effectiveMinute;
      d.nInsUnits_$result[i] = t.insulinUnits;
      break;
    }
    case kResultKindWeeklyPattern: {
      const MeterResultWeeklyPattern& w = r.data.weeklyPattern;
      d.nMsgData_$result[i] = w.messageData;
      d.nWklyPtrnRcrdCnt_$result[i] = w.recordCount;
      d.nLowBGTrgtRng_$result[i] = w.rangeLow;
      d.nHighBGTrgtRng_$result[i] = w.rangeHigh;
      d.nGlcoseTestRsltTrgtRng_$result[i] = w.testResult;
      d.nGluTstRslt_LowBGTrgtRng_$result[i] = w.testLow;
      d.nGluTstRslt_HighBGTrgtRng_$result[i] = w.testHigh;
      break;
    }
    case kResultKindKetone: {
      const MeterResultKetone& k = r.data.ketone;
      d.nKRslt_$result[i] = k.ketoneFlag;
      d.nTemp_$result[i] = k.temperature;
      d.nBatryLevel_$result[i] = k.battery;
      d.nTestResult_$result[i] = k.value;
      break;
    }
    case kResultKindTimeChange: {
      const MeterResultTimeChange& c = r.data.timeChange;
      d.nMnthBforeStng_$result[i] = c.month;
      d.nDayBforeStng_$result[i] = c.day;
      d.nYearBforeStng_$result[i] = c.year;
      d.nHourBforeStng_$result[i] = c.hour;
      d.nMinuteBforeStng_$result[i] = c.minute;
      break;
    }
    // A kind that is not listed keeps its type, number, date and time, so it still takes its place
    // in the list.
    default:
      break;
  }
}

// Adds the note names of the tag tables the server keeps for this meter, tables other than the
// current one included. Each of the pointers on the way may be null, and then the notes stay as
// copyTags left them.
void OQMALClient::fillTagTables(unsigned short clientRef) {
  MALClientDevice* device = getClientDevice(clientRef);
  MeterCollection* collection = device != nullptr ? device->collection : nullptr;
  if (collection == nullptr || collection->tagTables == nullptr || collection->meterTop == nullptr) return;
  // The record's count is limited by the size of the collection's array, so a count that is too
  // high does not lead past its end.
  int tables = std::min<int>(collection->meterTop->tagTableCount, collection->maxTagTables);
  eprintf(0, "OQMALClient::processMeterTagTables %d tables\n", tables);
  for (int i = 0; i < tables; ++i) {
    const MeterTagTable& table = collection->tagTables[i];
    int t = table.tableNumber;
    if (t < 1 || t > kMaxTagTableNumber) continue;
    for (int n = 1; n <= kMeterMaxTags; ++n) {
      // Slots whose flag is not 1 are skipped, so a name that copyTags stored there survives. Tag
      // 5 of table 2 goes to [1][4].
      if (table.tagFlags[n - 1] != 1) continue;
      textOut(deviceObject_->szGetAllNotes_$gettags[t - 1][n - 1], stDeviceObject::kNoteSize, table.names[n - 1],
              sizeof table.names[n - 1]);
      eprintf(0, "processMeterTagTables Table: %d: Tag: %d [%.20s]\n", t, n, table.names[n - 1]);
    }
  }
}

// Takes over changes the server reports outside a read. The bits in what are independent, so one
// call can bring both records, but a failed copy of the first ends the call before the second is
// tried.
void OQMALClient::MALOnDataUpdate(unsigned short clientRef, unsigned short what) {
  eprintf(0, "OQMALClient::MALOnDataUpdate changeMap: 0x%x\n", what);
  MutexGuard guard(mutex_);
  if (what & kDataUpdateClock) {
    MeterTop top{};
    giveHead(top, kMeterTopSize, kMeterTopRecord);
    int result = copyOutMeterTop(clientRef, &top);
    if (result != 0) {
      eprintf(0, "  copyOutMeterTop returned %d\n", result);
      return;
    }
    // A mask that came with the record would otherwise be sent back as a change of ours by the
    // next copyInTop.
    top.changeMask = 0;
    baselineTop_ = top;
    // A clock update must not wipe changes staged in the working copy: with staged changes only
    // the clock moves, and not even that when the staged change is the clock itself.
    uint32_t staged = workingTop_.changeMask;
    if (staged == 0) {
      workingTop_ = top;
    } else if (!(staged & kTopChangeDateTime)) {
      workingTop_.hour = top.hour, workingTop_.minute = top.minute;
      workingTop_.year = top.year, workingTop_.month = top.month, workingTop_.day = top.day;
    }
  }
  if (what & kDataUpdateSecond) {
    MeterSecond second{};
    giveHead(second, kMeterSecondSize, kMeterSecondRecord);
    int result = copyOutMeterSecond(clientRef, &second);
    if (result != 0) {
      eprintf(0, "  copyOutMeterSecond returned %d\n", result);
      return;
    }
    // The mask is still needed here to see whether the tag language was written; it is cleared
    // just below, before the record becomes baseline and working copy.
    if ((second.changeMask != 0 || second.changeMask2 != 0) && (second.changeMask & kSecondChangeTagLanguageWritten)) {
      eprintf(0, "  update TagLang to %d\n", second.tagLanguage);
      if (deviceObject_ != nullptr) deviceObject_->nLangIDCurrent_$taglang = second.tagLanguage;
    }
    second.changeMask = 0;
    second.changeMask2 = 0;
    baselineSecond_ = second;
    workingSecond_ = second;
  }
}

// A message starts with a 16-bit code, and a meter state message carries a 16-bit state after it.
// Shorter data is dropped before it is read: under 2 bytes there is no code, and under 4 bytes no
// state.
void OQMALClient::MALPrivDataMsg(unsigned short clientRef, unsigned char* data, int length) {
  if (data == nullptr || length < 2) return;
  uint16_t code = malGetU16(data);
  if (code == kClientPrivMeterState && length >= 4) {
    uint16_t state = malGetU16(data + 2);
    eprintf(0, "  new state %d for device %x\n", state, clientRef);
    if (state == 1) queryUser(kQueryMessageDeviceServer, kQueryDetailMeterState);
    if (state == 2) eprintf(0, "  Meter Data Changed\n");
    return;
  }
  eprintf(0, "OQMALClient::MALPrivDataMsg clientRef %d  cmmd %x\n", clientRef, code);
}

// Ends what was running for the meter, frees the link and then gives the shell a limited time to
// react. A detach of a meter that was not taken changes nothing.
void OQMALClient::MALOnDetach(unsigned short clientRef) {
  eprintf(0, "OQMALClient::MALOnDetach clientRef %d\n", clientRef);
  {
    MutexGuard guard(mutex_);
    if (clientRef != clientRef_) {
      eprintf(0, "  -- ignored\n");
      return;
    }
    // The meter can no longer confirm the write, so it ends as failed: its commands are marked and
    // the finished count rises, which releases a screen that waits for it.
    if (writePending_ == 1) finishWrite(-1);
  }
  // Called between two locked blocks, so the device data is not locked while the query is dealt
  // with.
  queryUser(0, 0);
  {
    MutexGuard guard(mutex_);
    connectionState_ = 0;
    writePending_ = 0;
    // This also cancels the read that finishWrite may have asked for a moment ago; its completion
    // will not come.
    readPending_ = 0;
    // Late callbacks for the old reference no longer match and are ignored.
    clientRef_ = kMalFreeServerRef;
    if (deviceObject_ == nullptr) return;
    deviceObject_->m_nIsDeviceConnected = 0;
    deviceObject_->m_bDevicePlugged = 0;
    deviceObject_->m_eFlag = kDevFlagFinished;
    tell(MeterLinkEvent::Detached);
  }
  // Give the shell time to take the detach over (it changes 8 to 2), never holding the lock.
  unsigned waited = 0;
  // Waits up to six steps, so a step of 50 ms would give at most 300 ms. The flag is looked at
  // before each sleep, and a shell that has already reacted costs no wait.
  for (int step = 0; step < kDetachWaitSteps; ++step) {
    {
      MutexGuard guard(mutex_);
      if (deviceObject_ == nullptr || deviceObject_->m_eFlag != kDevFlagFinished) break;
    }
    MalSleep(detachWaitStepMs_);
    waited += detachWaitStepMs_;
  }
  eprintf(0, ".. wait for %u ms\n", waited);
}

// ---------------------------------------------------------------------------------------------
// Writing

void OQMALClient::markFailedCommands() {
  if (deviceObject_ == nullptr) return;
  // The number comes from the device data, so it is limited to the slots that exist. With 3
  // commands, slots 0 to 2 become -1 and the others keep the 0 that startRefused gave them.
  int commands = std::clamp(deviceObject_->nNumberOfCommands, 0, stDeviceObject::kMaxCommands);
  for (int i = 0; i < commands; ++i) deviceObject_->nErrorValuesAgainstEachCommand[i] = -1;
}

// A write that stops before it reaches the device server still ends the operation, so that the
// screen waiting for it sees the failure, and leaves nothing staged for a later one to carry; a
// staged part only taints the coming send.
int OQMALClient::refuse(int flags, int result) {
  // A staged part must not end the operation, because the caller still has other parts to stage.
  // finishWrite looks at the mark and fails the whole save.
  if (flags & kWriteStageOnly) {
    stagedFailure_ = true;
    return result;
  }
  ++writesFinished_;
  markFailedCommands();
  if (deviceObject_ != nullptr) deviceObject_->m_eFlag = kDevFlagFinished;
  readMeterAgain();
  return result;
}

// Refuses a write while another runs (its error slots stay as they are), else clears the slots.
bool OQMALClient::startRefused(const char* name) {
  if (writePending_ == 1) {
    eprintf(0, "OQMALClient::%s -- Write pending\n", name);
    return true;
  }
  if (deviceObject_ != nullptr) {
    std::fill(std::begin(deviceObject_->nErrorValuesAgainstEachCommand),
              std::end(deviceObject_->nErrorValuesAgainstEachCommand), 0);
  }
  return false;
}

// The common start of the writes that depend on the meter type: -6 while another write runs, -8
// for a meter of another type, 0 to go on. Callers return a non-zero result as it is and do not
// call refuse, since the operation has already been ended here where that was needed.
int OQMALClient::beginWrite(const char* name, int flags) {
  if (startRefused(name)) return -6;
  if (baselineTop_.meterType != kMeterTypeDosalto) {
    // A staged part leaves the operation alone and just reports the result.
    if (flags & kWriteStageOnly) return -8;
    writePending_ = 1;
    eprintf(1, "OQMALClient::%s not supported\n", name);
    finishWrite(-8);
    return -8;
  }
  return 0;
}

// Sends what was copied in, or does nothing for a staged part. The returned 0 means that the write
// is under way, not that it succeeded; the outcome comes through finishWrite. Writes that found no
// change call this too, so that the waiting screen still gets an end to its operation.
int OQMALClient::sendWrite(int flags) {
  if (flags & kWriteStageOnly) return 0;
  writePending_ = 1;
  unsigned short clientRef = clientRef_;
  mutex_.defer([this, clientRef]() {
    int result = syncMALMeterData(clientRef, 0);
    if (result == 0) return;
    eprintf(1, "OQMALClient: write not sent (%d)\n", result);
    MutexGuard guard(mutex_);
    // The lock was free during the send, and a completion or a detach may have ended this write
    // already. Ending it again would count it twice and could spoil the state of another meter.
    if (writePending_ != 1 || clientRef_ != clientRef) return;
    writePending_ = 0;
    refuse(kWriteSend, result);
  });
  return 0;
}

// Adds the group's bits to those already staged and copies the whole record in. Several groups
// staged one after the other therefore add up in the same record and go out with one send.
int OQMALClient::copyInSecond(uint32_t bits) {
  workingSecond_.changeMask |= bits;
  int result = copyInMeterSecond(clientRef_, &workingSecond_);
  if (result != 0) eprintf(0, "  copyInMeterSecond returned %d\n", result);
  return result;
}

int OQMALClient::copyInTop(uint32_t bits) {
  workingTop_.changeMask |= bits;
  return copyInMeterTop(clientRef_, &workingTop_);
}

// Ends a write for good or ill: it clears the staged bits, counts the write and either marks the
// commands as failed or makes the working records the new baseline.
void OQMALClient::finishWrite(int error) {
  writePending_ = 0;
  ++writesFinished_;
  workingSecond_.changeMask = 0;
  workingSecond_.changeMask2 = 0;
  workingTop_.changeMask = 0;
  // Only what the meter acknowledged counts as held. A part of this save that was refused while
  // staging makes the whole save fail, and its values never reached the meter: the working
  // copies hold them all the same, so the meter's records are read again, as after a failure.
  if (error != 0 || stagedFailure_) {
    eprintf(0, error != 0 ? "Write Error\n" : "Write incomplete: a staged part was refused\n");
    markFailedCommands();
    readMeterAgain();
  } else {
    eprintf(0, "  -- write Complete --\n");
    for (MeterReminder& r : reminders_) r.changed = 0;
    for (MeterTag& t : tags_) t.changed = 0;
    // The change masks were cleared above, so the baseline does not pick up any change bits.
    baselineTop_ = workingTop_;
    baselineSecond_ = workingSecond_;
  }
  // Cleared after the test above, so a refused part fails its own save and not the next one.
  stagedFailure_ = false;
  // Set after success and failure alike. The screen learns which it was from the error slot of
  // each command.
  if (deviceObject_ != nullptr) deviceObject_->m_eFlag = kDevFlagFinished;
}

// Sends the clock without comparing it first, since the meter's clock has moved on since it was
// read. It begins with startRefused and not beginWrite, so it is not tied to one meter type.
int OQMALClient::writeTimeDate(int flags) {
  MutexGuard guard(mutex_);
  if (startRefused("writeTimeDate")) return -6;
  giveHead(workingTop_, kMeterTopSize, kMeterTopRecord);
  if (connectionState_ == 0 || deviceObject_ == nullptr) {
    eprintf(0, "writeTimeDate theDeviceObject NULL\n");
    return -6;
  }
  eprintf(0, "OQMALClient::writeTimeDate\n");
  const stDeviceObject& d = *deviceObject_;
  workingTop_.hour = static_cast<uint8_t>(d.nHour_$time);
  workingTop_.minute = static_cast<uint8_t>(d.nMinutes_$time);
  workingTop_.month = static_cast<uint8_t>(d.nMonth_$date);
  workingTop_.day = static_cast<uint8_t>(d.nDate_$date);
  workingTop_.year = static_cast<uint16_t>(d.nYear_$date);
  int result = copyInTop(kTopChangeDateTime);
  if (result != 0) return refuse(flags, result);
  return sendWrite(flags);
}

// The clock type belongs to MeterTop and the other settings to MeterSecond, so each record is
// copied in under its own bit, and only when one of its values differs.
int OQMALClient::writeMeterSettings(int flags) {
  MutexGuard guard(mutex_);
  int start = beginWrite("writeMeterSettings", flags);
  if (start != 0) return start;
  if (connectionState_ == 0 || deviceObject_ == nullptr) return refuse(flags, -6);
  eprintf(0, "OQMALClient::writeMeterSettings\n");
  const stDeviceObject& d = *deviceObject_;
  if (OQ_TAKE(workingTop_.clockType, d.nClockType_$clktyp)) {
    int result = copyInTop(kTopChangeClockType);
    if (result != 0) return refuse(flags, result);
  }
  bool changed = OQ_TAKE(workingSecond_.language, d.nLanguageID_$lang);
  // The |= makes each comparison run. With a short-circuit || the first change would stop the
  // later fields from being taken into the record.
  changed |= OQ_TAKE(workingSecond_.notificationSound, d.nReminderSoundStatus_$rmndrsnd);
  changed |= OQ_TAKE(workingSecond_.buttonSound, d.nStatusBtnSound);
  if (changed) {
    int result = copyInSecond(kSecondChangeLanguageSounds);
    if (result != 0) return refuse(flags, result);
  }
  return sendWrite(flags);
}

// The three names share one change bit and the patient ID has its own, so a change to the ID alone
// does not mark the names as changed.
int OQMALClient::writeProfile(int flags) {
  MutexGuard guard(mutex_);
  int start = beginWrite("writeProfile", flags);
  if (start != 0) return start;
  if (connectionState_ == 0 || deviceObject_ == nullptr) return 0;
  eprintf(0, "OQMALClient::writeProfile\n");
  const stDeviceObject& d = *deviceObject_;
  uint32_t bits = 0;
  // The widths 59, 9 and 129 are those that fillFromSecond uses for the same device texts; the two
  // places must change together.
  bool names = takeText(workingSecond_.firstName, sizeof workingSecond_.firstName, d.sz_FirstName_$ptname, 59);
  names |= takeText(workingSecond_.lastName, sizeof workingSecond_.lastName, d.sz_SecondName_$ptname, 59);
  names |= takeText(workingSecond_.middleName, sizeof workingSecond_.middleName, d.sz_MiddleName_$ptname, 9);
  if (names) bits |= kSecondChangePatientName;
  if (takeText(workingSecond_.patientId, sizeof workingSecond_.patientId, d.sz_PatientID_$ptid, 129))
    bits |= kSecondChangePatientId;
  if (bits != 0) {
    int result = copyInSecond(bits);
    if (result != 0) return refuse(flags, result);
  }
  return sendWrite(flags);
}

// The groups that compare one or two device fields and copy MeterSecond in with one bit.
#define OQ_SIMPLE_WRITE(NAME, BIT, NEEDS_METER, COMPARE)                     \
  int OQMALClient::NAME(int flags) {                                         \
    MutexGuard guard(mutex_);                                                \
    int start = beginWrite(#NAME, flags);                                    \
    if (start != 0) return start;                                            \
    if (NEEDS_METER && (connectionState_ == 0 || deviceObject_ == nullptr))  \
      return refuse(flags, -6);                                              \
    if (deviceObject_ == nullptr) return refuse(flags, -6);                  \
    const stDeviceObject& d = *deviceObject_;                                \
    MeterSecond& s = workingSecond_;                                         \
    bool changed = false;                                                    \
    COMPARE;                                                                 \
    if (changed) {                                                           \
      int result = copyInSecond(BIT);                                        \
      if (result != 0) return refuse(flags, result);                         \
    }                                                                        \
    return sendWrite(flags);                                                 \
  }

// In each use the COMPARE part sets changed from d (the device data) and s (the working
// MeterSecond). Of these four, writeLogbook also asks for a connected meter; the others need just
// the device data.
OQ_SIMPLE_WRITE(writeWktrend, kSecondChangeWeeklyPattern, false,
                changed = OQ_TAKE(s.weeklyTrendStatus, d.nStatus_$wktrend);
                changed |= OQ_TAKE(s.weeklyTrendLow, d.nTargetRangeLow_$wktrend);
                changed |= OQ_TAKE(s.weeklyTrendHigh, d.nTargetRangeHigh_$wktrend))
OQ_SIMPLE_WRITE(writeInsDose, kSecondChangeDoseIncrement, false,
                changed = OQ_TAKE(s.doseIncrement, d.nDoseIncRate_$insdose))
OQ_SIMPLE_WRITE(writeLogbook, kSecondChangeInsulinLogging, true,
                changed = OQ_TAKE(s.insulinLogging, d.nStatusOfLogInsulinButton$inslog);
                changed |= OQ_TAKE(s.longActingLogging, d.nLogLongActingInsulin$inslog))
OQ_SIMPLE_WRITE(writeFrststrt, kSecondChangeFirstStart, false,
                changed = OQ_TAKE(s.firstStartDone, d.nFrstStrtUpSeq_$frststrt))
#undef OQ_SIMPLE_WRITE

int OQMALClient::writePersonalization(int flags) {
  MutexGuard guard(mutex_);
  int start = beginWrite("writePersonalization", flags);
  if (start != 0) return start;
  if (deviceObject_ == nullptr) return refuse(flags, -6);
  const stDeviceObject& d = *deviceObject_;
  eprintf(0, "OQMALClient::writePersonalization (%d %d)\n", d.nActiveThemeNumber_$actthm, d.nCustomThemeSize_$custthm);
  bool changed = OQ_TAKE(workingSecond_.activeTheme, d.nActiveThemeNumber_$actthm);
  // Theme 0 is the custom theme, the one case in which an image has to go along. For another theme
  // the number is enough, and the stored image is left as it is.
  if (d.nActiveThemeNumber_$actthm == 0) {
    int size = d.nCustomThemeSize_$custthm;
    if (size <= 0) {
      eprintf(0, "writePersonalization custom w/ size=0\n");
      return refuse(flags, -6);
    }
    size = std::min(size, kMeterCustomThemeMax);
    uint8_t image[kMeterCustomThemeMax];
    memcpy(image, d.sz_CustomThemeData_$custthm, static_cast<size_t>(size));
    // The local copy is turned and not the device data, so the screens keep their palette order.
    // The comparison below then sets the meter's order against the meter's order.
    reversePalette(image, static_cast<size_t>(size));
    // The size is compared first, so memcmp runs over images of equal length.
    if (size != workingSecond_.customThemeSize || memcmp(workingSecond_.customTheme, image, static_cast<size_t>(size)) != 0) {
      workingSecond_.customThemeSize = static_cast<uint16_t>(size);
      memcpy(workingSecond_.customTheme, image, static_cast<size_t>(size));
      changed = true;
    }
  }
  if (changed) {
    int result = copyInSecond(kSecondChangeTheme);
    if (result != 0) return refuse(flags, result);
  }
  return sendWrite(flags);
}

// The meter's nine own texts (the three after them are built in) become those of the device
// data, which the reminders editor fills with the texts its reminders use. Each text is taken
// whatever reminder uses it, so none is left behind however many reminders share the others; a
// text the device data holds empty is cleared. True when a text changed.
bool OQMALClient::takeReminderTexts(const stDeviceObject& d) {
  bool changed = false;
  for (int n = 1; n <= kReminderTextSlots; ++n) {
    // Depends on reminders_ holding the new reminders already, so writeReminders must update them
    // before it calls this method.
    const bool used = std::any_of(std::begin(reminders_), std::end(reminders_),
                                  [n](const MeterReminder& r) { return r.reminderType != 0 && r.stringIndex == n; });
    const bool textChanged = takeText(workingSecond_.reminderStrings[n - 1], kMeterTextLength, d.sz_str_$rmndrstr[n - 1],
                                      stDeviceObject::kNoteSize);
    changed |= textChanged;
    // A text that a reminder uses takes the current language even when its words are the same, as
    // does an unused text that was just filled. A text that was just emptied and is not used takes
    // the language of the first text instead.
    if (used || (textChanged && d.sz_str_$rmndrstr[n - 1][0] != '\0')) {
      changed |= OQ_TAKE(workingSecond_.reminderStringLanguage[n - 1], d.nLanguageID_$lang);
    } else if (textChanged) {
      workingSecond_.reminderStringLanguage[n - 1] = static_cast<uint8_t>(d.nLanguageID_$rmndrstr[0]);
    }
  }
  return changed;
}

// Brings the reminders, their order and their texts into the records, checks them and copies them
// in. The reminders go one by one, and MeterSecond with the order and texts follows last.
int OQMALClient::writeReminders(int flags) {
  MutexGuard guard(mutex_);
  int start = beginWrite("writeReminders", flags);
  if (start != 0) return start;
  if (deviceObject_ == nullptr) return refuse(flags, -6);
  stDeviceObject& d = *deviceObject_;
  eprintf(0, "OQMALClient::writeReminders flags %x\n   nReminderCount %d\n", flags, d.nReminderCount$getrmndr);
  // With kWriteForce everything is sent even if nothing differs, as restoreMeter needs.
  bool changed = (flags & kWriteForce) != 0;
  int count = std::clamp(d.nReminderCount$getrmndr, 0, kMeterMaxReminders);
  for (int j = 0; j < kMeterMaxReminders; ++j) {
    MeterReminder& r = reminders_[j];
    // Slots past the count are set to 0, which is how a deleted reminder reaches the meter: with a
    // count of 2, slots 0 and 1 take the device values and the rest are emptied.
    bool held = j < count;
    changed |= OQ_TAKE(r.reminderType, held ? d.nReminderType_$rmndr[j] : 0);
    changed |= OQ_TAKE(r.stringIndex, held ? d.nReminderStringIndex_$rmndr[j] : 0);
    changed |= OQ_TAKE(r.status, held ? d.nStatusOfReminder_$rmndr[j] : 0);
    changed |= OQ_TAKE(r.hour, held ? d.nHH_$rmndr[j] : 0);
    changed |= OQ_TAKE(r.minute, held ? d.nMM_$rmndr[j] : 0);
  }
  if (changed) {
    // The full table is sent and not just the reminders in use, or the emptied slots would not be
    // copied in and the meter would keep the old ones.
    workingTop_.reminderCount = kMeterMaxReminders;
    for (MeterReminder& r : reminders_) r.changed = 1;
  }
  int orderCount = std::clamp(d.nReminderStringOrderCount_$rmdstrorder, 0, kMeterMaxReminders);
  changed |= OQ_TAKE(workingSecond_.reminderOrderCount, orderCount);
  eprintf(0, "  NumberRemindersOrder: %d  ", orderCount);
  for (int i = 0; i < orderCount; ++i) {
    if (OQ_TAKE(workingSecond_.reminderOrder[i], d.nReminderStringOrder_$rmdstrorder[i])) {
      changed = true;
      eprintf(0, " %d", d.nReminderStringOrder_$rmdstrorder[i]);
    }
  }
  eprintf(0, "\n");
  for (const MeterReminder& r : reminders_) {
    // A reminder in use must name a text, and texts are numbered from 1. The check comes before
    // the first copy-in, so nothing of the reminders has been handed over when it refuses.
    if (r.reminderType != 0 && r.stringIndex == 0) {
      eprintf(1, "***** Error Reminder Index 0\n");
      return refuse(flags, -1);
    }
  }
  changed |= takeReminderTexts(d);
  if (!changed) {
    eprintf(0, " -- Unchanged\n");
    return sendWrite(flags);
  }
  int result = copyInFirstReminder(clientRef_, &reminders_[0]);
  if (result != 0) {
    eprintf(0, "  copyInFirstReminder returned %d\n", result);
    return refuse(flags, result);
  }
  // When just the order or the texts changed, the count is still the one from the last read, and
  // that many reminders are copied in.
  for (int j = 1; j < workingTop_.reminderCount && j < kMeterMaxReminders; ++j) {
    result = copyInNextReminder(clientRef_, &reminders_[j]);
    if (result != 0) {
      eprintf(0, "  copyInNextReminder returned %d\n", result);
      return refuse(flags, result);
    }
  }
  result = copyInSecond(kSecondChangeReminders);
  if (result != 0) return refuse(flags, result);
  return sendWrite(flags);
}

// The tables after `current` up to 1023 are tried in turn; the search ends at table 1.
int OQMALClient::findNewTagTable(int current) {
  // From table 5, with 6 and 7 already in the list, the result is 8. A negative current number
  // counts as 0, so the search starts at table 1.
  for (int candidate = std::max(current, 0) + 1; candidate <= kMaxTagTableNumber; ++candidate) {
    if (!isTagTableInList(clientRef_, static_cast<uint16_t>(candidate))) return candidate;
  }
  return 1;
}

// The note texts and their order: either a new tag table or more tags in the current one.
// Returns 0, or -6 when the notes cannot be written.
int OQMALClient::writeNotesTable(bool& changed) {
  stDeviceObject& d = *deviceObject_;
  int oldCount = std::min<int>(workingSecond_.tagOrderCount, kMeterMaxTags);
  int newCount = std::clamp(d.nSmartTagNumber_$tagorder, 0, kMeterMaxTags);
  // Tags can be added to a table but not removed from it or altered in it. Results refer to notes
  // by table number and mask, so changing the tags of an old table would change what its results
  // show.
  bool newTable = newCount < oldCount;
  if (newTable) eprintf(0, "  new table required 1\n");
  // Compares each tag already in the order with the device data; the first difference in position
  // or text is enough to ask for a new table.
  for (int j = 0; j < oldCount && !newTable; ++j) {
    int order = workingSecond_.tagOrder[j];
    const char* tagText = order >= 1 && order <= kMeterMaxTags ? tags_[order - 1].text : "";
    eprintf(0, "compare tag order %d vs %d\n", order, d.nSmartTagOrder_$tagorder[j] + 1);
    eprintf(0, "compare tag text [%.20s] vs [%s]\n", tagText, d.szNotes[j]);
    newTable = order != d.nSmartTagOrder_$tagorder[j] + 1 || strncmp(tagText, d.szNotes[j], 20) != 0;
  }
  // No order is stored, yet the meter has tags: notes chosen now start a table of their own.
  if (oldCount == 0 && workingTop_.tagCount != 0) newTable = newTable || newCount != 0;

  if (newTable) {
    eprintf(0, "  creating new table\n");
    d.nCurrentSTTable = findNewTagTable(d.nCurrentSTTable);
    // The new tags are built apart from szNotes, because the loop after this one overwrites the
    // notes. With the order 1, 0, writing note 1 into slot 0 straight away would lose the text
    // that slot 1 still needs.
    MeterTag fresh[kMeterMaxTags];
    for (int j = 0; j < newCount; ++j) {
      int note = d.nSmartTagOrder_$tagorder[j];
      // A bad index is found before a tag or a note text has been replaced.
      if (note < 0 || note >= kMeterMaxTags) return -6;
      initTag(fresh[j]);
      fresh[j].tagTable = static_cast<uint16_t>(d.nCurrentSTTable);
      fresh[j].changed = 1;
      textOut(fresh[j].text, kMeterTextLength, d.szNotes[note], stDeviceObject::kNoteSize);
    }
    for (int k = 0; k < newCount; ++k) {
      tags_[k] = fresh[k];
      textOut(d.szNotes[k], stDeviceObject::kNoteSize, tags_[k].text, sizeof tags_[k].text);
      // The notes now lie in the order they were chosen, so the order becomes 0, 1, 2 and so on.
      d.nSmartTagOrder_$tagorder[k] = k;
    }
    if (newCount != workingTop_.tagCount) {
      workingTop_.tagCount = static_cast<uint16_t>(newCount);
      workingTop_.changeMask |= kTopChangeWithTags;
    }
    changed = true;
    return 0;
  }

  eprintf(0, "  add to existing table\n");
  // Not negative here, since a smaller count has already led to a new table. With 0 the loop below
  // does not run and changed stays as it was.
  int added = newCount - oldCount;
  if (added > kMeterMaxTags - workingTop_.tagCount) {
    eprintf(0, "too many new tags (max %d current %d new %d)\n", kMeterMaxTags, workingTop_.tagCount, added);
    return -6;
  }
  if (d.nCurrentSTTable < 1 || d.nCurrentSTTable > stDeviceObject::kTagTables) return -6;
  int highest = 0;
  for (int p = oldCount; p < newCount; ++p) {
    int f = d.nSmartTagOrder_$tagorder[p];
    if (f < 0 || f >= kMeterMaxTags) {
      eprintf(0, "  -- bad idx (%d)\n", f + 1);
      return -6;
    }
    eprintf(0, "adding note sz %d k %d [%s]\n", p, f + 1, d.szNotes[f]);
    // A note keeps its index: note f becomes tag slot f of the current table, and order entry f +
    // 1 on the meter.
    initTag(tags_[f]);
    tags_[f].tagTable = static_cast<uint16_t>(d.nCurrentSTTable);
    tags_[f].changed = 1;
    textOut(tags_[f].text, kMeterTextLength, d.szNotes[f], stDeviceObject::kNoteSize);
    // The copy in the note tables is brought up to date too, so results that use this table show
    // the new note without another read.
    textOut(d.szGetAllNotes_$gettags[d.nCurrentSTTable - 1][f], stDeviceObject::kNoteSize, d.szNotes[f],
            stDeviceObject::kNoteSize);
    // writeNotes copies tags in by count, so the count has to reach the highest slot filled here:
    // adding notes 6 and 4 gives a count of 7.
    highest = std::max(highest, f + 1);
    workingTop_.tagCount = static_cast<uint16_t>(highest);
    workingTop_.changeMask |= kTopChangeWithTags;
    changed = true;
  }
  return 0;
}

int OQMALClient::writeNotes(int flags) {
  MutexGuard guard(mutex_);
  int start = beginWrite("writeNotes", flags);
  if (start != 0) return start;
  if (deviceObject_ == nullptr) return refuse(flags, -6);
  stDeviceObject& d = *deviceObject_;
  eprintf(0, "OQMALClient::writeNotes Flags %x\n  new tagorder count %d\n  current countTags %d\n  current ST table %d\n",
          flags, d.nSmartTagNumber_$tagorder, workingTop_.tagCount, d.nCurrentSTTable);
  bool changed = false;
  // Comes first because a new table changes the table number, the order and the notes in the
  // device data, and those are what the comparisons below look at.
  int result = writeNotesTable(changed);
  if (result != 0) return refuse(flags, result);

  if (d.nLangIDCurrent_$taglang != workingSecond_.tagLanguage) {
    // Language 15 is not passed on as a tag language: the meter's own language takes its place, in
    // the device data as well as in the record.
    if (d.nLangIDCurrent_$taglang == 15) d.nLangIDCurrent_$taglang = workingSecond_.language;
    workingSecond_.tagLanguage = static_cast<uint8_t>(d.nLangIDCurrent_$taglang);
    changed = true;
  }
  changed |= OQ_TAKE(workingSecond_.tagTable, d.nCurrentSTTable);
  int orderCount = std::clamp(d.nSmartTagNumber_$tagorder, 0, kMeterMaxTags);
  changed |= OQ_TAKE(workingSecond_.tagOrderCount, orderCount);
  // Back to the meter's numbering from 1, the reverse of the step in fillFromSecond.
  for (int j = 0; j < orderCount; ++j) changed |= OQ_TAKE(workingSecond_.tagOrder[j], d.nSmartTagOrder_$tagorder[j] + 1);
  changed |= OQ_TAKE(workingSecond_.tagsEnabled, d.nTagStatus_$tagsenbl);
  if (!changed) {
    eprintf(0, "Tags Unchanged\n");
    return sendWrite(flags);
  }
  result = copyInFirstTag(clientRef_, &tags_[0]);
  if (result != 0) {
    eprintf(0, "  copyInFirstTag returned %d\n", result);
    return refuse(flags, result);
  }
  // The working count, which writeNotesTable may just have changed, decides how many tags go in.
  for (int j = 1; j < workingTop_.tagCount && j < kMeterMaxTags; ++j) {
    result = copyInNextTag(clientRef_, &tags_[j]);
    if (result != 0) {
      eprintf(0, "  copyInNextTag returned %d\n", result);
      return refuse(flags, result);
    }
  }
  // Carries the tag count. The call is made directly and not through copyInTop, because
  // writeNotesTable has already set the bit if the count changed.
  result = copyInMeterTop(clientRef_, &workingTop_);
  if (result != 0) {
    eprintf(0, "  copyInMeterTop returned %d\n", result);
    return refuse(flags, result);
  }
  result = copyInSecond(kSecondChangeTags);
  if (result != 0) return refuse(flags, result);
  return sendWrite(flags);
}

// Stages all the groups of settings and sends them as one write. The parts take the lock again
// inside this one and work on the same records, so their change bits add up.
int OQMALClient::restoreMeter(int flags) {
  MutexGuard guard(mutex_);
  int start = beginWrite("restoreMeter", flags);
  if (start != 0) return start;
  if (deviceObject_ == nullptr) return refuse(flags, -6);
  // Set before the parts are staged, so that a part which copies MeterTop in carries the restore
  // bit along.
  workingTop_.changeMask |= kTopChangeRestore;
  // The results of the parts are not looked at here: refuse notes a refused part in
  // stagedFailure_, and finishWrite reads it.
  writeProfile(kWriteStageOnly);
  writeMeterSettings(kWriteStageOnly);
  writeLogbook(kWriteStageOnly);
  writeInsDose(kWriteStageOnly);
  writeWktrend(kWriteStageOnly);
  writeNotes(kWriteStageOnly);
  // Forced, so the reminders are sent even when they match the records.
  writeReminders(kWriteStageOnly | kWriteForce);
  // The restore still sends the parts that were taken, but a part that was refused makes the
  // whole restore end as failed (the staged failure stays set for the end of the write).

  const stDeviceObject& d = *deviceObject_;
  MeterSecond& s = workingSecond_;
  // The calculator settings have no write method of their own in this class and are compared here,
  // all under one change bit.
  bool changed = OQ_TAKE(s.calculatorActive, d.nStatusInsulinCalculator_$insenbl);
  changed |= OQ_TAKE(s.calculatorLock, d.nLockStatus_$inslock);
  changed |= OQ_TAKE(s.calculatorIcon, d.nInsCalIconStatus_$inslock);
  changed |= OQ_TAKE(s.calculatorSetup, d.nInsCal_$inscalsetup);
  changed |= OQ_TAKE(s.calculatorSetupStatus, d.nInscalSetupStatus_$inscalsetup);
  changed |= OQ_TAKE(s.foodUnits, d.nCalculateFoodEnter_$calfdent);
  changed |= OQ_TAKE(s.carbRatioByTime, d.nSetCarbRatioByTimeDay_$carbgm);
  changed |= OQ_TAKE(s.servingRatioByTime, d.nSetCarbRatioByTimeDay_$carbsrv);
  changed |= takeArray(s.carbRatios, d.nCarbRatioPerGrams_$carbgm, stDeviceObject::kTimeSlots);
  changed |= takeArray(s.servingRatios, d.nInsulinUnit_$carbsrv, stDeviceObject::kTimeSlots);
  changed |= OQ_TAKE(s.correctionSetup, d.nCorrectionSetUpStatus_$corsetup);
  changed |= OQ_TAKE(s.servingDefinition, d.nGramOfCarbs_$crbsrv);
  changed |= takeArray(s.mealDoses, d.nUnitsOfInsulin_$mlcalset, stDeviceObject::kMealCount);
  changed |= OQ_TAKE(s.correctionType, d.nCorrEntry_$corentry);
  changed |= OQ_TAKE(s.glucoseDropByTime, d.nSetBGDropByTimeDay_$bgdrop);
  changed |= OQ_TAKE(s.targetByTime, d.nSettrgtTypeByTimeDay_$bgtrgt);
  changed |= OQ_TAKE(s.targetRangeByTime, d.nSettrgtTypeByTimeDay_$bgtgrng);
  changed |= takeArray(s.glucoseDrops, d.nDropRatio_$bgdrop, stDeviceObject::kTimeSlots);
  changed |= takeArray(s.targets, d.nTargetRatio_$bgtrgt, stDeviceObject::kTimeSlots);
  changed |= takeArray(s.targetRangeLow, d.nTargetRatioLowRange_$bgtgrng, stDeviceObject::kTimeSlots);
  changed |= takeArray(s.targetRangeHigh, d.nTargetRatioHighRange_$bgtgrng, stDeviceObject::kTimeSlots);
  changed |= OQ_TAKE(s.insulinOnBoard, d.nEnableDisableInsulinInBody_$insdur);
  changed |= OQ_TAKE(s.insulinDuration, d.nInsulinDuration_$insdur);
  if (changed) {
    int result = copyInSecond(kSecondChangeCalculator);
    if (result != 0) return refuse(flags, result);
  } else {
    eprintf(0, "OQMALClient::restoreMeter -- no changes found\n");
  }
  return sendWrite(flags);
}

// ---------------------------------------------------------------------------------------------
// Status and small operations

int OQMALClient::updateTimeDate() {
  MutexGuard guard(mutex_);
  if (connectionState_ == 0 || deviceObject_ == nullptr) return 0;
  // While a read or a write runs, the device data belongs to it: the clock refresh waits, so
  // that it can never mark an unfinished operation as finished.
  if (writePending_ == 1 || readPending_ == 1) return 0;
  // Uses the baseline and does not ask the meter; MALOnDataUpdate keeps its clock up to date.
  const MeterTop& t = baselineTop_;
  eprintf(0, "OQMALClient::updateTimeDate  Date (Y %d M %d D %d)  Time (%d:%d)\n", t.year, t.month, t.day, t.hour,
          t.minute);
  stDeviceObject& d = *deviceObject_;
  d.nHour_$time = t.hour;
  d.nMinutes_$time = t.minute;
  d.nMonth_$date = t.month;
  d.nDate_$date = t.day;
  d.nYear_$date = t.year;
  d.nDateFmt_$datefmt = t.dateFormat;
  d.nClockType_$clktyp = t.clockType;
  d.m_eFlag = kDevFlagFinished;
  d.m_nIsDeviceConnected = 1;
  d.m_bDevicePlugged = 0;
  return 0;
}

// Marks the update as running and hands a copy of the image to the server. The return value is 0
// in each case; a failed start shows up in the firmware fields of the device data.
int OQMALClient::updateFirmware(const void* image, size_t length) {
  MutexGuard guard(mutex_);
  if (deviceObject_ != nullptr) {
    deviceObject_->m_bUpdateFirmware = kFirmwareUpdateRunning;
    deviceObject_->m_bUpdateFirmwareStatus = 0;
    deviceObject_->m_eFlag = kDevFlagFinished;
  }
  // The image can be large: it goes out after the lock is released; a failed send ends the
  // update as failed.
  unsigned short clientRef = clientRef_;
  // The caller's buffer may be gone when the deferred send runs, so the bytes are copied and
  // shared with the lambda. A null image gives an empty copy whatever the length says.
  auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<const uint8_t*>(image),
                                                      static_cast<const uint8_t*>(image) + (image ? length : 0));
  mutex_.defer([this, clientRef, bytes]() {
    // The class name in the call picks the base class method; without it the lambda would call
    // this method again.
    int result = MALClient::updateFirmware(clientRef, bytes->data(), bytes->size());
    if (result == 0) return;
    eprintf(1, "OQMALClient::updateFirmware not started (%d)\n", result);
    MutexGuard guard(mutex_);
    if (deviceObject_ == nullptr) return;
    deviceObject_->m_bUpdateFirmware = kFirmwareUpdateFailed;
    deviceObject_->m_bUpdateFirmwareStatus = static_cast<int8_t>(result);
    deviceObject_->m_eFlag = kDevFlagFinished;
  });
  return 0;
}

// The meaning of value depends on done. With done 0 it is the percentage: 45 shows 45 and the
// update stays running. With done set it is the result: 0 gives 100 percent and done, anything
// else gives failed.
void OQMALClient::MALfirmwareUpdateProgress(unsigned short clientRef, int done, int value) {
  eprintf(0, "OQMALClient::MALfirmwareUpdateProgress clientRef %x  done %d prog %d\n", clientRef, done, value);
  MutexGuard guard(mutex_);
  if (deviceObject_ == nullptr) return;
  stDeviceObject& d = *deviceObject_;
  d.m_bUpdateFirmware = kFirmwareUpdateRunning;
  if (done != 0) {
    if (value != 0) {
      d.m_bUpdateFirmware = kFirmwareUpdateFailed;
    } else {
      d.m_nUpdationPercent = 100;
      d.m_bUpdateFirmware = kFirmwareUpdateDone;
    }
    // Keeps the low byte as a signed number, so a value of 255 or -1 is stored as -1.
    d.m_bUpdateFirmwareStatus = static_cast<int8_t>(value & 0xFF);
  } else {
    d.m_nUpdationPercent = value;
  }
  d.m_eFlag = kDevFlagFinished;
}

// These reports go to the log and leave the device data unchanged.
void OQMALClient::MALISOUpdateProgress(unsigned short clientRef, int done, int value) {
  eprintf(0, "OQMALClient::MALISOUpdateProgress clientRef %x  done %d prog %d\n", clientRef, done, value);
}

// The baseline is not cleared by a detach, so the state is tested first; otherwise the type of the
// last meter would still be reported. While a meter waits for its connect the answer is 0.
int OQMALClient::getMeterType() {
  MutexGuard guard(mutex_);
  return connectionState_ == 1 ? baselineTop_.meterType : 0;
}

bool OQMALClient::isLegacy() {
  MutexGuard guard(mutex_);
  return connectionState_ != 0 &&
         (baselineTop_.meterType == kMeterTypeLegacyZentry || baselineTop_.meterType == kMeterTypeLegacyVantrel);
}

// -1 stands for no meter, which keeps it apart from a family number of 0.
int OQMALClient::getLegacyMeterFamily() {
  MutexGuard guard(mutex_);
  return connectionState_ != 0 ? baselineTop_.legacyFamily : -1;
}

// The class name is needed here: without it the method would call itself without end.
int OQMALClient::setAutoLaunch(bool flag) { return MALClient::setAutoLaunch(flag); }

bool OQMALClient::getAutoLaunch() {
  bool on = MALClient::getAutoLaunch();
  eprintf(0, "OQMALClient::getAutoLaunch returning %d\n", on ? 1 : 0);
  return on;
}

// Sends four bytes, the response code and then the answer, each as a 16-bit value. Without a taken
// meter nothing is sent. The lock is held just while the reference is fetched.
void OQMALClient::sendMeterStatusRsp(uint16_t answer) {
  unsigned short clientRef = takenClientRef();
  if (clientRef == kMalFreeServerRef) return;
  uint8_t data[4];
  malPutU16(data, kServerMeterStateUpdateRsp);
  malPutU16(data + 2, answer);
  sendPrivDataToServer(clientRef, data, sizeof data);
}

void OQMALClient::initReminder(MeterReminder& reminder) {
  reminder = MeterReminder{};
  giveHead(reminder, kMeterReminderSize, kMeterReminderRecord);
}

void OQMALClient::initTag(MeterTag& tag) {
  tag = MeterTag{};
  giveHead(tag, kMeterTagSize, kMeterTagRecord);
}

// Turns round the order of the 16 four-byte palette entries that start at byte 54 of the image.
// Entry 0 (bytes 54-57) changes places with entry 15 (bytes 114-117), entry 1 with entry 14, and
// so on. A second call restores the order, so reading and writing use the same method.
void OQMALClient::reversePalette(uint8_t* image, size_t size) {
  constexpr size_t kPaletteStart = 54;
  constexpr size_t kPaletteEntries = 16;
  constexpr size_t kColoursUsed = 46;
  // An image under 118 bytes (54 + 4 * 16) does not hold the whole palette and is left untouched;
  // this covers an empty theme.
  if (image == nullptr || size < kPaletteStart + 4 * kPaletteEntries) return;
  for (size_t j = 0; j < kPaletteEntries / 2; ++j) {
    uint8_t* a = image + kPaletteStart + 4 * j;
    uint8_t* b = image + kPaletteStart + 4 * (kPaletteEntries - 1 - j);
    std::swap_ranges(a, a + 4, b);
  }
  // Writes 16 into the colour count of the bitmap header, so that the header agrees with the
  // palette handled here.
  malPutU32(image + kColoursUsed, static_cast<uint32_t>(kPaletteEntries));
}

#undef OQ_TAKE
