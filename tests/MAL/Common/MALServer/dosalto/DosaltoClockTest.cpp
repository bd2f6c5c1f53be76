// The 60-second clock refresh, private data and update starts.
#include "DosaltoBench.h"
#include "malProtocol.h"

namespace {

using ClockTest = DosaltoBench;

TEST_F(ClockTest, TheClockIsReadEverySixtySecondsAfterAFullRead) {
  plug(smallMeter());
  runFor(120000);
  EXPECT_TRUE(received().empty()) << "no refresh before the first full read";
  ASSERT_EQ((std::vector<bool>{true}), readMeter());
  size_t mark = received().size();
  // Changes the meter's own clock after the read, so that 10:01 in the record below can only come
  // from a fresh query.
  model().hour = 10, model().minute = 1;
  runFor(59000);
  EXPECT_TRUE(receivedSince(mark).empty());
  EXPECT_TRUE(sentRecords.empty());
  runFor(1500);
  EXPECT_EQ((std::vector<std::string>{"$date?", "$time?"}), receivedSince(mark));
  ASSERT_EQ(1u, sentRecords.size());
  MeterTop top;
  memcpy(&top, sentRecords[0].data(), sizeof top);
  EXPECT_EQ(kTopChangeDateTime, top.changeMask);
  EXPECT_EQ(10, top.hour);
  EXPECT_EQ(1, top.minute);
  EXPECT_EQ(0u, data()->meterTop->changeMask) << "the collection itself carries no mark";
  // A second full read keeps the one timer.
  ASSERT_EQ((std::vector<bool>{true}), readMeter());
  // Cleared so that the next minute is counted alone: a second timer left by the second read would
  // give two records.
  sentRecords.clear();
  runFor(60000);
  EXPECT_EQ(1u, sentRecords.size());
  // The refresh also goes out when the meter does not answer, with the last clock read.
  sim_->layer().faults().noAnswer["date?"] = 4;
  sentRecords.clear();
  // The extra 20 seconds leave time for the unanswered query to run out of retries before the
  // record is expected.
  runFor(60000 + 20000);
  EXPECT_GE(sentRecords.size(), 1u);
}

TEST_F(ClockTest, TerminalCommandsAndTheirReplies) {
  plug(smallMeter());
  std::string command = "$lang?\r\n";
  std::vector<uint8_t> payload(command.begin(), command.end());
  // The closing NUL belongs to the payload and is counted in its size.
  payload.push_back(0);
  EXPECT_EQ(0, driver_->sendPrivDataToMeter(3, kServerPrivTermSend, payload.data(), static_cast<uint16_t>(payload.size())));
  runFor(1000);
  ASSERT_EQ(1u, clientFrames.size());
  EXPECT_EQ(3, clientFrames[0].client);
  EXPECT_EQ(kClientCmmdPrivData, clientFrames[0].command);
  EXPECT_EQ(kClientPrivTermRsp, clientFrames[0].value);
  EXPECT_EQ(DosaltoCommandLayer::frameReply({"0"}, true) + '\0', clientFrames[0].payload);
  // A payload without its NUL is refused and nothing reaches the meter.
  size_t before = received().size();
  payload.pop_back();
  // A refused payload also returns 0, so the unchanged number of received commands is what proves
  // the refusal.
  EXPECT_EQ(0, driver_->sendPrivDataToMeter(3, kServerPrivTermSend, payload.data(), static_cast<uint16_t>(payload.size())));
  EXPECT_EQ(0, driver_->sendPrivDataToMeter(3, kServerPrivTermSend, payload.data(), 0));
  runFor(1000);
  EXPECT_EQ(before, received().size());
}

TEST_F(ClockTest, AutoLaunchRewritesTheFamilyPrefs) {
  plug(smallMeter());
  uint8_t off[2] = {0, 0};
  EXPECT_EQ(0, driver_->sendPrivDataToMeter(1, kServerPrivSetAutoLaunch, off, 2));
  EXPECT_FALSE(driver_->getAutoLaunch());
  long size = 0;
  char* text = getMalPrefsFile("dosalto", &size);
  ASSERT_NE(nullptr, text);
  EXPECT_NE(nullptr, strstr(text, "readMeter 0"));
  // The prefs text is a buffer handed to the caller, who has to free it.
  MalFree(text);
  EXPECT_EQ(-1, driver_->sendPrivDataToMeter(1, kServerPrivSetAutoLaunch, off, 1)) << "too short";
}

TEST_F(ClockTest, RefusedUpdateDoesNotBlockTheNextOrTheClock) {
  plug(smallMeter());
  ASSERT_EQ((std::vector<bool>{true}), readMeter());
  uint8_t image[4] = {1, 2, 3, 4};
  // No update engine is installed here: the transport refuses every update.
  int first = driver_->startFirmwareUpdate(2, image, 4);
  EXPECT_NE(0, first);
  EXPECT_FALSE(driver_->firmwareUpdateActive);
  EXPECT_EQ(first, driver_->startFirmwareUpdate(2, image, 4)) << "not refused as already running";
  EXPECT_NE(0, driver_->startIsoUpdate(2, image, 4));
  EXPECT_FALSE(driver_->isoUpdateActive);
  size_t mark = received().size();
  // Passes the 60-second mark after the read. The two clock queries show that the refused updates
  // do not hold the refresh back.
  runFor(61000);
  EXPECT_EQ((std::vector<std::string>{"$date?", "$time?"}), receivedSince(mark));
}

}  // namespace
