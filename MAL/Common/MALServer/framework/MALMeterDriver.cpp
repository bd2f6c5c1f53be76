/*
 * Runs a text command protocol with a meter over a transport, one command at a time. SendCommand
 * queues a command, SendNextCommand writes the front one, and BytesRecieved gathers its answer,
 * has OnVerifyRsp judge it, then sends it again or finishes it, calls its handler and starts the
 * next. CommandTimer feeds silence into the same path as a receive without data. queueLock guards
 * the queue and is released before a handler runs, so handlers can queue more commands. Timers and
 * posted work carry the meter ID instead of a pointer and look the driver up again, so one that is
 * gone is simply not found.
 */
#include "MALMeterDriver.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "MalRunLoop.h"

namespace {
// allMeters is changed on the run loop and searched from client threads too.
std::recursive_mutex& registryLock() {
  // A function-local static is built on first use, so the registry does not depend on the order in
  // which globals are initialised.
  static std::recursive_mutex lock;
  return lock;
}
std::vector<MeterDriver*>& allMeters() {
  static std::vector<MeterDriver*> drivers;
  return drivers;
}
uint32_t lastMeterID = 0;
// Reserved as "no meter": the constructor does not hand it out, and both FindMeter functions
// reject it at once.
constexpr uint32_t kNoMeter = 0xFFFFFFFF;
}  // namespace

MeterDriver::MeterDriver(uint32_t transportID, MALTransportManager* transport, MeterAttachCallback attachCallback)
    : transportID(transportID), transport(transport), attachCallback(std::move(attachCallback)) {
  eprintf(0, "MeterDriver::MeterDriver()\n");
  std::lock_guard<std::recursive_mutex> guard(registryLock());
  lastMeterID += 1;
  // When the counter reaches the reserved value, numbering starts again at 1, so 0 is not handed
  // out either.
  if (lastMeterID == kNoMeter) lastMeterID = 1;
  meterID = lastMeterID;
  queueLock = MalCreateLock();
  // Remembers the loop and thread that construct the driver. SendCommand sends directly on that
  // thread and posts to that loop from others, so the driver has to be created on the loop that
  // serves it.
  loop_ = &MalRunLoop::current();
  loopThread_ = std::this_thread::get_id();
  commandTimer = MalCreateTimer(kCommandTickMs, true, &MeterDriver::CommandTimer,
                                timerContext(meterID));
  allMeters().push_back(this);
}

MeterDriver::~MeterDriver() {
  {
    std::lock_guard<std::recursive_mutex> guard(registryLock());
    auto& drivers = allMeters();
    // Leaving the registry comes first: from here on a timer tick or posted call that looks up the
    // ID finds nothing.
    drivers.erase(std::remove(drivers.begin(), drivers.end(), this), drivers.end());
    eprintf(0, "num meters:%d\n", static_cast<int>(drivers.size()));
  }
  MalCancelTimer(commandTimer);
  // Also takes back the in-flight mark of a half-sent command, which lets the loop below delete
  // it.
  stopPacing();
  MalLock(queueLock);
  // A command another thread is still writing is only taken off the list.
  for (MeterCommand* command : commandQueue) {
    if (command->inFlight == 0) delete command;
  }
  for (MeterCommand* command : finishedCommands) {
    if (command->inFlight == 0) delete command;
  }
  commandQueue.clear();
  finishedCommands.clear();
  MalUnLock(queueLock);
  MalFreeLock(queueLock);
}

// The lock covers the search alone and does not keep the driver alive after the return.
MeterDriver* MeterDriver::FindMeter(uint32_t id) {
  if (id == kNoMeter) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(registryLock());
  for (MeterDriver* driver : allMeters()) {
    if (driver->meterID == id) return driver;
  }
  return nullptr;
}

MeterDriver* MeterDriver::FindMeter(MALTransportManager* transport, uint32_t id) {
  if (id == kNoMeter) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(registryLock());
  for (MeterDriver* driver : allMeters()) {
    // Both parts must match, so equal transport IDs on two transports do not get mixed up.
    if (driver->transport == transport && driver->transportID == id) return driver;
  }
  return nullptr;
}

int MeterDriver::meterCount() {
  std::lock_guard<std::recursive_mutex> guard(registryLock());
  return static_cast<int>(allMeters().size());
}

bool MeterDriver::ReadAllMeterData(MeterDoneCallback callback, void* context) {
  if (readPending) return false;
  readDoneCallback = std::move(callback);
  readDoneContext = context;
  // Set before ReadMeter runs, so that a read which completes inside that call clears the flag
  // afterwards and not before. A refused read returns false without calling the callback.
  readPending = true;
  // A read the family does not start must not leave the driver busy for ever.
  if (!ReadMeter()) {
    readPending = false;
    return false;
  }
  return true;
}

bool MeterDriver::ReadPartialMeterData(MeterDoneCallback callback, uint16_t mask, void* context) {
  eprintf(0, "MeterDriver::ReadPartialMeterData: %x\n", mask);
  if (readPending) return false;
  readDoneCallback = std::move(callback);
  readDoneContext = context;
  readPending = true;
  if (!ReadPartialMeter(mask)) {
    readPending = false;
    // As in ReadAllMeterData, false means that the callback is not called from here.
    return false;
  }
  return true;
}

bool MeterDriver::WriteMeterRecords(MeterDataRecord* records, int count, MeterDoneCallback callback, void* context) {
  if (writePending) {
    eprintf(0, "MeterDriver::WriteMeterRecords busy error\n");
    return false;
  }
  writeDoneCallback = std::move(callback);
  writeDoneContext = context;
  writePending = true;
  // A write the family refuses ends here: the caller answers it, and later writes are not
  // refused as busy.
  if (!WriteRecords(records, count)) {
    writePending = false;
    return false;
  }
  return true;
}

bool MeterDriver::ReadPartialMeter(uint16_t mask) {
  eprintf(0, "MeterDriver::ReadPartialMeter: %x\n", mask);
  // The base version ignores the mask and reads everything; a family that can read parts has to
  // override it.
  return ReadMeter();
}

bool MeterDriver::getAutoLaunch() {
  eprintf(0, "MeterDriver::getAutoLaunch()\n");
  return true;
}

void MeterDriver::setAutoLaunch(bool on) { eprintf(0, "MeterDriver::setAutoLaunch: %d\n", on ? 1 : 0); }

int MeterDriver::startFirmwareUpdate(MalClientId, uint8_t*, int) { return -1; }
int MeterDriver::startIsoUpdate(MalClientId, uint8_t*, int) { return -1; }

void MeterDriver::BytesReceivedUnsolic(const uint8_t* data, int length, bool noData) {
  if (noData || data == nullptr) return;
  // The copy adds the terminator that printSafe relies on. It keeps at most 63 bytes, and a
  // negative length counts as 0.
  std::string text(reinterpret_cast<const char*>(data), static_cast<size_t>(std::clamp(length, 0, 63)));
  eprintf(0, "MeterDriver::BytesReceivedUnsolic unexpected data [%s]\n", printSafe(text.c_str()));
}

void MeterDriver::SendCommand(const char* text, MeterResponseHandler handler, void* context, uint32_t timeoutMs,
                              int retryLimit) {
  auto* command = new (std::nothrow) MeterCommand;
  if (command == nullptr) {
    eprintf(1, "Failed to allocate MeterCommand\n");
    return;
  }
  command->handler = std::move(handler);
  command->context = context;
  command->timeoutMs = timeoutMs;
  command->retryLimit = retryLimit;
  // A command without text is a marker: its handler runs when the queue reaches it, thus after the
  // commands before it have ended, and nothing is sent.
  command->completionOnly = text == nullptr || text[0] == '\0';
  if (!command->completionOnly) command->text = text;
  MalLock(queueLock);
  eprintf(0, "SendCommand (%d)\n", static_cast<int>(commandQueue.size()));
  // Read under the lock together with the push. Whoever fills an empty queue starts the sending;
  // otherwise the end of the command in front brings up the next.
  bool wasEmpty = commandQueue.empty();
  commandQueue.push_back(command);
  MalUnLock(queueLock);
  if (!wasEmpty) return;
  if (std::this_thread::get_id() == loopThread_) {
    SendNextCommand();
    return;
  }
  // Commands queued on another thread go out from the driver's run loop.
  uint32_t id = meterID;
  loop_->post([id]() {
    if (MeterDriver* driver = FindMeter(id)) driver->SendNextCommand();
  });
}

void MeterDriver::SendNextCommand() {
  for (;;) {
    MalLock(queueLock);
    eprintf(0, "SendNextCommand (%d) ...\n", static_cast<int>(commandQueue.size()));
    // A sent command at the front still waits for its answer, which makes extra calls harmless and
    // keeps one command on the wire at a time.
    if (commandQueue.empty() || commandQueue.front()->sent) {
      MalUnLock(queueLock);
      return;
    }
    MeterCommand* command = commandQueue.front();
    // A retry passes here as well, so the remains of the failed answer are dropped before the text
    // goes out again.
    command->reply.clear();
    command->ticks = 0;
    command->sent = true;
    if (command->completionOnly) {
      eprintf(0, "Compl Only\n");
      commandQueue.pop_front();
      MalUnLock(queueLock);
      // Called without the lock, and with an empty reply that counts as good.
      if (command->handler) command->handler(this, command->reply.data(), true, command->context);
      MalLock(queueLock);
      finishedCommands.push_back(command);
      MalUnLock(queueLock);
      continue;
    }
    eprintf(0, "%s: sending\n%s\n", MalTimestamp(), printSafe(command->text.c_str()));
    // Marks the text as in use before the lock is released. While the count is above 0,
    // CommandTimer does not count towards the time-out and deleteFinished leaves the command
    // alone.
    command->inFlight = 1;
    MalUnLock(queueLock);
    SendAscii(command, 10);
    MalInterlockedDecrement(&command->inFlight);
    return;
  }
}

bool MeterDriver::writePiece(const char* bytes, size_t length) {
  return transport->write(transportID, reinterpret_cast<const uint8_t*>(bytes), static_cast<int>(length)) == 0;
}

namespace {
// Returns the index just behind the next LF: for "ab\ncd" it is 3 from start 0, then 5, the end of
// the text, from start 3.
size_t endOfLine(const std::string& text, size_t start) {
  size_t feed = text.find('\n', start);
  // Text after the last LF goes out too.
  return feed == std::string::npos ? text.size() : feed + 1;
}
}  // namespace

// Lines go out one at a time with a pause between them so that the meter can take each line. The
// pause runs on a timer, never as a sleep: the meter only takes more text after it has granted
// credit, and those grants arrive on this same run loop.
void MeterDriver::SendAscii(MeterCommand* command, int pauseMs) {
  // There is one slot for paced text, so whatever is still running is ended before it is used
  // again.
  stopPacing();
  if (sendFailed || transport == nullptr) return;
  const std::string& text = command->text;
  const size_t first = endOfLine(text, 0);
  // A text of one line is finished here, and so is a failed write; neither needs the timer. After
  // a failure the command stays queued and ends or repeats through its time-out.
  if (!writePiece(text.data(), first) || first >= text.size()) return;
  // The command stays in flight, and so its time-out waits, until its last line is out.
  command->inFlight = command->inFlight + 1;  // only the run loop marks and clears it here
  paced_.command = command;
  paced_.next = first;
  paced_.timer = MalCreateTimer(static_cast<uint32_t>(std::max(pauseMs, 1)), true, &MeterDriver::PaceTimer,
                                timerContext(meterID));
}

void MeterDriver::PaceTimer(MALTimer*, void* user) {
  if (MeterDriver* driver = FindMeter(timerMeterID(user))) driver->sendPacedLine();
}

void MeterDriver::sendPacedLine() {
  MeterCommand* command = paced_.command;
  if (command == nullptr) return;
  const std::string& text = command->text;
  const size_t end = endOfLine(text, paced_.next);
  const bool written = !sendFailed && writePiece(text.data() + paced_.next, end - paced_.next);
  paced_.next = end;
  // The timer goes on by itself until this stops it, after the last line or the first write that
  // fails.
  if (!written || end >= text.size()) stopPacing();
}

void MeterDriver::stopPacing() {
  if (paced_.command == nullptr) return;
  MalCancelTimer(paced_.timer);
  // Pairs with the extra count added in SendAscii. The slot is emptied right after, so a second
  // call does nothing and the count cannot drop twice.
  MalInterlockedDecrement(&paced_.command->inFlight);
  paced_ = PacedText{};
}

int MeterDriver::getCountOfCommandQueue() {
  MalLock(queueLock);
  int count = static_cast<int>(commandQueue.size());
  MalUnLock(queueLock);
  return count;
}

void MeterDriver::finishFront(MeterCommand* command, bool ok) {
  // Called with queueLock held and `command` at the front; returns with the lock released.
  commandQueue.pop_front();
  // Each send that got no answer may still be answered later. The reply and the number of such
  // sends are kept so that isLateAnswer can recognise them; this happens before the handler, which
  // gets a writable pointer to the text.
  if (ok && command->silentSends > 0) {
    lateAnswer_ = command->reply;
    lateAnswersDue_ = command->silentSends;
  }
  MalUnLock(queueLock);
  if (command->handler) command->handler(this, command->reply.data(), ok, command->context);
  MalLock(queueLock);
  // Put on the finished list only after the handler has returned, because the timer deletes from
  // that list while the handler would still be using the reply.
  finishedCommands.push_back(command);
  MalUnLock(queueLock);
  if (!ok) commandFailed = true;
}

void MeterDriver::BytesRecieved(const uint8_t* data, int length, bool noData) {
  MalLock(queueLock);
  if (commandQueue.empty()) {
    MalUnLock(queueLock);
    BytesReceivedUnsolic(data, length, noData);
    return;
  }
  MeterCommand* command = commandQueue.front();
  // Stays as it is when no data came, so a time-out or transport error takes the same path as a
  // bad reply.
  int code = kVerifyRetry;
  if (!noData) {
    // Restarted by each piece that arrives, so the time-out measures silence and not the length of
    // the whole answer.
    command->ticks = 0;
    if (data != nullptr && length > 0) command->reply.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    // Judges all text gathered so far, not just the new piece, since an answer may arrive split
    // anywhere.
    code = OnVerifyRsp(command->reply.data(), static_cast<int>(command->reply.size()));
    if (code == kVerifyGood && isLateAnswer(command->reply)) code = kVerifyDiscard;
  }
  if (code == kVerifyWaitMore || code == kVerifyDiscard) {
    // A discarded answer is dropped while the command stays marked as sent, so the next bytes
    // start a fresh reply for it.
    if (code == kVerifyDiscard) command->reply.clear();
    MalUnLock(queueLock);
    return;
  }
  // A command that ends or goes out again sends nothing more of its text.
  if (paced_.command == command) stopPacing();
  switch (code) {
    case kVerifyRetry:
      // The first send is not counted: with a retryLimit of 2 the text goes out up to three times.
      if (command->retryCount < command->retryLimit) {
        command->retryCount++;
        if (noData) command->silentSends++;
        // Clearing the mark is what makes SendNextCommand below send the same front command again.
        command->sent = false;
        MalUnLock(queueLock);
      } else {
        // finishFront releases queueLock itself, so these branches must not unlock it.
        finishFront(command, false);
      }
      break;
    case kVerifyFailed:
      finishFront(command, false);
      break;
    default:
      finishFront(command, true);
      break;
  }
  SendNextCommand();
}

bool MeterDriver::isLateAnswer(const std::string& reply) {
  // Called with queueLock held.
  if (lateAnswersDue_ == 0 || reply != lateAnswer_) return false;
  // One match uses up one expected answer: after two silent sends, at most two repeats of the same
  // text are dropped, and a third is taken as a real reply.
  --lateAnswersDue_;
  eprintf(0, "MeterDriver: late answer of an earlier command thrown away\n");
  return true;
}

// Expects queueLock to be held, as CommandTimer does. Commands whose text is still being written
// stay on the list until a later tick.
void MeterDriver::deleteFinished() {
  for (auto it = finishedCommands.begin(); it != finishedCommands.end();) {
    if ((*it)->inFlight == 0) {
      delete *it;
      it = finishedCommands.erase(it);
    } else {
      ++it;
    }
  }
}

void MeterDriver::CommandTimer(MALTimer*, void* user) {
  MeterDriver* driver = FindMeter(timerMeterID(user));
  // Skips the tick when the lock is taken instead of making the run loop wait; the next tick does
  // the work.
  if (driver == nullptr || !MalTryLock(driver->queueLock)) return;
  driver->deleteFinished();
  bool timedOut = false;
  if (!driver->commandQueue.empty()) {
    MeterCommand* front = driver->commandQueue.front();
    if (front->inFlight == 0) {
      front->ticks++;
      // The comparison is strict: if the quotient is 30, the command times out on the 31st tick
      // without data.
      if (front->ticks > static_cast<int32_t>(front->timeoutMs / kCommandTickMs)) {
        front->ticks = 0;
        timedOut = true;
      }
    }
  }
  MalUnLock(driver->queueLock);
  // Has to come after the unlock, because BytesRecieved takes queueLock itself.
  if (timedOut) driver->BytesRecieved(nullptr, 0, true);
}

int MeterDriver::TransportEventHandler(MALTransportManager* transport, uint32_t transportID, uint32_t eventCode,
                                       uint32_t value1, uint32_t) {
  MeterDriver* driver = FindMeter(transport, transportID);
  if (driver == nullptr) {
    eprintf(0, "MeterDriver::TransportEventHandler: evt(%d) meter not found\n", eventCode);
    return 0;
  }
  switch (eventCode) {
    case kTMCharAvail: {
      // value1 is the number of bytes ready to read; with none, or while input is ignored, the
      // event counts as handled.
      if (driver->ignoreInput || value1 == 0) return 1;
      auto* buffer = static_cast<uint8_t*>(MalAlloc(static_cast<long>(value1)));
      if (buffer == nullptr) {
        eprintf(1, "Failed to allocate read buffer\n");
        return 1;
      }
      int count = transport->read(transportID, buffer, static_cast<int>(value1));
      if (count > 0) driver->BytesRecieved(buffer, count, false);
      MalFree(buffer);
      return 1;
    }
    case kTMError:
      // An error is treated like a time-out, so it uses up one retry of the waiting command.
      driver->BytesRecieved(nullptr, 0, true);
      return 1;
    case kTMSendFailed:
      // From here on SendAscii and sendPacedLine write nothing, so commands still queued run into
      // their time-outs.
      driver->sendFailed = true;
      return 1;
    case kTMAttach:
    case kTMDetach:
    case kTMFwProgress:
    case kTMFwDone:
    case kTMIsoProgress:
    case kTMIsoDone:
    case kTMVersion:
      // Known events that need nothing done here; they return 1, unlike unknown ones, which are
      // logged and return 0.
      return 1;
    default:
      eprintf(0, "TransportEventHandler: %d unknown event\n", eventCode);
      return 0;
  }
}

void MeterDriver::ReadMeterComplete(bool ok) {
  // Cleared before the callback, so the driver no longer counts as busy while that runs.
  readPending = false;
  if (readDoneCallback) readDoneCallback(this, readDoneContext, ok);
}

void MeterDriver::WriteRecordsComplete(bool ok) {
  writePending = false;
  if (writeDoneCallback) writeDoneCallback(this, writeDoneContext, ok);
}

bool MeterDriver::ChangesPending() {
  if (meterData == nullptr || meterData->meterTop == nullptr) return false;
  bool pending = false;
  uint32_t top = meterData->meterTop->changeMask;
  if (top != 0) {
    eprintf(0, " Top %x ", top);
    pending = true;
  }
  if (const MeterSecond* second = meterData->meterSecond) {
    if (second->changeMask != 0 || second->changeMask2 != 0) {
      eprintf(0, " Sec %x Sec2 %x", second->changeMask, second->changeMask2);
      pending = true;
    }
    // The count is limited to the room in the array, since tagCount is a number taken from the
    // meter's reply.
    int tags = std::min<int>(meterData->meterTop->tagCount, meterData->maxTags);
    for (int i = 0; i < tags; ++i) {
      if (meterData->tags[i].changed != 0) {
        eprintf(0, " Tag%d %x", i, meterData->tags[i].changed);
        // The loop does not stop at the first change, so that the log names every changed tag.
        pending = true;
      }
    }
    int reminders = std::min<int>(meterData->meterTop->reminderCount, meterData->maxReminders);
    for (int i = 0; i < reminders; ++i) {
      if (meterData->reminders[i].changed != 0) {
        eprintf(0, " Rem%d %x", i, meterData->reminders[i].changed);
        pending = true;
      }
    }
  }
  eprintf(0, "\n");
  return pending;
}

const char* MeterDriver::printSafe(const char* text) {
  // The result points into this one buffer and holds until the next call, so two results cannot be
  // used in the same log line. A null text gives an empty string.
  logText.clear();
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
    if (*p == '\r') {
      logText += "\\r";
    } else if (*p == '\n') {
      logText += "\\n";
    } else {
      logText.push_back(*p);
    }
  }
  return logText.c_str();
}
