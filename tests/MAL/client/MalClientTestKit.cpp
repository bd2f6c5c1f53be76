/*
 * Plays the server side of a MAL connection over a real loopback socket and records what the
 * client under test reports back. A test usually creates a TempRoot, starts a FakeMalServer, lets
 * serveLogin accept and answer the client, then calls the send functions and waits on a
 * RecordingClient. FakeMalServer starts no thread: its socket calls run on the caller's thread,
 * and incoming bytes normally pass through reader_ to become frames. RecordingClient's callbacks
 * append to events_ under mutex_ and wake waitFor, so tests can wait for events instead of
 * sleeping. The record builders at the end supply payloads for sendRecord.
 */
#include "MalClientTestKit.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Eventually.h"
#include "LoopbackAddress.h"
#include "VantrelPath.h"

namespace maltest {

namespace {
using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as "wait forever". Fractions are cut off, so
// 0.9 ms left gives 0, which still polls once without blocking.
int remainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

const MalKey kTestReadWriteKey = {{'t', 'e', 's', 't', 'R', 'W', 0x5A, 0xA5}};
const MalKey kTestLaunchKey = {{'t', 'e', 's', 't', 'L', 'C', 0x5A, 0xA5}};

// ---------------------------------------------------------------- TempRoot

TempRoot::TempRoot() {
  // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to a
  // literal.
  char folder[] = "/tmp/malclient-XXXXXX";
  if (mkdtemp(folder) != nullptr) path_ = folder;
  // The environment belongs to the whole process and the destructor unsets the variable without
  // restoring an earlier value, so the lives of two TempRoots must not overlap.
  setenv("VANTREL_ROOT", path_.c_str(), 1);
}

TempRoot::~TempRoot() {
  unsetenv("VANTREL_ROOT");
  // The error_code overload reports file system errors here instead of throwing them out of a
  // destructor.
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

// A failed ASSERT leaves only this function; the calling test goes on unless it checks for the
// failure itself.
void TempRoot::writeServerPrefs(uint16_t tcpPort) const {
  std::string folder = vantrel::rootPath("/Library/Preferences");
  ASSERT_TRUE(vantrel::makeFolders(folder));
  std::string text = "initialTcpPort 5327\r\ntcpPort " + std::to_string(tcpPort) +
                     "\r\ndisableStereo 0\r\ndisableStrip 0\r\nFlags 0\r\nMalUUID x\r\n";
  text.push_back('\0');
  ASSERT_TRUE(vantrel::writeFileAtomically(folder + "/com.merinth.mal.mal", text));
  MalLoginKeys keys;
  keys.readWrite = kTestReadWriteKey;
  keys.readOnly = {{'t', 'e', 's', 't', 'R', 'O', 0x5A, 0xA5}};
  keys.launch = kTestLaunchKey;
  ASSERT_TRUE(vantrel::writeFileAtomically(malKeyFilePath(), malLoginKeysText(keys), 0640));
}

// Binding to port 0 makes the kernel pick an unused port, which getsockname reads back. Once the
// socket is closed nothing reserves the number, so use it soon.
uint16_t freePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = vantrel_test::loopbackAddress(0);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// ---------------------------------------------------------------- FakeMalServer

FakeMalServer::FakeMalServer(uint16_t port) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  // Lets a new server bind a fixed port while connections of an earlier one linger in TIME_WAIT,
  // as when a test restarts the server.
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address = vantrel_test::loopbackAddress(port);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 4) != 0) {
    ADD_FAILURE() << "fake server cannot listen on port " << port << ": " << strerror(errno);
  }
  // Needed for port 0, where only the kernel knows the number it chose.
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
}

FakeMalServer::~FakeMalServer() {
  dropClient();
  if (listener_ >= 0) close(listener_);
}

bool FakeMalServer::acceptClient(int timeoutMs) {
  dropClient();
  pollfd waiting{listener_, POLLIN, 0};
  if (poll(&waiting, 1, timeoutMs) <= 0) return false;
  client_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  // A fresh reader drops bytes left from the previous connection; half a frame from there would
  // otherwise be joined to the new client's first bytes.
  reader_ = MalFrameReader(0x7FFFFFFF);
  return client_ >= 0;
}

void FakeMalServer::dropClient() {
  if (client_ >= 0) close(client_);
  // The -1 marks "no client" for the other methods and keeps a second call from closing a
  // descriptor number that may have been reused.
  client_ = -1;
}

bool FakeMalServer::nextFrame(MalFrame& frame, int timeoutMs) {
  // Fixed once, so a client that trickles bytes cannot stretch the wait: with 30000 ms and first
  // bytes after 10000, the next poll waits at most 20000.
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Asked before the socket, because one recv can bring several frames; those already buffered
    // are returned even with a timeout of 0.
    if (reader_.next(frame) == MalFrameReader::Status::kFrame) return true;
    if (client_ < 0) return false;
    pollfd waiting{client_, POLLIN, 0};
    if (poll(&waiting, 1, remainingMs(deadline)) <= 0) return false;
    uint8_t buffer[65536];
    ssize_t got = recv(client_, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    reader_.feed(buffer, static_cast<size_t>(got));
  }
}

MalFrame FakeMalServer::expectFrame(uint16_t command, int timeoutMs) {
  MalFrame frame;
  if (!nextFrame(frame, timeoutMs)) {
    ADD_FAILURE() << "no frame from the client, expected command " << command;
    // The frame is still empty here and the failure does not stop the test, so callers check the
    // payload size before reading from it.
    return frame;
  }
  EXPECT_EQ(frame.command, command);
  return frame;
}

// Also true, without waiting out the time, when the connection is closed. A frame that does arrive
// is consumed.
bool FakeMalServer::quietFor(int timeoutMs) {
  MalFrame frame;
  return !nextFrame(frame, timeoutMs);
}

bool FakeMalServer::clientClosed(int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (client_ >= 0) {
    pollfd waiting{client_, POLLIN, 0};
    if (poll(&waiting, 1, remainingMs(deadline)) <= 0) return false;
    // Bytes sent ahead of the close are thrown away without reaching reader_, so a later nextFrame
    // will not see them.
    uint8_t buffer[4096];
    ssize_t got = recv(client_, buffer, sizeof buffer, 0);
    // An error such as a connection reset counts as closed too, not just an orderly end of stream.
    if (got <= 0) return true;
  }
  return true;
}

long FakeMalServer::bytesBeforeClose(int timeoutMs) {
  pollfd waiting{client_, POLLIN, 0};
  if (client_ < 0 || poll(&waiting, 1, timeoutMs) <= 0) return -1;
  uint8_t buffer[4096];
  // A single recv, so the result is at most 4096 even if more was sent. A reset gives -1 here,
  // while clientClosed takes it as closed.
  const ssize_t got = recv(client_, buffer, sizeof buffer, 0);
  return got < 0 ? -1 : got;
}

void FakeMalServer::sendBytes(const void* bytes, size_t length) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  while (length > 0 && client_ >= 0) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test process. send may take only part: of 10000 bytes with 4000 taken, the
    // loop goes on with 6000.
    ssize_t sent = ::send(client_, p, length, MSG_NOSIGNAL);
    if (sent <= 0) return;
    p += sent;
    length -= static_cast<size_t>(sent);
  }
}

void FakeMalServer::send(const std::vector<uint8_t>& frame) { sendBytes(frame.data(), frame.size()); }

void FakeMalServer::serveLogin(const std::vector<std::pair<uint16_t, std::string>>& meters,
                               const MalKey& key, const char* uuid, uint8_t autoLaunch) {
  ASSERT_TRUE(acceptClient()) << "the client did not connect";
  MalFrame login = expectFrame(kServerCmmdLogin);
  // Must be fatal: the memcmp below reads kMalKeyLength bytes, and a missing login frame has an
  // empty payload.
  ASSERT_EQ(login.payload.size(), kMalKeyLength);
  EXPECT_EQ(memcmp(login.payload.data(), key.bytes, kMalKeyLength), 0);
  // The attach messages go out before the login answer, so the client meets its meters while its
  // login is still unanswered.
  for (const auto& [serverRef, serial] : meters) {
    sendAttach(serverRef, serial.empty() ? nullptr : serial.c_str());
  }
  std::vector<uint8_t> answer(kMalLoginRspSize, 0);
  // Copies at most one byte less than the field, so the zero fill keeps the text terminated; the
  // flag follows right after the field.
  strncpy(reinterpret_cast<char*>(answer.data() + 2), uuid, kMalLoginRspUuidLength - 1);
  answer[2 + kMalLoginRspUuidLength] = autoLaunch;
  send(malBuildFrame(kClientCmmdLoginRsp, answer.data(), answer.size()));
}

void FakeMalServer::sendAttach(uint16_t serverRef, const char* serial) {
  // The terminator travels with the text: "ABC" adds 4 bytes after the reference, while a null
  // serial adds none.
  send(malBuildFrameU16(kClientCmmdMeterAttach, serverRef, serial,
                        serial != nullptr ? strlen(serial) + 1 : 0));
}

void FakeMalServer::sendDetach(uint16_t serverRef) {
  send(malBuildFrameU16(kClientCmmdMeterDetach, serverRef, nullptr, 0));
}

void FakeMalServer::sendConnectRsp(uint16_t serverRef, int16_t mode, int autoLaunch) {
  uint8_t extra[2];
  malPutU16(extra, static_cast<uint16_t>(autoLaunch));
  // A negative autoLaunch leaves the two extra bytes out, giving the shorter form of the message;
  // 0 and 1 are both sent.
  send(malBuildFrame2U16(kClientCmmdConnectRsp, serverRef, static_cast<uint16_t>(mode), extra,
                         autoLaunch >= 0 ? 2 : 0));
}

void FakeMalServer::sendRecord(uint16_t serverRef, const void* record, size_t length) {
  send(malBuildFrameU16(kClientCmmdSendMeterData, serverRef, record, length));
}

void FakeMalServer::sendReadComplete(uint16_t serverRef) {
  send(malBuildFrame2U16(kClientCmmdReadComplete, serverRef, 0, nullptr, 0));
}

void FakeMalServer::sendWriteRsp(uint16_t serverRef, uint16_t type, int16_t result) {
  uint8_t value[2];
  // The cast keeps the bit pattern, so a result of -1 goes out as FF FF.
  malPutU16(value, static_cast<uint16_t>(result));
  send(malBuildFrame2U16(kClientCmmdWriteMeterRsp, serverRef, type, value, sizeof value));
}

// ---------------------------------------------------------------- RecordingClient

void RecordingClient::record(Event event) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    events_.push_back(std::move(event));
  }
  // Notified after the lock is released, so a woken waiter can take the mutex at once; all are
  // woken because they may wait for different kinds.
  changed_.notify_all();
}

void RecordingClient::MALCOnAttach(unsigned short clientRef, char* serialNo) {
  record({Event::kAttach, clientRef, 0, 0, serialNo != nullptr ? serialNo : "<null>"});
}

void RecordingClient::MALCOnConnect(unsigned short clientRef, int mode) {
  record({Event::kConnect, clientRef, mode, 0, {}});
}

void RecordingClient::MALOnSyncComplete(unsigned short clientRef, int error) {
  // The hook runs before the event is recorded, so once waitFor sees the event the hook has
  // finished. It runs without mutex_ held and may therefore call events(). Set hooks before
  // callbacks can arrive, since they are read without a lock.
  if (onSync) onSync(clientRef, error);
  record({Event::kSync, clientRef, error, 0, {}});
}

void RecordingClient::MALOnDetach(unsigned short clientRef) {
  if (onDetach) onDetach(clientRef);
  record({Event::kDetach, clientRef, 0, 0, {}});
}

void RecordingClient::MALOnDataUpdate(unsigned short clientRef, unsigned short what) {
  if (onDataUpdate) onDataUpdate(clientRef, what);
  record({Event::kDataUpdate, clientRef, what, 0, {}});
}

void RecordingClient::MALPrivDataMsg(unsigned short clientRef, unsigned char* data, int length) {
  // Built with an explicit length, so zero bytes inside the data are kept.
  record({Event::kPrivData, clientRef, length, 0,
          std::string(reinterpret_cast<char*>(data), static_cast<size_t>(length))});
}

void RecordingClient::MALfirmwareUpdateProgress(unsigned short clientRef, int done, int value) {
  record({Event::kFirmware, clientRef, done, value, {}});
}

void RecordingClient::MALISOUpdateProgress(unsigned short clientRef, int done, int value) {
  record({Event::kIso, clientRef, done, value, {}});
}

bool RecordingClient::waitFor(Event::Kind kind, size_t count, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Counts everything since the last clearEvents, not just new events: after one kSync, waiting
  // for 1 returns at once and waiting for a second needs count 2.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    size_t seen = 0;
    for (const Event& event : events_) seen += event.kind == kind;
    return seen >= count;
  });
}

bool RecordingClient::waitLoggedIn(int timeoutMs) {
  // No callback recorded here announces the login, so the state is checked repeatedly instead of
  // waiting on changed_.
  return vantrel_test::eventually([this] { return isLoggedIn(); }, timeoutMs);
}

std::vector<Event> RecordingClient::events(Event::Kind kind) const {
  std::lock_guard<std::mutex> guard(mutex_);
  std::vector<Event> found;
  for (const Event& event : events_) {
    if (event.kind == kind) found.push_back(event);
  }
  return found;
}

std::vector<Event> RecordingClient::allEvents() const {
  std::lock_guard<std::mutex> guard(mutex_);
  // Returns a copy, so the test can walk through it while the network thread keeps appending.
  return events_;
}

// Call it before triggering the next step; an event that arrives earlier is lost to later waits.
void RecordingClient::clearEvents() {
  std::lock_guard<std::mutex> guard(mutex_);
  events_.clear();
}

// ---------------------------------------------------------------- records

MeterTop makeTop(const char* serial, uint32_t results, uint16_t tags, uint16_t reminders,
                 uint16_t tagTables) {
  MeterTop top{};
  setMeterRecordHead(&top.head, kMeterTopRecord);
  // Longer serials are cut, and the last byte stays zero from the initialisation above. The other
  // builders treat their texts the same way.
  strncpy(top.serialNumber, serial, sizeof top.serialNumber - 1);
  top.year = 26;
  top.month = 12;
  top.day = 14;
  top.hour = 5;
  top.minute = 30;
  top.meterType = kMeterTypeDosalto;
  // The counts are only announced; nothing here checks that the test sends that many records.
  top.resultCount = results;
  top.tagCount = tags;
  top.reminderCount = reminders;
  top.tagTableCount = tagTables;
  return top;
}

MeterSecond makeSecond(const char* firstName) {
  MeterSecond second{};
  setMeterRecordHead(&second.head, kMeterSecondRecord);
  strncpy(second.firstName, firstName, sizeof second.firstName - 1);
  return second;
}

MeterResult makeResult(uint16_t recordNumber, uint16_t glucose) {
  MeterResult result{};
  setMeterRecordHead(&result.head, kMeterResultRecord);
  result.recordNumber = recordNumber;
  result.kind = kResultKindTest;
  // Spreads the hours while staying in 0 to 23: record 25 gets hour 1.
  result.hour = static_cast<uint8_t>(recordNumber % 24);
  result.data.test.value = glucose;
  return result;
}

MeterTag makeTag(uint16_t table, const char* text) {
  MeterTag tag{};
  setMeterRecordHead(&tag.head, kMeterTagRecord);
  tag.tagTable = table;
  strncpy(tag.text, text, sizeof tag.text - 1);
  return tag;
}

MeterReminder makeReminder(uint16_t stringIndex, const char* text) {
  MeterReminder reminder{};
  setMeterRecordHead(&reminder.head, kMeterReminderRecord);
  reminder.stringIndex = stringIndex;
  strncpy(reminder.text, text, sizeof reminder.text - 1);
  return reminder;
}

MeterTagTable makeTagTable(uint16_t number) {
  MeterTagTable table{};
  setMeterRecordHead(&table.head, kMeterTagTableRecord);
  table.tableNumber = number;
  return table;
}

}  // namespace maltest
