// Many threads on one client at once: the server must see every frame whole, and the slots must
// stay consistent while the network thread stores records. Run under ThreadSanitizer as well.
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "MALClient.h"
#include "MalClientTestKit.h"

namespace {

using namespace maltest;

constexpr uint16_t kMeter = 0xC000;
constexpr int kFramesPerSender = 300;

// Private data whose every byte after the sub-code names its sender and sequence, so that a
// frame mixed with another one's bytes is caught.
std::vector<uint8_t> stampedData(int sender, int sequence) {
  size_t length = 4 + static_cast<size_t>((sequence * 997 + sender * 331) % 9000);
  std::vector<uint8_t> data(length);
  malPutU16(data.data(), kServerPrivTermSend);
  data[2] = static_cast<uint8_t>(sender);
  data[3] = static_cast<uint8_t>(sequence & 0xFF);
  for (size_t i = 4; i < length; ++i) data[i] = static_cast<uint8_t>(sender * 16 + (sequence % 16));
  return data;
}

bool frameIsWhole(const MalFrame& frame, int& sender) {
  const std::vector<uint8_t>& p = frame.payload;
  if (frame.command != kServerCmmdPrivData || p.size() < 6) return false;
  sender = p[4];
  int sequence = p[5];
  for (size_t i = 6; i < p.size(); ++i) {
    if (p[i] != static_cast<uint8_t>(sender * 16 + (sequence % 16))) return false;
  }
  return true;
}

TEST(MalClientStressTest, ConcurrentSendsNeverInterleaveAndSlotsStayConsistent) {
  TempRoot root;
  FakeMalServer server;
  RecordingClient client;
  client.setRetryInterval(20);
  client.initMAL(server.port());
  server.serveLogin({{kMeter, "STRESS"}});
  ASSERT_TRUE(client.waitLoggedIn());
  ASSERT_TRUE(client.waitFor(Event::kAttach));
  ASSERT_EQ(client.connectDevice(0, kTestReadWriteKey.bytes), 0);
  server.expectFrame(kServerCmmdConnectReq);

  // The server keeps the network thread busy storing records and clock updates meanwhile.
  std::atomic<bool> done{false};
  std::thread feeder([&] {
    MeterTop top = makeTop("STRESS", 0, 0, 0, 0);
    MeterTop clock = top;
    clock.changeMask = kTopChangeDateTime;
    for (int round = 0; !done.load(); ++round) {
      server.sendRecord(kMeter, &top, sizeof top);
      for (uint16_t i = 0; i < 20; ++i) {
        MeterResult result = makeResult(i, static_cast<uint16_t>(100 + i));
        server.sendRecord(kMeter, &result, sizeof result);
      }
      clock.minute = static_cast<uint8_t>(round % 60);
      server.sendRecord(kMeter, &clock, sizeof clock);
      server.sendReadComplete(kMeter);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });

  auto sender = [&](int id) {
    for (int i = 0; i < kFramesPerSender; ++i) {
      std::vector<uint8_t> data = stampedData(id, i);
      EXPECT_EQ(client.sendPrivDataToServer(0, data.data(), static_cast<int>(data.size())), 0);
    }
  };
  // A third thread reads and stages records while they are being stored.
  auto copier = [&] {
    MeterTop top = makeTop("", 0, 0, 0, 0);
    MeterSecond second = makeSecond("Stress");
    second.changeMask = kSecondChangePatientName;
    MeterReminder reminder = makeReminder(1, "r");
    MeterResult result = makeResult(0, 0);
    while (!done.load()) {
      if (client.copyOutMeterTop(0, &top) == 0) {
        EXPECT_STREQ(top.serialNumber, "STRESS");
        EXPECT_LE(top.resultCount, 20u);
      }
      EXPECT_EQ(client.copyInMeterSecond(0, &second), 0);
      EXPECT_EQ(client.copyInFirstReminder(0, &reminder), 0);
      for (int rc = client.copyOutFirstResult(0, &result); rc == 0;
           rc = client.copyOutNextResult(0, &result)) {
        EXPECT_EQ(result.data.test.value, 100 + result.recordNumber);
      }
      client.getServerRef(0);
      client.isTagTableInList(0, 1);
    }
  };

  if (!client.waitFor(Event::kSync)) {
    done = true;
    feeder.join();
    FAIL() << "the first read never arrived";
  }
  std::thread first(sender, 1);
  std::thread second(sender, 2);
  std::thread third(copier);

  int whole[3] = {0, 0, 0};
  int received = 0;
  MalFrame frame;
  while (received < 2 * kFramesPerSender && server.nextFrame(frame, 10000)) {
    int from = 0;
    ASSERT_TRUE(frameIsWhole(frame, from)) << "frame " << received << " is mixed or cut";
    ASSERT_TRUE(from == 1 || from == 2);
    ++whole[from];
    ++received;
  }
  first.join();
  second.join();
  done = true;
  third.join();
  feeder.join();
  EXPECT_EQ(whole[1], kFramesPerSender);
  EXPECT_EQ(whole[2], kFramesPerSender);
  EXPECT_GT(client.events(Event::kSync).size(), 0u);
}

}  // namespace
