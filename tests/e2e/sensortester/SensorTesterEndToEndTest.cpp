// devhubd with the sensor tester driver (chosen by -s or by bit 0 of the prefs' Flags) and a simulated sensor tester (metersim on the
// socket bus) with a protocol client as the terminal: the client's lines reach the tester, and
// the tester's answers, its further output and the lines it sends on its own come back to the
// client as timestamped terminal lines. Only the tester's writer may send to it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>

#include "ChildProcess.h"
#include "DevhubdServer.h"
#include "MalRawClient.h"
#include "malKeys.h"
#include "malProtocol.h"
#include "VantrelBuildPaths.h"

using namespace vantrel_test;

namespace {

constexpr int kWaitMs = 20000;

// How the server is told to serve the sensor tester.
enum class Choice { Option, PrefsFlag };

class SensorTesterEndToEnd : public ::testing::TestWithParam<Choice> {
 protected:
  void SetUp() override {
    bus_ = server_.root() + "/usb-bus";
    ASSERT_EQ(0, mkdir(bus_.c_str(), 0700));
    setenv("VANTREL_USB_BUS", bus_.c_str(), 1);
    std::vector<std::string> arguments = {"-p", std::to_string(DevhubdServer::freePort())};
    if (GetParam() == Choice::Option) {
      arguments.push_back("-s");
    } else {
      server_.writePrefs("Flags 1\r\n");
    }
    ASSERT_TRUE(server_.start(arguments)) << server_.log();
    if (GetParam() == Choice::PrefsFlag) {
      EXPECT_TRUE(server_.waitForLog("-- Sensor Tester")) << server_.log();
    }
    ASSERT_TRUE(client_.connect(server_.port()));
    ASSERT_EQ(0, client_.login(server_.keys().readWrite));
    ASSERT_TRUE(tester_.start(std::string(VANTREL_BINARY_DIR) + "/bin/metersim",
                              {"--bus", bus_, "--name", "tester", "--model", "sensortester"}));
    ASSERT_TRUE(tester_.waitForOutput("ready")) << tester_.output();
    auto attach = client_.receiveCommand(kClientCmmdMeterAttach, kWaitMs);
    ASSERT_TRUE(attach.has_value()) << server_.log();
    ref_ = payloadU16(*attach, 0);
    ASSERT_EQ(kMalConnectWrite, client_.connectMeter(ref_, server_.keys().readWrite));
  }
  void TearDown() override {
    tester_.writeInput("quit\n");
    tester_.wait(5000);
    if (server_.running()) {
      EXPECT_EQ(0, server_.stop()) << server_.log();
    }
    unsetenv("VANTREL_USB_BUS");
  }

  // A terminal line for the tester: the text and its NUL after the serverRef and sub-code.
  static std::vector<uint8_t> termSend(uint16_t ref, const std::string& text) {
    // Made at its whole size: GCC 12 takes an insert into the four bytes for a copy out of them.
    std::vector<uint8_t> payload(4 + text.size() + 1, 0);
    payload[0] = static_cast<uint8_t>(ref);
    payload[1] = static_cast<uint8_t>(ref >> 8);
    payload[2] = static_cast<uint8_t>(kServerPrivTermSend);
    std::copy(text.begin(), text.end(), payload.begin() + 4);
    return payload;
  }

  // The next `count` terminal lines `client` gets, without their timestamps: what follows
  // "hh:mm:ss.mmm," (a blank first for a line that began as the tester's own output).
  std::vector<std::string> termLines(MalRawClient& client, size_t count) {
    static const std::regex stamp(R"(^\d\d:\d\d:\d\d\.\d\d\d,)");
    std::vector<std::string> lines;
    while (lines.size() < count) {
      auto frame = client.receiveCommand(kClientCmmdPrivData, kWaitMs);
      if (!frame) break;
      EXPECT_EQ(ref_, payloadU16(*frame, 0));
      if (payloadU16(*frame, 2) != kClientPrivTermRsp) continue;
      std::string line(frame->payload.begin() + 4, frame->payload.end());
      EXPECT_TRUE(!line.empty() && line.back() == '\0') << "each line ends with its NUL";
      if (!line.empty()) line.pop_back();
      EXPECT_TRUE(std::regex_search(line, stamp)) << line;
      lines.push_back(line.size() >= 13 ? line.substr(13) : line);
    }
    return lines;
  }

  DevhubdServer server_;
  MalRawClient client_;
  ChildProcess tester_;
  std::string bus_;
  uint16_t ref_ = 0;
};

// A line that began a delivery of the tester's own output has a blank after the timestamp's
// comma; output that arrived together with an earlier line has none. Which of the two a later
// line gets depends on how the reports were read, so only the text is compared.
std::vector<std::string> texts(std::vector<std::string> lines) {
  for (std::string& line : lines) {
    if (!line.empty() && line[0] == ' ') line.erase(0, 1);
  }
  return lines;
}

TEST_P(SensorTesterEndToEnd, AnswerAndFurtherOutputOfTheTesterReachTheClient) {
  ASSERT_TRUE(client_.sendFrame(kServerCmmdPrivData, termSend(ref_, "STREAM 3\r\n")));
  std::vector<std::string> lines = termLines(client_, 4);
  ASSERT_EQ(4u, lines.size()) << server_.log();
  EXPECT_EQ("OK STREAM 3\r\n", lines[0]) << "the answer completes the command, without a blank";
  EXPECT_EQ((std::vector<std::string>{"OK STREAM 3\r\n", "SAMPLE 1 17.37 nA\r\n", "SAMPLE 2 11.74 nA\r\n",
                                      "SAMPLE 3 18.11 nA\r\n"}),
            texts(lines));
  EXPECT_TRUE(tester_.waitForOutput("text STREAM 3\\r\\n")) << tester_.output();

  ASSERT_TRUE(client_.sendFrame(kServerCmmdPrivData, termSend(ref_, "ID?\r\n")));
  EXPECT_EQ(std::vector<std::string>{"OK ID?\r\n"}, termLines(client_, 1)) << "the next command is answered too";
}

TEST_P(SensorTesterEndToEnd, LinesTheTesterSendsOnItsOwnGoToTheLastSender) {
  ASSERT_TRUE(client_.sendFrame(kServerCmmdPrivData, termSend(ref_, "START\r\n")));
  EXPECT_EQ(std::vector<std::string>{"OK START\r\n"}, termLines(client_, 1));
  tester_.writeInput("send TEMP 23.5 C\n");
  tester_.writeInput("send Füllstand über 80 %s\n");
  std::vector<std::string> lines = termLines(client_, 2);
  ASSERT_EQ(2u, lines.size()) << server_.log();
  EXPECT_EQ(" TEMP 23.5 C\r\n", lines[0]) << "output of its own begins with a blank";
  EXPECT_EQ("Füllstand über 80 %s\r\n", texts(lines)[1]) << "letters outside ASCII and '%' pass unchanged";
}

TEST_P(SensorTesterEndToEnd, ClientWithoutWriteAccessCannotSendToTheTester) {
  MalRawClient reader;
  ASSERT_TRUE(reader.connect(server_.port()));
  ASSERT_EQ(0, reader.login(server_.keys().readOnly));
  ASSERT_EQ(kMalConnectRead, reader.connectMeter(ref_, server_.keys().readOnly));
  ASSERT_TRUE(reader.sendFrame(kServerCmmdPrivData, termSend(ref_, "ERASE ALL\r\n")));
  EXPECT_TRUE(server_.waitForLog("kServerCmmdPrivData 1 refused")) << server_.log();
  EXPECT_TRUE(reader.quietFor(300)) << "the refused sender gets no lines";

  ASSERT_TRUE(client_.sendFrame(kServerCmmdPrivData, termSend(ref_, "PING\r\n")));
  EXPECT_EQ(std::vector<std::string>{"OK PING\r\n"}, termLines(client_, 1));
  EXPECT_FALSE(tester_.waitForOutput("ERASE", 200)) << "the refused line never reached the tester";
}

INSTANTIATE_TEST_SUITE_P(Choices, SensorTesterEndToEnd, ::testing::Values(Choice::Option, Choice::PrefsFlag),
                         [](const ::testing::TestParamInfo<Choice>& info) {
                           return info.param == Choice::Option ? std::string("Option") : std::string("PrefsFlag");
                         });

}  // namespace
