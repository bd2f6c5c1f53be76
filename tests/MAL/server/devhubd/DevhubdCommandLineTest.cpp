// devhubd's command line, server prefs, port choice and signals.
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <regex>
#include <sys/socket.h>
#include <unistd.h>

#include "DescriptorRoom.h"
#include "DevhubdServer.h"
#include "LogSocket.h"
#include "LoopbackAddress.h"
#include "MalRawClient.h"

namespace vantrel_test {
namespace {

// Runs devhubd as a separate process and checks what a user of its command line can observe: exit
// status, log text, the prefs file, the port it serves on and its reaction to signals. Runs that
// should end by themselves go through runToEnd, which gives the exit status; the others are
// started, questioned through the log, the prefs or a MalRawClient, and then stopped. The server's
// root directory ties the steps together, since the prefs written by one run decide the port of
// the next.
std::string portArgument() { return std::to_string(DevhubdServer::freePort()); }

TEST(DevhubdCommandLine, HelpPrintsTheUsageAndEnds) {
  DevhubdServer server;
  EXPECT_EQ(server.runToEnd({"-h"}), 0);
  // The whole log is compared, so a new, reworded or reordered option has to be changed here too.
  EXPECT_EQ(server.log(),
            "  -h          this message\n"
            "  -f filename start server with filename\n"
            "  -p<n>       tcp port n\n"
            "  -x          run detached\n"
            "  -s          Use Quillon SensorTest driver\n"
            "  -d          Save Attached Meter's Data in Mal File\n"
            "  -C          load ZENTRY driver\n"
            "  -z          load composite ZENTRY/Vantrel driver\n"
            "  -v          debug log: every frame and reply, the meters' data among it\n"
            "Files: " + server.root() + "/Library/Preferences/com.merinth.mal.* (settings, login keys, lock), " +
                server.root() + "/Library/Logs/MRXMAL/ (saved meter data)\n")
      << "the usage ends with where the server's files are, below its root";
}

TEST(DevhubdCommandLine, PortsOutsideTheRangeAreRefused) {
  // "0" and "65536" lie one step outside 1 to 65535, "12ab" starts like a number, and the empty
  // string gives a bare "-p" with no argument after it.
  for (const char* port : {"0", "65536", "-5", "12ab", ""}) {
    DevhubdServer server;
    EXPECT_EQ(server.runToEnd({std::string("-p") + port}), 1) << port;
    EXPECT_NE(server.log().find("Bad port"), std::string::npos);
  }
}

TEST(DevhubdCommandLine, UnknownAndLoggingOnlyOptionsStartNormally) {
  DevhubdServer server;
  ASSERT_TRUE(server.start({"-q", "plain", "-C", "-z", "-p" + portArgument()}));
  EXPECT_TRUE(server.waitForLog("Unknown [1]   [-q]"));
  EXPECT_TRUE(server.waitForLog("Loading ZENTRY Driver"));
  EXPECT_TRUE(server.waitForLog("Loading Composite Driver"));
  // Searched after the waits for the two drivers' lines, whose options stand behind "plain" on the
  // command line.
  EXPECT_EQ(server.log().find("[plain]"), std::string::npos) << "plain arguments are skipped";
  EXPECT_EQ(server.stop(SIGTERM), 0);
}

TEST(DevhubdCommandLine, TermAndInterruptEndTheServerWithStatusZero) {
  // A fresh server for each signal, because the one before has ended. The number goes into the
  // expected log text: SIGTERM gives "signalHandler 15", SIGINT "signalHandler 2".
  for (int signal : {SIGTERM, SIGINT}) {
    DevhubdServer server;
    ASSERT_TRUE(server.start({"-p", portArgument()}));
    MalRawClient client;  // a connected client does not keep it alive
    ASSERT_TRUE(client.connect(server.port()));
    ASSERT_EQ(client.login(server.keys().readWrite), 0);
    EXPECT_EQ(server.stop(signal), 0) << "signal " << signal;
    EXPECT_NE(server.log().find("signalHandler " + std::to_string(signal)), std::string::npos);
  }
}

TEST(DevhubdCommandLine, DetachedServerIgnoresInterruptAndEndsOnTerm) {
  DevhubdServer server;
  // Bound before the server starts, so that the messages of its start already find a receiver.
  vantrel_test::LogSocket systemLog(server.root());
  ASSERT_TRUE(systemLog.bound());
  ASSERT_TRUE(server.start({"-x", "-p", portArgument()}));
  // Neither signal may end the detached server; the login below is the proof, as it needs a
  // process that still answers.
  kill(server.pid(), SIGINT);
  kill(server.pid(), SIGHUP);
  MalRawClient client;
  ASSERT_TRUE(client.connect(server.port()));
  EXPECT_EQ(client.login(server.keys().readOnly), 0) << "still serving";
  EXPECT_TRUE(server.running());
  const std::vector<std::string>& logged = systemLog.receiveUntil("MALServer started on port " + std::to_string(server.port()));
  ASSERT_FALSE(logged.empty());
  EXPECT_NE(logged.back().find("devhubd[" + std::to_string(server.pid()) + "]: "), std::string::npos) << logged.back();
  systemLog.receiveUntil("Login");
  EXPECT_EQ(server.stop(SIGTERM), 0);
  EXPECT_EQ(server.log().find("MALServer started"), std::string::npos) << "the log goes to the system log";
}

TEST(DevhubdCommandLine, ShutdownIsQuiet) {
  DevhubdServer server;
  ASSERT_TRUE(server.start({"-p", portArgument()}));
  EXPECT_EQ(server.stop(SIGTERM), 0);
  // Looked for only after stop has returned, so that lines written while shutting down are covered
  // as well.
  EXPECT_EQ(server.log().find("Accept returned error"), std::string::npos) << server.log();
}

TEST(DevhubdCommandLine, FirstStartWritesTheServerPrefs) {
  // The port given is recorded as the one to ask for at the next start.
  DevhubdServer server;
  std::string port = portArgument();
  ASSERT_TRUE(server.start({"-p", port}));
  std::string prefs = server.prefs();
  // regex_match has to cover the entire text, so a missing, extra or reordered line fails. Both
  // port lines carry the given port, and the UUID may be any in lowercase hexadecimal.
  std::regex layout(
      "initialTcpPort " + port + "\r\ntcpPort " + port +
      "\r\ndisableStereo 0\r\ndisableStrip 0\r\nFlags 0\r\n"
      "MalUUID [0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\r\n");
  // Must stop the test here: back() and size() - 1 below are meaningless on an empty string.
  ASSERT_FALSE(prefs.empty());
  EXPECT_EQ(prefs.back(), '\0') << "the file ends with its NUL";
  EXPECT_TRUE(std::regex_match(prefs.substr(0, prefs.size() - 1), layout)) << prefs;
  EXPECT_EQ(server.stop(), 0);
}

TEST(DevhubdCommandLine, PrefsPortUuidAndFlagsAreKept) {
  // The bit of value 4 switches auto launch off: "4" and "6" (4 + 2) contain it and expect 0 and
  // the log line, while "0" and "10" expect 1 and no line.
  struct Case {
    const char* flags;
    int autoLaunch;
    bool disabledLogged;
  };
  // Flags are read as hexadecimal: "10" is 16 and sets no known bit.
  const Case cases[] = {{"0", 1, false}, {"4", 0, true}, {"10", 1, false}, {"6", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    DevhubdServer server;
    std::string port = portArgument();
    std::string uuid = "0123abcd-0000-4000-8000-00000000cafe";
    // The values differ from what a first start writes (disableStereo 0, disableStrip 0), so prefs
    // replaced by defaults would be noticed. tcpPort 1 differs from initialTcpPort, which shows
    // which of the two is asked for.
    server.writePrefs("initialTcpPort " + port + "\r\ntcpPort 1\r\ndisableStereo 1\r\ndisableStrip 1\r\nFlags " +
                      c.flags + "\r\nMalUUID " + uuid + "\r\n");
    ASSERT_TRUE(server.start({}));
    EXPECT_EQ(std::to_string(server.port()), port) << "without -p the recorded port is asked for";
    MalRawClient client;
    ASSERT_TRUE(client.connect(server.port()));
    // The login is sent as a raw frame because the test needs the reply's payload, not just its
    // result.
    ASSERT_TRUE(client.sendFrame(kServerCmmdLogin, keyPayload(server.keys().readWrite)));
    std::optional<MalFrame> answer = client.receiveCommand(kClientCmmdLoginRsp);
    ASSERT_TRUE(answer);
    // Asserted before the payload is read at fixed offsets: two bytes, then the UUID text, then
    // the auto launch byte.
    ASSERT_EQ(answer->payload.size(), kMalLoginRspSize);
    EXPECT_EQ(malPayloadText(answer->payload.data() + 2, kMalLoginRspUuidLength), uuid);
    EXPECT_EQ(answer->payload[2 + kMalLoginRspUuidLength], c.autoLaunch);
    std::string prefs = server.prefs();
    EXPECT_NE(prefs.find("MalUUID " + uuid + "\r\n"), std::string::npos);
    EXPECT_NE(prefs.find("disableStereo 1\r\ndisableStrip 1\r\n"), std::string::npos);
    EXPECT_EQ(server.stop(), 0);
    // The whole log is in the file once the server has ended.
    EXPECT_EQ(server.log().find("  -- Auto Launch disabled") != std::string::npos, c.disabledLogged);
  }
}

TEST(DevhubdCommandLine, APortGivenAfterTheFirstStartWinsAndIsRecorded) {
  // One server object for all three runs: they share its root, and so the prefs that carry the
  // port from one run to the next.
  DevhubdServer server;
  const std::string first = portArgument();
  ASSERT_TRUE(server.start({"-p", first}));
  EXPECT_EQ(std::to_string(server.port()), first);
  EXPECT_EQ(server.stop(), 0);

  // The first port is free again after the stop and could be handed out once more; the two must
  // differ for the "in place of" line to mean anything.
  std::string second = portArgument();
  while (second == first) second = portArgument();
  ASSERT_TRUE(server.start({"-p" + second}));
  EXPECT_EQ(std::to_string(server.port()), second) << "-p wins over the recorded port";
  EXPECT_TRUE(server.waitForLog("Port " + second + " given: used and recorded in place of " + first));
  EXPECT_NE(server.prefs().find("initialTcpPort " + second + "\r\ntcpPort " + second + "\r\n"), std::string::npos)
      << server.prefs();
  EXPECT_EQ(server.stop(), 0);

  // The next start without -p asks for the port given last.
  ASSERT_TRUE(server.start({}));
  EXPECT_EQ(std::to_string(server.port()), second);
  EXPECT_EQ(server.stop(), 0);
}

TEST(DevhubdCommandLine, ATakenPortMovesTheServerToTheNextFreeOne) {
  // Hold a port so that the server has to step past it.
  int holder = socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 lets the system choose a free port; getsockname then tells which one it was.
  sockaddr_in address = vantrel_test::loopbackAddress(0);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  socklen_t length = sizeof address;
  getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
  int taken = ntohs(address.sin_port);

  DevhubdServer server;
  ASSERT_TRUE(server.start({"-p" + std::to_string(taken)}));
  // Only greater, not exactly one more, because the port after the taken one may be in use too.
  EXPECT_GT(server.port(), taken);
  // The search is case-sensitive, so it cannot match inside "initialTcpPort", only the tcpPort
  // line.
  EXPECT_NE(server.prefs().find("tcpPort " + std::to_string(server.port()) + "\r\n"), std::string::npos);
  EXPECT_TRUE(server.waitForLog(" -- Server Can't use port " + std::to_string(taken)));
  close(holder);
  EXPECT_EQ(server.stop(), 0);
}

// Every port from the server's own to the last held, as any local user can hold them: the taken
// ports are said in two lines, and the line that says why the server stops is written, though
// more ports are taken than the log's budget has lines for.
TEST(DevhubdCommandLine, WithEveryPortUpwardHeldTheRunIsSaidOnceAndTheFatalErrorIsLogged) {
  constexpr int kPorts = 1200;
  // 65536 - 1200 = 64336, so the loop holds 64336 to 65535, which is 1200 ports.
  constexpr int kFirst = 65536 - kPorts;
  const DescriptorRoom room(kPorts);
  if (!room.enough()) GTEST_SKIP() << room.shortage();
  std::vector<int> holders;
  for (int port = kFirst; port <= 65535; ++port) {
    // Held by the test alone: the server is not given them.
    int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (holder < 0) {
      // Saved first, since the close calls may overwrite errno before the message is built.
      const int error = errno;
      for (int held : holders) close(held);
      FAIL() << "no socket to hold port " << port << ": " << strerror(error);
    }
    sockaddr_in address = vantrel_test::loopbackAddress(static_cast<uint16_t>(port));
    // A port already taken by something else is held all the same.
    if (bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(holder, 1) == 0) {
      holders.push_back(holder);
    } else {
      close(holder);
    }
  }
  DevhubdServer server;
  EXPECT_EQ(server.runToEnd({"-p" + std::to_string(kFirst)}), 1);
  // Released before the checks, so the ports are free again whatever these find.
  for (int holder : holders) close(holder);
  const std::string log = server.log();
  EXPECT_NE(log.find(" -- Server Can't use port " + std::to_string(kFirst) + "\n"), std::string::npos) << log;
  // The count is spelled out in this text, so it has to change together with kPorts.
  EXPECT_NE(log.find(" -- Server Can't use ports " + std::to_string(kFirst) + "-65535: 1200 ports in use\n"),
            std::string::npos)
      << log;
  // 98 is EADDRINUSE on Linux.
  EXPECT_NE(log.find("bind(TCP) returned error 98\n"), std::string::npos) << log;
  EXPECT_NE(log.find("devhubd ends\n"), std::string::npos) << log;
  // One line of about 32 characters for each of the 1200 ports would come to some 38000, so this
  // bound fails if the ports are logged singly.
  EXPECT_LT(log.size(), 4000u) << log;
}

}  // namespace
}  // namespace vantrel_test
