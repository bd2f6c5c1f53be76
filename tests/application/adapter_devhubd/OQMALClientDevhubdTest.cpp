// The application's meter link adapter against the real device server serving a data file.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

#include "DevhubdServer.h"
#include "DeviceDataMutex.h"
#include "MalFixtures.h"
#include "OQMALClient.h"
#include "stDeviceObject.h"

namespace {

using vantrel_test::CollectionSpec;
using vantrel_test::DevhubdServer;

// Runs the adapter and a real server process against one generated data file, so reading, writing
// and detaching are tested over the actual link. The set-up writes the file, starts the server on
// a free port, then creates the device data and the adapter that fills it. From initMAL on, the
// tests share that data with the adapter, so they touch it under mutex_ and wait for states by
// polling through eventually().
class AdapterDevhubdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shape_.serial = "DOS5550001";
    shape_.results = 25;
    shape_.tags = 3;
    shape_.reminders = 4;
    shape_.tagTables = 1;
    std::string fixture = server_.root() + "/fixture.mal";
    ASSERT_TRUE(vantrel_test::writeMalFile(fixture, shape_));
    ASSERT_TRUE(server_.start({"-f", fixture, "-p", std::to_string(DevhubdServer::freePort())})) << server_.log();
    setenv("VANTREL_ROOT", server_.root().c_str(), 1);
    device_ = std::make_unique<stDeviceObject>();
    adapter_ = std::make_unique<OQMALClient>(device_.get(), mutex_);
    adapter_->setRetryInterval(50);
    adapter_->setDetachWaitStep(10);
    ASSERT_EQ(adapter_->initMAL(5327), 0);
  }
  void TearDown() override {
    if (adapter_) adapter_->stopMAL();  // absent when the set-up failed early
    // A test may have stopped the server itself, so its exit status is checked here only while it
    // still runs.
    if (server_.running()) {
      EXPECT_EQ(server_.stop(), 0) << server_.log();
    }
    unsetenv("VANTREL_ROOT");
  }

  // Evaluates the condition with mutex_ held, so a condition can read several device fields as one
  // consistent state and needs no lock of its own.
  bool eventually(const std::function<bool()>& done, int timeoutMs = 30000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      {
        std::lock_guard<DeviceDataMutex> guard(mutex_);
        if (done()) return true;
      }
      // The guard's scope has ended before the sleep, which leaves the mutex free for the adapter
      // between two polls.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  CollectionSpec shape_;
  DevhubdServer server_;
  // Members are destroyed in reverse order, so the adapter goes before the device data it points
  // to and the mutex it was given.
  DeviceDataMutex mutex_;
  std::unique_ptr<stDeviceObject> device_;
  std::unique_ptr<OQMALClient> adapter_;
};

TEST_F(AdapterDevhubdTest, ReadFromTheServerFillsTheDeviceDataAndACopyReachesTheScreens) {
  ASSERT_TRUE(eventually([&] { return device_->m_nIsDeviceConnected == 1 && device_->m_eFlag == kDevFlagFinished; }))
      << server_.log();
  auto ui = std::make_unique<stDeviceObject>();
  {
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    EXPECT_STREQ(device_->sz_SerialNumber, "DOS5550001");
    EXPECT_EQ(device_->nRecordCnt, 25);
    EXPECT_EQ(device_->nReminderCount$getrmndr, 4);
    for (int i = 0; i < 25; ++i) {
      EXPECT_EQ(device_->nRecordNumber_$result[i], i + 1) << i;
      EXPECT_EQ(device_->nGlucoseResultVal_$result[i], 100 + i) << i;
    }
    ui->copyFrom(*device_);
  }
  // The copy belongs to this test alone, so it is read without the lock.
  EXPECT_STREQ(ui->sz_SerialNumber, "DOS5550001");
  EXPECT_EQ(ui->nRecordCnt, 25);
  EXPECT_EQ(ui->nGlucoseResultVal_$result[24], 124);
  EXPECT_EQ(adapter_->getMalUUID().empty(), false);
}

TEST_F(AdapterDevhubdTest, AWriteTheServerCannotCarryOutFailsItsCommands) {
  ASSERT_TRUE(eventually([&] { return device_->m_eFlag == kDevFlagFinished; })) << server_.log();
  {
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    device_->nNumberOfCommands = 2;
    // The flag still says finished from the first read. Replacing it under the lock, before the
    // write is sent, keeps the next wait from succeeding on that old value.
    device_->m_eFlag = kDevFlagWriteRequested;
    strcpy(device_->sz_FirstName_$ptname, "Changed");
    EXPECT_EQ(adapter_->writeProfile(kWriteSend), 0);
  }
  // A data file has no meter to write to: the server answers every record type with -1.
  ASSERT_TRUE(eventually([&] { return device_->m_eFlag == kDevFlagFinished; })) << server_.log();
  ASSERT_TRUE(eventually([&] { return !adapter_->writePending(); }));
  std::lock_guard<DeviceDataMutex> guard(mutex_);
  EXPECT_EQ(device_->nErrorValuesAgainstEachCommand[0], -1);
  EXPECT_EQ(device_->nErrorValuesAgainstEachCommand[1], -1);
}

TEST_F(AdapterDevhubdTest, ServerGoingAwayReportsTheMeterDetached) {
  ASSERT_TRUE(eventually([&] { return device_->m_nIsDeviceConnected == 1; })) << server_.log();
  EXPECT_EQ(server_.stop(), 0);
  ASSERT_TRUE(eventually([&] { return device_->m_nIsDeviceConnected == 0; }));
  EXPECT_EQ(adapter_->connectionState(), 0);
}

}  // namespace
