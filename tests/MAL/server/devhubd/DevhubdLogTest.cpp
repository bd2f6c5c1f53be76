// devhubd's log against its reader and its clients: a log socket or a standard output that
// nobody reads holds up no client and no shutdown, its memory stays bounded and what was dropped
// is said once the reader catches up; no client can make the default level write more than its
// budget; the default level carries none of the patient's data that a meter read brings; and a
// disk that stalls under the meter files holds up no client and no shutdown either.
// (Resident memory is checked outside sanitized builds.)
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "DevhubdServer.h"
#include "DosaltoScenario.h"
#include "DosaltoSimMeter.h"
#include "MalFileWriter.h"
#include "malprocessbinfile.h"
#include "Eventually.h"
#include "LogSocket.h"
#include "MalFixtures.h"
#include "MalRawClient.h"
#include "MalServerLog.h"
#include "ProcessStatus.h"
#include "VantrelPath.h"

namespace vantrel_test {
namespace {

constexpr int kWaitMs = 60000;
// The promise of the service: SIGTERM ends it within 5 seconds, whatever its log does.
constexpr int kTermMs = 5000;
constexpr uint16_t kFileRef = 0xC000;

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A patient whose every datum can be told apart from anything else in a log.
DosaltoMeterModel distinctivePatient() {
  DosaltoMeterModel model;
  std::string error;
  EXPECT_TRUE(loadDosaltoScenario(defaultDosaltoScenario(), model, error)) << error;
  model.firstName = "Zephyrine";
  model.lastName = "Quillfeather";
  model.middleName = "W";
  model.patientId = "ZQ7731X";
  model.reminderTexts[0].text = "Yarrow tea";
  model.carbRatio.values = {37, 41, 43, 47, 53};
  return model;
}

// The texts of the patient's data as a meter read brings them to the server: name, ID, a note,
// an insulin setting and the first result (its fields as the meter lists them).
std::vector<std::string> patientData(const DosaltoMeterModel& model) {
  std::string result = std::to_string(model.results[0].type) + "," + std::to_string(model.results[0].recordNumber);
  for (int field : {model.results[0].month, model.results[0].day, model.results[0].year, model.results[0].hour,
                    model.results[0].minute, model.results[0].valid}) {
    result += "," + std::to_string(field);
  }
  for (const std::string& field : model.results[0].rest) result += "," + field;
  return {model.firstName, model.lastName, model.patientId, model.reminderTexts[0].text, "0,37\\r\\n1,41", result};
}

// A devhubd of its own with a simulated meter of the distinctive patient on its bus.
class ServedMeter {
 public:
  ServedMeter() {
    bus_ = server_.root() + "/usb-bus";
    mkdir(bus_.c_str(), 0700);
    server_.setEnvironment("VANTREL_USB_BUS", bus_);
    scenario_ = server_.root() + "/patient.json";
    EXPECT_TRUE(writeDosaltoScenario(scenario_, distinctivePatient()));
  }
  DevhubdServer& server() { return server_; }

  // Starts the server with `arguments` (a port added), then plugs the meter in.
  ::testing::AssertionResult start(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"-p", std::to_string(DevhubdServer::freePort())});
    if (!server_.start(arguments)) return ::testing::AssertionFailure() << "devhubd did not start";
    if (!meter_.start(bus_, "meter1", scenario_)) return ::testing::AssertionFailure() << meter_.output();
    return ::testing::AssertionSuccess();
  }

  // A client logged in that has heard of the meter; its serverRef, or 0.
  uint16_t logIn(MalRawClient& client) {
    std::vector<MalFrame> before;
    if (!client.connect(server_.port()) || client.login(server_.keys().readOnly, &before) != 0) return 0;
    for (const MalFrame& frame : before) {
      if (frame.command == kClientCmmdMeterAttach) return payloadU16(frame, 0);
    }
    std::optional<MalFrame> attach = client.receiveCommand(kClientCmmdMeterAttach, kWaitMs);
    return attach ? payloadU16(*attach, 0) : 0;
  }

  // A new client logs in and reads the meter whole; false when it could not.
  bool newClientReads() {
    MalRawClient client;
    uint16_t serverRef = logIn(client);
    return serverRef != 0 && !client.readMeter(serverRef, kWaitMs).empty();
  }

 private:
  DevhubdServer server_;
  DosaltoSimMeter meter_;
  std::string bus_, scenario_;
};

TEST(DevhubdLogTest, AMeterReadAtTheDefaultLevelLeavesNoPatientDataInTheLog) {
  const std::vector<std::string> data = patientData(distinctivePatient());
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string prefs;
    bool debug;
  };
  const Case cases[] = {
      {"the debug level asked for on the command line", {"-v"}, "", true},
      {"the debug level asked for in the server prefs", {}, "debugLog 1\r\n", true},
      {"the default level, saving what it read", {"-d"}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServedMeter served;
    if (!c.prefs.empty()) served.server().writePrefs(c.prefs);
    ASSERT_TRUE(served.start(c.arguments));
    ASSERT_TRUE(served.newClientReads()) << served.server().log();
    // The reader's leaving is logged before the server stops: in a line of its own, or counted
    // with the probe's that came a moment before (a probe that only touched the port may have
    // been turned away at once, leaving no line of its own).
    EXPECT_TRUE(eventually([&] {
      const std::string now = served.server().log();
      const size_t login = now.find(": Login Read Only");
      const size_t counted = now.find("\nClient Disconnected: ", login);
      return now.find(": Client Disconnected", login) != std::string::npos ||
             (counted != std::string::npos && now.find(" more in ", counted) < now.find('\n', counted + 1));
    }, kWaitMs)) << served.server().log();
    ASSERT_EQ(served.server().stop(SIGTERM), 0);
    const std::string log = served.server().log();
    for (const std::string& datum : data) {
      // At the debug level the read's detail holds every datum: the texts looked for are right.
      EXPECT_EQ(log.find(datum) != std::string::npos, c.debug) << datum << "\n" << log.substr(0, 4000);
    }
    EXPECT_EQ(log.find("Result Rsp") != std::string::npos, c.debug) << "the results' reply line";
    // The default level still says what an administrator looks for.
    for (const char* event : {"MALServer started on port", "MeterAdded.", ": Login Read Only", ": Client Disconnected",
                              "signalHandler 15", "devhubd stopped"}) {
      EXPECT_NE(log.find(event), std::string::npos) << event << "\n" << log;
    }
    // What was saved, and where, is said without the patient's data.
    if (!c.debug) {
      EXPECT_TRUE(std::regex_search(log, std::regex(R"(Saved [0-9]+ records of meter \[[^\]]+\] in \[/[^\]]+\])")))
          << log;
    }
  }
}

// A log reader that stops: a log socket nobody reads (daemon mode), or a standard output
// nobody reads (as the service runs, its journal stalled).
enum class StalledReader { kLogSocket, kStandardOutput };

class DevhubdStalledLogTest : public ::testing::TestWithParam<StalledReader> {};

TEST_P(DevhubdStalledLogTest, NoClientAndNoShutdownWaitsForIt) {
  ServedMeter served;
  DevhubdServer& server = served.server();
  std::unique_ptr<LogSocket> logSocket;
  std::vector<std::string> arguments = {"-v"};  // the debug level: the most lines
  if (GetParam() == StalledReader::kLogSocket) {
    logSocket = std::make_unique<LogSocket>(server.root());
    ASSERT_TRUE(logSocket->bound());
    arguments.push_back("-x");
  } else {
    server.setUnreadOutput();
  }
  ASSERT_TRUE(served.start(arguments));
  MalRawClient reader;
  const uint16_t serverRef = served.logIn(reader);
  ASSERT_NE(serverRef, 0);
  ASSERT_FALSE(reader.readMeter(serverRef, kWaitMs).empty());
  const long warmKb = processStatusKb(server.pid(), "VmRSS");

  // Each read is a thousand lines at this level. Reads for 3 seconds (and 60 reads at least)
  // bring more lines than the queue and the reader's buffer hold, even through the level's
  // budget of bytes a second.
  auto readMany = [&] {
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < 60 || secondsSince(start) < 3; ++k) {
      ASSERT_FALSE(reader.readMeter(serverRef, kWaitMs).empty()) << "read " << k;
    }
  };
  readMany();
  // Another client still logs in and reads the meter in the time any read is given here.
  EXPECT_TRUE(served.newClientReads());
  if (!kSanitized) {
    EXPECT_LT(processStatusKb(server.pid(), "VmRSS") - warmKb, 16 * 1024) << "the log's queue is bounded";
  }

  // The reader catches up: a line says how many lines were dropped meanwhile.
  const std::string dropped = " log lines dropped (";
  if (logSocket) {
    const std::vector<std::string>& messages = logSocket->receiveUntil(dropped, kWaitMs);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find(dropped), std::string::npos);
  } else {
    EXPECT_TRUE(server.waitForLog(dropped, kWaitMs));
  }

  // Stalled again, the server still ends on SIGTERM in time.
  readMany();
  const auto term = std::chrono::steady_clock::now();
  EXPECT_EQ(server.stop(SIGTERM, kTermMs), 0) << "not ended " << secondsSince(term) << " s after SIGTERM";
}

INSTANTIATE_TEST_SUITE_P(Readers, DevhubdStalledLogTest,
                         ::testing::Values(StalledReader::kLogSocket, StalledReader::kStandardOutput),
                         [](const ::testing::TestParamInfo<StalledReader>& info) {
                           return info.param == StalledReader::kLogSocket ? "LogSocketNeverRead"
                                                                          : "StandardOutputNeverRead";
                         });

// Whether a file is on its way into `folder` (a temporary file of an atomic write).
bool fileOnItsWay(const std::string& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (vantrel::isAtomicWriteLeftover(entry.path().filename().string(), nullptr)) return true;
  }
  return false;
}

// The server saves each read (-d) to a disk that stalls under the meter files (their fsync never
// returns): clients are still served, the saves asked for meanwhile wait up to a bound and are
// refused beyond it, and SIGTERM still ends the server in time.
TEST(DevhubdStalledDiskTest, NoClientAndNoShutdownWaitsForTheMeterFiles) {
  ServedMeter served;
  DevhubdServer& server = served.server();
  server.preload(STALL_MAL_FILES_LIBRARY);
  ASSERT_TRUE(served.start({"-d"}));
  // The first read's file is on its way to the disk, which never takes it.
  ASSERT_TRUE(eventually([&] { return fileOnItsWay(server.path(kMalBinFolder)); }, kWaitMs)) << server.log();
  EXPECT_TRUE(served.newClientReads()) << "a client is not served while the disk stalls\n" << server.log();

  MalRawClient writer;
  ASSERT_TRUE(writer.connect(server.port()));
  ASSERT_EQ(writer.login(server.keys().readWrite), 0);
  for (size_t k = 0; k <= MalFileWriter::kMaxWaiting; ++k) ASSERT_TRUE(writer.sendFrame(kServerCmmdSaveMalFile, {0x01}));
  EXPECT_TRUE(server.waitForLog("not saved: " + std::to_string(MalFileWriter::kMaxWaiting) + " files still wait for the disk",
                                kWaitMs))
      << server.log();
  EXPECT_TRUE(served.newClientReads()) << server.log();

  const auto term = std::chrono::steady_clock::now();
  EXPECT_EQ(server.stop(SIGTERM, kTermMs), 0) << "not ended " << secondsSince(term) << " s after SIGTERM";
  EXPECT_NE(server.log().find("MAL data files not written: the disk did not take them"), std::string::npos) << server.log();
}

// A client floods the server at the default level: the log grows by at most its budget, a burst
// of 64 KB and 16 KB a second, plus a report line a second of what was held back.
class DevhubdFloodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_ = server_.root() + "/fixture.mal";
    ASSERT_TRUE(writeMalFile(fixture_, fullCollectionSpec()));
    ASSERT_TRUE(server_.start({"-f", fixture_, "-p", std::to_string(DevhubdServer::freePort())})) << server_.log();
  }

  // The bytes the log may grow by in `seconds` (the shutdown's own lines included).
  static double logBound(double seconds) {
    return kMalServerLogEventBurstBytes + kMalServerLogEventBytesPerSecond * seconds + 200 * (seconds + 2) + 1024;
  }

  DevhubdServer server_;
  std::string fixture_;
};

TEST_F(DevhubdFloodTest, ReadRequestsWithoutPauseWriteNoMoreThanTheBudget) {
  MalRawClient client;
  ASSERT_TRUE(client.connect(server_.port()));
  ASSERT_EQ(client.login(server_.keys().readOnly), 0);
  ASSERT_FALSE(client.readMeter(kFileRef, kWaitMs).empty());
  const size_t before = server_.log().size();
  const auto start = std::chrono::steady_clock::now();
  // Eight requests wait at the server all the time: each answer brings the next request.
  const std::vector<uint8_t> request = malBuildFrameU16(kServerCmmdReadMeterData, kFileRef, nullptr, 0);
  int requests = 0, completions = 0;
  for (; requests < 8; ++requests) ASSERT_TRUE(client.sendBytes(request.data(), request.size()));
  while (secondsSince(start) < 3) {
    std::optional<MalFrame> frame = client.receive(kWaitMs);
    ASSERT_TRUE(frame) << requests << " requests";
    if (frame->command != kClientCmmdReadComplete) continue;
    ++completions;
    ASSERT_TRUE(client.sendBytes(request.data(), request.size()));
    ++requests;
  }
  EXPECT_GT(completions, 0);
  const double seconds = secondsSince(start);
  ASSERT_EQ(server_.stop(SIGTERM), 0);
  const size_t grown = server_.log().size() - before;
  EXPECT_LE(grown, logBound(seconds)) << requests << " requests in " << seconds << " s\n"
                                      << server_.log().substr(before, 4000);
}

// Logins again with `key`, each one a line, then requests a read-only client may not make, or that
// name no meter, each one refused (the refusals of each kind said once, then summed), sent at
// once; the last, a connect request, is answered once all have been handled.
bool refusedRequestsAnswered(MalRawClient& client, const MalKey& key) {
  constexpr uint16_t kNoMeter = 0x1234;
  constexpr int kLoginsAgain = 20;
  const std::vector<std::pair<uint16_t, std::vector<uint8_t>>> requests = {
      {kServerCmmdSaveMalFile, {1}},
      {kServerCmmdLoadMalFile, {'x', '.', 'm', 'a', 'l', 0}},
      {kServerCmmdDetachMalFile, u16Payload(kFileRef)},
      {kServerCmmdSetAutoLaunch, {1}},
      {kServerCmmdReadMeterData, u16Payload(kNoMeter)},
      {kServerCmmdPrivData, {0x34, 0x12, 1, 0}},
      {kServerCmmdUnused7, {}},
  };
  std::vector<uint8_t> bytes;
  for (int i = 0; i < kLoginsAgain; ++i) {
    std::vector<uint8_t> login = malBuildFrame(kServerCmmdLogin, key.bytes, kMalKeyLength);
    bytes.insert(bytes.end(), login.begin(), login.end());
  }
  for (const auto& [command, payload] : requests) {
    std::vector<uint8_t> frame = malBuildFrame(command, payload.data(), payload.size());
    bytes.insert(bytes.end(), frame.begin(), frame.end());
  }
  std::vector<uint8_t> connect = malBuildFrameU16(kServerCmmdConnectReq, kNoMeter, key.bytes, kMalKeyLength);
  bytes.insert(bytes.end(), connect.begin(), connect.end());
  if (!client.sendBytes(bytes.data(), bytes.size())) return false;
  std::optional<MalFrame> answer = client.receiveCommand(kClientCmmdConnectRsp, kWaitMs);
  return answer && payloadU16(*answer, 2) == static_cast<uint16_t>(kMalConnectNoMeter);
}

TEST_F(DevhubdFloodTest, LoginsAndRefusedRequestsWithoutPauseWriteNoMoreThanTheBudgetAndWhatWasHeldBackIsSaid) {
  const size_t before = server_.log().size();
  const auto start = std::chrono::steady_clock::now();
  // Each connection logs in again and again, makes requests that are refused and leaves: a line of
  // the default level for each login, from several clients at once, until their budget is spent
  // and lines are held back.
  std::atomic<bool> flooding{true};
  std::atomic<int> logins{0}, failures{0};
  std::vector<std::thread> clients;
  for (int k = 0; k < 4; ++k) {
    clients.emplace_back([&] {
      while (flooding) {
        MalRawClient client;
        if (!client.connect(server_.port()) || client.login(server_.keys().readOnly) != 0) {
          ++failures;
          continue;
        }
        if (refusedRequestsAnswered(client, server_.keys().readOnly)) {
          ++logins;
        } else {
          ++failures;
        }
      }
    });
  }
  const bool held = eventually([&] { return server_.log().find(" log lines held back (") != std::string::npos; },
                               kWaitMs, 100);
  flooding = false;
  for (std::thread& client : clients) client.join();
  EXPECT_TRUE(held) << logins << " logins";
  EXPECT_EQ(failures, 0);
  const double seconds = secondsSince(start);
  ASSERT_EQ(server_.stop(SIGTERM), 0);
  const std::string log = server_.log();
  EXPECT_LE(log.size() - before, logBound(seconds)) << logins << " logins in " << seconds << " s";
  EXPECT_NE(log.find("more than " + std::to_string(kMalServerLogEventBytesPerSecond) + " bytes a second"),
            std::string::npos);
  EXPECT_NE(log.find("kServerCmmdSetAutoLaunch refused"), std::string::npos) << "refusals are default-level lines";
}

}  // namespace
}  // namespace vantrel_test
