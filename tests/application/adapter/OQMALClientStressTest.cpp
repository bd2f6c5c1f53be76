/*
 * Runs the adapter against a fake server to provoke races between its network thread and the main
 * thread. After one login and full read, a server thread answers writes and keeps pushing clock
 * records while the main thread makes 40 saves, one after another. Both sides meet in the device
 * data under one mutex, and the failed and answered saves are counted at the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "MalClientTestKit.h"
#include "OQMALClient.h"

namespace {

using namespace maltest;
constexpr uint16_t kRef = 0xC000;

// The network thread stores clock updates and finishes writes while the main thread edits the
// device data, stages and sends writes, and runs the clock refresh: no data race, no lost write.
TEST(OQMALClientStressTest, ClockUpdatesWhileTheMainThreadWrites) {
  TempRoot root;
  FakeMalServer server;
  root.writeServerPrefs(server.port());
  auto device = std::make_unique<stDeviceObject>();
  DeviceDataMutex mutex;
  OQMALClient adapter(device.get(), mutex);
  ASSERT_EQ(adapter.initMAL(5327), 0);
  server.serveLogin({{kRef, "DOS1"}});
  server.expectFrame(kServerCmmdConnectReq);
  server.sendConnectRsp(kRef, kMalConnectWrite);
  server.expectFrame(kServerCmmdReadMeterData);
  MeterTop top = makeTop("DOS1", 0, 0, 0, 0);
  MeterSecond second = makeSecond("Ann");
  server.sendRecord(kRef, &top, sizeof top);
  server.sendRecord(kRef, &second, sizeof second);
  server.sendReadComplete(kRef);

  constexpr int kWrites = 40;
  std::atomic<bool> stop{false};
  std::atomic<int> writesAnswered{0};
  std::thread serverThread([&] {
    int minute = 0;
    while (!stop) {
      MalFrame frame;
      if (server.nextFrame(frame, 2)) {
        if (frame.command != kServerCmmdWriteMeterData) continue;
        // The payload starts with the two-byte client reference, hence offset 2. Each record then
        // opens with its size and type, and the size leads to the next record.
        for (size_t at = 2; at + 6 <= frame.payload.size();) {
          uint16_t size = malGetU16(frame.payload.data() + at);
          uint16_t type = malGetU16(frame.payload.data() + at + 2);
          if (type == kMeterTopRecord || type == kMeterSecondRecord) server.sendWriteRsp(kRef, type, 0);
          at += size;
        }
        ++writesAnswered;
      }
      MeterTop clock = top;
      clock.minute = static_cast<uint8_t>(minute++ % 60);
      clock.changeMask = kTopChangeDateTime;
      server.sendRecord(kRef, &clock, sizeof clock);
    }
  });

  auto waitFinished = [&] {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      {
        std::lock_guard<DeviceDataMutex> guard(mutex);
        if (device->m_eFlag == kDevFlagFinished) return true;
      }
      // Called after the guard's scope has ended, so the network thread can take the mutex between
      // polls.
      adapter.updateTimeDate();
      std::this_thread::yield();
    }
    return false;
  };
  ASSERT_TRUE(waitFinished());
  int failures = 0;
  for (int i = 0; i < kWrites; ++i) {
    {
      std::lock_guard<DeviceDataMutex> guard(mutex);
      device->nNumberOfCommands = 2;
      device->m_eFlag = kDevFlagWriteRequested;
      // Neighbouring values of i differ in language and dose increment, so a save after the first
      // has a change to send; unchanged data would produce no frame to count.
      device->nLanguageID_$lang = i % 7;
      device->nDoseIncRate_$insdose = 1 + i % 2;
      device->nHour_$time = i % 24;
      adapter.writeTimeDate(kWriteStageOnly);
      adapter.writeMeterSettings(kWriteStageOnly);
      adapter.writeInsDose(kWriteSend);
    }
    ASSERT_TRUE(waitFinished()) << "write " << i << " never finished";
    std::lock_guard<DeviceDataMutex> guard(mutex);
    failures += device->nErrorValuesAgainstEachCommand[0] != 0;
  }
  stop = true;
  // A save can finish before the server thread has counted its frame, so the total is read only
  // after the join.
  serverThread.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(writesAnswered.load(), kWrites);
}

}  // namespace
