// devhubd's connections under hostile clients: bounded in number, in what is read before login
// and in time to log in; a connection that cannot be set up, or descriptors that run out, lose
// only the clients concerned; refusals repeated without end are logged once with a count.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/tcp.h>
#include <pwd.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "DescriptorRoom.h"
#include "DevhubdTestBase.h"
#include "Eventually.h"
#include "ProcessStatus.h"
#include "SummedLines.h"

namespace vantrel_test {
namespace {

// The server's resident memory in kB.
long residentKb(pid_t pid) { return processStatusKb(pid, "VmRSS"); }

// True when some process runs as `uid`.
bool anyProcessOf(uid_t uid) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("Uid:", 0) != 0) continue;
      std::istringstream ids(line.substr(4));
      uid_t real = 0;
      if (ids >> real && real == uid) return true;
      break;
    }
  }
  return false;
}

// A user id of this test alone: no account has it and nothing runs as it, so a process limit
// set for it counts only the server's own threads, whatever else runs beside the test.
uid_t userOfItsOwn() {
  for (uid_t uid = 3000000 + static_cast<uid_t>(getpid()) % 1000000;; ++uid) {
    if (getpwuid(uid) == nullptr && !anyProcessOf(uid)) return uid;
  }
}

// The end of `text`, at most `length` characters: where a server's log says why it has not ended.
std::string lastLines(const std::string& text, size_t length) {
  return text.size() > length ? text.substr(text.size() - length) : text;
}

// The refusals of the client's detach requests that `log` tells: its line written once, plus the
// counts of the summaries (whatever the client's index).
long refusalsLogged(const std::string& log) {
  const std::string line = "kServerCmmdDetachMalFile refused";
  const std::string counted = line + ": ";
  long refusals = 0;
  std::istringstream lines(log);
  for (std::string text; std::getline(lines, text);) {
    if (text.rfind(counted, 0) == 0 && text.find(" more in ") != std::string::npos) {
      refusals += std::stol(text.substr(counted.size()));
    } else if (text.size() >= line.size() && text.compare(text.size() - line.size(), line.size(), line) == 0) {
      ++refusals;
    }
  }
  return refusals;
}

class DevhubdConnectionTest : public DevhubdFileTest {
 protected:
  // Starts the server (instead of the fixture's start) with these prefs lines.
  void restart(const std::string& prefs) {
    if (server_.running()) {
      ASSERT_EQ(server_.stop(), 0);
    }
    server_.writePrefs(prefs);
    ASSERT_TRUE(server_.start({"-f", fixture_, "-p", std::to_string(DevhubdServer::freePort())})) << server_.log();
  }
  // A client logged in as soon as the server has room again (it lets go of clients it turned
  // away or that left a moment later); null when it had none within 30 s.
  std::unique_ptr<MalRawClient> loginWhenFree() {
    std::unique_ptr<MalRawClient> client;
    bool in = eventually([&] {
      client = connected();
      return client->login(keys_.readOnly) == 0;
    });
    return in ? std::move(client) : nullptr;
  }
  std::unique_ptr<MalRawClient> connected() {
    auto client = std::make_unique<MalRawClient>();
    EXPECT_TRUE(client->connect(server_.port()));
    return client;
  }
};

TEST_F(DevhubdConnectionTest, BeforeLoginOnlyALoginSizedFrameIsRead) {
  long before = residentKb(server_.pid());
  std::vector<std::unique_ptr<MalRawClient>> hostile;
  for (int i = 0; i < 8; ++i) {
    auto client = connected();
    // A 16 MiB frame announced, and the start of it sent.
    std::vector<uint8_t> bytes(64 * 1024, 0x41);
    malPutU32(bytes.data(), 16 * 1024 * 1024);
    client->sendBytes(bytes.data(), bytes.size());
    hostile.push_back(std::move(client));
  }
  for (auto& client : hostile) EXPECT_TRUE(client->closedByServer()) << "closed at the announced length";
  EXPECT_LT(residentKb(server_.pid()), before + 8 * 1024) << "nothing was held for the frames";
  EXPECT_TRUE(server_.waitForLog("frame length 16777216 refused, connection closed"));
  EXPECT_EQ(loggedIn(keys_.readOnly)->readMeter(kFileRef).empty(), false) << "still serving";
}

TEST_F(DevhubdConnectionTest, ClientsThatDoNotLogInHaveTheirOwnCapAndADeadline) {
  restart("maxLoginPending 4\r\nloginTimeout 10\r\n");
  std::vector<std::unique_ptr<MalRawClient>> silent;
  for (int i = 0; i < 10; ++i) silent.push_back(connected());
  // The oldest made room for the newer ones as they came.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(silent[static_cast<size_t>(i)]->closedByServer()) << i;
  // A client with a key still gets in: the oldest of the four waiting makes room for it.
  auto good = loggedIn(keys_.readWrite);
  EXPECT_FALSE(good->readMeter(kFileRef).empty());
  EXPECT_TRUE(silent[6]->closedByServer());
  for (int i = 7; i < 10; ++i) {
    EXPECT_FALSE(silent[static_cast<size_t>(i)]->closedByServer(100)) << "within its time to log in";
  }
  for (int i = 7; i < 10; ++i) EXPECT_TRUE(silent[static_cast<size_t>(i)]->closedByServer(30000)) << i;
  EXPECT_TRUE(server_.waitForLog("no login in time, connection closed"));
  EXPECT_FALSE(good->closedByServer(100)) << "the logged-in client stays";
}

// A burst of clients is taken in at once, before any of them is read: those whose logins wait
// unread are not silent, and the one client that has not sent its login yet keeps its place.
TEST_F(DevhubdConnectionTest, AClientAMomentLateWithItsLoginIsNotClosedForABurstOfLogins) {
  restart("maxLoginPending 4\r\nloginTimeout 30\r\n");
  // Held still, the server finds the whole burst waiting when it goes on.
  ASSERT_EQ(0, kill(server_.pid(), SIGSTOP));
  auto late = connected();
  std::vector<std::unique_ptr<MalRawClient>> burst;
  for (int i = 0; i < 4; ++i) {
    burst.push_back(connected());
    EXPECT_TRUE(burst.back()->sendFrame(kServerCmmdLogin, keyPayload(keys_.readOnly)));
  }
  ASSERT_EQ(0, kill(server_.pid(), SIGCONT));
  for (auto& client : burst) EXPECT_TRUE(client->receiveCommand(kClientCmmdLoginRsp, 30000)) << "each logs in";
  EXPECT_EQ(0, late->login(keys_.readOnly)) << "the late client logs in too\n" << server_.log();
  EXPECT_EQ(std::string::npos, server_.log().find("closed to make room"));
}

// A crowd of idle connections, logged in or not, costs no client with a key its place.
TEST_F(DevhubdConnectionTest, AThousandIdleConnectionsKeepNoClientWithAKeyOut) {
  constexpr int kEach = 1017;
  // Both crowds and the client with a key, each holding a socket.
  const DescriptorRoom room(2 * kEach + 1);
  if (!room.enough()) GTEST_SKIP() << room.shortage();
  std::vector<std::unique_ptr<MalRawClient>> idle;
  for (int i = 0; i < kEach; ++i) {
    idle.push_back(connected());
    ASSERT_TRUE(idle.back()->sendFrame(kServerCmmdLogin, keyPayload(keys_.readOnly)));
  }
  for (auto& client : idle) ASSERT_TRUE(client->receiveCommand(kClientCmmdLoginRsp, 30000)) << "each logs in";
  std::vector<std::unique_ptr<MalRawClient>> silent;
  for (int i = 0; i < kEach; ++i) silent.push_back(connected());
  auto good = loggedIn(keys_.readWrite);
  EXPECT_FALSE(good->readMeter(kFileRef).empty());
  EXPECT_TRUE(server_.running());
  EXPECT_FALSE(idle.front()->readMeter(kFileRef).empty()) << "the idle ones are served too";
  // Letting go of two thousand clients takes a while on a slow, loaded machine (over a minute
  // under the address sanitizer beside a CPU hog).
  idle.clear();
  silent.clear();
  EXPECT_EQ(server_.stop(SIGTERM, 180000), 0) << lastLines(server_.log(), 4000);
}

TEST_F(DevhubdConnectionTest, BeyondTheCapNewClientsAreTurnedAwayAtOnce) {
  restart("maxClients 3\r\n");
  std::vector<std::unique_ptr<MalRawClient>> held;
  for (int i = 0; i < 3; ++i) held.push_back(loggedIn(keys_.readOnly));
  auto late = connected();
  EXPECT_TRUE(late->closedByServer()) << "turned away, not left waiting";
  EXPECT_EQ(late->endError(), ECONNRESET) << "sent nothing, it is reset rather than closed in order";
  EXPECT_TRUE(server_.waitForLog("Client refused: 3 clients already"));
  held.pop_back();
  std::unique_ptr<MalRawClient> next = loginWhenFree();
  ASSERT_TRUE(next) << "a place that came free is taken again";
  EXPECT_FALSE(next->readMeter(kFileRef).empty());
}

// A client that was served is ended in order, never reset: nothing the server sent it before is
// thrown away, and its end sees the server's close as the end of what it is sent.
TEST_F(DevhubdConnectionTest, AServedClientIsEndedInOrderNotReset) {
  auto client = loggedIn(keys_.readOnly);
  const unsigned long serversEnd = tcpSocketInode(static_cast<uint16_t>(server_.port()), client->localPort());
  ASSERT_NE(serversEnd, 0u);
  ASSERT_TRUE(holdsSocket(server_.pid(), serversEnd));
  // A frame of a gigabyte, longer than any the server takes, ends the connection from its side.
  std::vector<uint8_t> head(4);
  malPutU32(head.data(), 1u << 30);
  ASSERT_TRUE(client->sendBytes(head.data(), head.size()));
  ASSERT_TRUE(client->closedByServer());
  EXPECT_EQ(client->endError(), 0) << "the server's end came in order";
  ASSERT_TRUE(eventually([&] { return !holdsSocket(server_.pid(), serversEnd); })) << "the server let go of it";
  EXPECT_EQ(client->tcpState(), TCP_CLOSE_WAIT) << "no reset came when the server closed its socket";
}

TEST_F(DevhubdConnectionTest, RunningOutOfDescriptorsTurnsClientsAwayAndLogsOnce) {
  auto keeper = loggedIn(keys_.readOnly);
  // A client has come and gone, as on a server that has run a while: what the end of a client
  // sets up the first time (the timer of the lines the server sums) is in place before the
  // descriptors run out. The sanitizers' check of a type they meet the first time takes a
  // descriptor of its own, and without one they stop the program.
  const size_t before = server_.log().size();
  loggedIn(keys_.readOnly).reset();
  ASSERT_TRUE(eventually([&] { return server_.log().find("Client Disconnected", before) != std::string::npos; }));
  ASSERT_FALSE(keeper->readMeter(kFileRef).empty()) << "the run loop has done with the client's end";
  // The server may hold only a few more descriptors than it has now.
  struct rlimit limit {40, 40};
  ASSERT_EQ(prlimit(server_.pid(), RLIMIT_NOFILE, &limit, nullptr), 0);
  std::vector<std::unique_ptr<MalRawClient>> crowd;
  int turnedAway = 0;
  for (int i = 0; i < 60; ++i) {
    auto client = connected();
    if (client->login(keys_.readOnly) != 0) ++turnedAway;
    crowd.push_back(std::move(client));
  }
  EXPECT_GT(turnedAway, 0);
  EXPECT_TRUE(server_.waitForLog("Out of descriptors: new clients are turned away"));
  std::string log = server_.log();
  size_t first = log.find("Out of descriptors");
  EXPECT_EQ(log.find("Out of descriptors", first + 1), std::string::npos) << "said once, then counted";
  crowd.clear();
  EXPECT_FALSE(keeper->readMeter(kFileRef).empty()) << "the clients it holds are served";
}

TEST_F(DevhubdConnectionTest, RepeatedRefusalsAreLoggedOnceWithACount) {
  auto reader = loggedIn(keys_.readOnly);
  // A read-only client writing over and over, with frames full of tiny records.
  std::vector<uint8_t> records(600000, 0);
  for (size_t at = 0; at + 6 <= records.size(); at += 6) {
    malPutU16(records.data() + at, 6);
    malPutU16(records.data() + at + 2, 9);
  }
  size_t logBefore = server_.log().size();
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(reader->sendFrameU16(kServerCmmdWriteMeterData, kFileRef, records));
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(reader->sendFrameU16(kServerCmmdDetachMalFile, kFileRef));
  EXPECT_FALSE(reader->readMeter(kFileRef).empty());
  reader->close();
  // The counts are written when the client has gone, and every few seconds while the refusals go
  // on (a slow machine takes that long for them): together they tell all 2000.
  ASSERT_TRUE(eventually([&] { return refusalsLogged(server_.log().substr(logBefore)) == 2000; }, 30000, 50))
      << server_.log().substr(logBefore, 4000);
  std::string log = server_.log().substr(logBefore);
  size_t first = log.find("kServerCmmdDetachMalFile refused\n");
  EXPECT_EQ(log.find("kServerCmmdDetachMalFile refused\n", first + 1), std::string::npos) << "written once";
  EXPECT_LT(log.size(), 200u * 1024) << "a few lines, not one per refusal";
}

// A member's flood of connections: each turned away for a frame too long, then each refused its
// login and gone. Every kind of line is written once, then summed with the figures of the lines
// each summary counts (the lengths refused, not the first one's), and its end said once the flood
// is over; the counts add up to the connections made.
TEST_F(DevhubdConnectionTest, AFloodOfConnectionsIsSummedEachSummaryWithItsOwnFigures) {
  restart("maxClients 2000\r\n");  // the default level: the lines an administrator reads
  constexpr int kFrames = 300, kLogins = 300;
  constexpr uint32_t kFirstLength = 1000000;  // beyond any frame taken before login
  for (int i = 0; i < kFrames; ++i) {
    auto client = connected();
    uint8_t head[4];
    malPutU32(head, kFirstLength + static_cast<uint32_t>(i));
    ASSERT_TRUE(client->sendBytes(head, sizeof head));
    ASSERT_TRUE(client->closedByServer()) << i;
  }
  for (int i = 0; i < kLogins; ++i) ASSERT_EQ(connected()->login(MalKey{}), 1) << i;
  const std::string frames = "frame length refused, connection closed", logins = "vLogin unknown key";
  auto over = [&](const std::string& name) {
    const std::vector<Summary> summaries = summariesOf(server_.log(), name);
    return !summaries.empty() && !summaries.back().over.empty();
  };
  ASSERT_TRUE(eventually([&] { return over(frames) && over(logins); }, 60000, 100)) << lastLines(server_.log(), 8000);
  // This run's lines only: the run before the restart may or may not have logged its own probe's
  // leaving before it was stopped.
  const std::string whole = server_.log();
  const std::string log = whole.substr(whole.rfind("MALServer Version"));

  // Frames: the first one's line, then summaries whose lengths follow on from each other.
  const std::vector<std::string> firstFrames =
      linesLike(log, std::regex("[0-9]+: frame length ([0-9]+) refused, connection closed"));
  ASSERT_EQ(firstFrames.size(), 1u) << log;
  EXPECT_NE(firstFrames[0].find(": frame length " + std::to_string(kFirstLength) + " refused"), std::string::npos);
  long counted = 1;
  long long next = kFirstLength + 1;
  for (const Summary& summary : summariesOf(log, frames)) {
    if (summary.more == 0) continue;
    counted += summary.more;
    const auto lengths = summary.figures.at("lengths");
    EXPECT_EQ(lengths.first, next) << "the lengths it counts, following on from the last summary's";
    EXPECT_EQ(lengths.second - lengths.first + 1, summary.more) << "one length for each line counted";
    EXPECT_EQ(summary.total, counted);
    next = lengths.second + 1;
  }
  EXPECT_EQ(counted, kFrames) << log;
  EXPECT_EQ(summariesOf(log, frames).back().total, kFrames);

  // Refused logins: one line, the rest counted, whichever client sent them.
  EXPECT_EQ(linesLike(log, std::regex("[0-9]+: vLogin unknown key")).size(), 1u) << log;
  long refused = 1;
  for (const Summary& summary : summariesOf(log, logins)) refused += summary.more;
  EXPECT_EQ(refused, kLogins) << log;
  EXPECT_EQ(summariesOf(log, logins).back().total, kLogins);

  // The clients gone: counted with the probe that found the server started, when it came in the
  // same run, in a few lines.
  const std::vector<std::string> ownLines = linesLike(log, std::regex("[0-9]+: Client Disconnected"));
  long gone = static_cast<long>(ownLines.size());
  for (const Summary& summary : summariesOf(log, "Client Disconnected")) gone += summary.more;
  EXPECT_GE(gone, kLogins) << log;
  EXPECT_LE(gone, kLogins + 1) << log;
  EXPECT_LE(ownLines.size() + summariesOf(log, "Client Disconnected").size(), 5u) << log;
}

// The system lets the server have only a few more threads: clients it cannot give a sending
// thread are dropped, and it serves on. Needs root, to run the server as another user whose
// thread limit applies (root's does not).
TEST_F(DevhubdConnectionTest, AClientThatCannotGetAThreadIsDroppedAndTheServerServesOn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const uid_t user = userOfItsOwn();
  auto threadsOfServer = [this] {
    long threads = 0;
    std::ifstream status("/proc/" + std::to_string(server_.pid()) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("Threads:", 0) == 0) threads = std::stol(line.substr(8));
    }
    return threads;
  };
  // How many threads the server has with one client, run as that user without a limit.
  ASSERT_EQ(server_.stop(), 0);
  server_.setUser(user, user);
  ASSERT_TRUE(server_.start({"-f", fixture_, "-p", std::to_string(DevhubdServer::freePort())})) << server_.log();
  long withOneClient = 0;
  {
    auto one = loggedIn(server_.keys().readOnly);
    withOneClient = threadsOfServer();
  }
  ASSERT_EQ(server_.stop(), 0);
  // Now the user may have two threads more than that: room for three clients in all.
  server_.setUser(user, user, withOneClient + 2);
  ASSERT_TRUE(server_.start({"-f", fixture_, "-p", std::to_string(DevhubdServer::freePort())})) << server_.log();
  keys_ = server_.keys();
  std::vector<std::unique_ptr<MalRawClient>> crowd;
  int served = 0, dropped = 0;
  for (int i = 0; i < 8; ++i) {
    auto client = connected();
    if (client->login(keys_.readOnly) == 0) {
      ++served;
    } else {
      ++dropped;
    }
    crowd.push_back(std::move(client));
  }
  // One thread per client: room for three (a thread the server makes for itself meanwhile may
  // take one place); the others are dropped, each on its own.
  EXPECT_GE(served, 2);
  EXPECT_LE(served, 3);
  EXPECT_GE(dropped, 5);
  EXPECT_TRUE(server_.waitForLog("connection not set up (errno 11), client dropped"));
  EXPECT_TRUE(server_.running());
  EXPECT_FALSE(crowd.front()->readMeter(kFileRef).empty()) << "the clients it holds are served";
  // Threads that come free serve new clients.
  crowd.erase(crowd.begin() + 1, crowd.end());
  EXPECT_TRUE(loginWhenFree()) << "threads that came free serve new clients";
}

}  // namespace
}  // namespace vantrel_test
