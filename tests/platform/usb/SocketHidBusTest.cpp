// The socket bus from the host's side, with simulated devices plugged in by this process.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <fstream>

#include "MalRunLoop.h"
#include "SocketBusDevice.h"
#include "SocketBusIo.h"
#include "SocketHidBus.h"

using vantrel::usb::HidDeviceInfo;
using vantrel::usb::HidReport;
using vantrel::usb::SocketHidBus;

namespace {

// A device that records what the host writes and sends what the test asks.
class RecordingDevice : public SimHidDevice {
 public:
  RecordingDevice(uint16_t pid, uint32_t location, uint16_t usagePage = 0xFFA7)
      : pid_(pid), location_(location), usagePage_(usagePage) {}
  // The vendor must match the one watch() asks for. A location of 0 is passed on as it is, which
  // leaves the host to give one. The product number is written in decimal in the name: 0x3450
  // becomes dev13392.
  vantrel::usb::socketbus::Hello hello() const override {
    vantrel::usb::socketbus::Hello hello;
    hello.vendorId = 0x3A5E;
    hello.productId = pid_;
    hello.release = 0x0102;
    hello.usagePage = usagePage_;
    hello.usage = 1;
    hello.location = location_;
    hello.name = "dev" + std::to_string(pid_);
    return hello;
  }
  // Only the report sink is kept; send() needs it, and the other two callbacks go unused.
  void attached(ReportSink sink, std::function<void()>, std::function<void(uint32_t)>) override { sink_ = sink; }
  void detached() override { sink_ = nullptr; }
  // The test thread polls received() while reports are still coming in, so both take the lock.
  void onOutputReport(const HidReport& report) override {
    std::lock_guard<std::mutex> guard(lock_);
    received_.push_back(report);
  }
  // Run this through DeviceThread::call: lock_ doesn't cover sink_. Without a sink, before
  // attaching or after detaching, the batch is dropped.
  void send(std::vector<HidReport> batch) {
    if (sink_) sink_(batch);
  }
  std::vector<HidReport> received() {
    std::lock_guard<std::mutex> guard(lock_);
    return received_;
  }

 private:
  uint16_t pid_;
  uint32_t location_;
  uint16_t usagePage_;
  ReportSink sink_;
  std::mutex lock_;
  std::vector<HidReport> received_;
};

// The devices live on a thread of their own, as they would in another process: the host's
// bus waits for a device's greeting.
class DeviceThread {
 public:
  // The run loop has to be fetched inside the new thread to be that thread's own. The constructor
  // waits until loop_ is set, because call() and the destructor use it at once.
  DeviceThread() {
    std::promise<void> ready;
    thread_ = std::thread([this, &ready]() {
      loop_ = &MalRunLoop::current();
      ready.set_value();
      loop_->run();
      // Sockets go before devices, since each socket was built with a reference to its device.
      // Both are destroyed here, on the thread that made them.
      sockets_.clear();
      devices_.clear();
    });
    ready.get_future().wait();
  }
  ~DeviceThread() {
    loop_->stop();
    thread_.join();
  }
  template <typename F>
  auto call(F work) {
    // The caller blocks until the work has run on the device thread, so the work can capture the
    // caller's locals by reference and its result comes back as the return value.
    std::packaged_task<decltype(work())()> task(work);
    auto result = task.get_future();
    loop_->post([&task]() { task(); });
    return result.get();
  }
  // A device and its socket, both owned by this thread object.
  std::pair<RecordingDevice*, SocketBusDevice*> add(const std::string& folder, uint16_t pid, uint32_t location) {
    // The returned pointers stay valid as the vectors grow, because the objects are held through
    // unique_ptr. They end with the device thread.
    return call([&]() {
      devices_.push_back(std::make_unique<RecordingDevice>(pid, location));
      sockets_.push_back(std::make_unique<SocketBusDevice>(folder, *devices_.back()));
      return std::make_pair(devices_.back().get(), sockets_.back().get());
    });
  }
  bool plug(SocketBusDevice& socket) {
    return call([&]() { return socket.plug(); });
  }
  void unplug(SocketBusDevice& socket) {
    call([&]() {
      socket.unplug();
      return 0;
    });
  }

 private:
  std::thread thread_;
  MalRunLoop* loop_ = nullptr;
  // Both vectors are used on the device thread alone: inside call(), and once the loop has ended.
  std::vector<std::unique_ptr<RecordingDevice>> devices_;
  std::vector<std::unique_ptr<SocketBusDevice>> sockets_;
};

// The third byte carries the sequence number, which lets a test check order after the reports have
// been split into batches.
HidReport numbered(uint8_t n) {
  HidReport report{};
  report[0] = 0x20;
  report[1] = 1;
  report[2] = n;
  return report;
}

// The bus runs on the test thread's loop and the devices on their own thread; they meet through
// sockets in a temporary folder made for each test.
class SocketHidBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/socket-bus-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    folder_ = pattern;
    bus_ = std::make_unique<SocketHidBus>(folder_, MalRunLoop::current().context());
  }
  void TearDown() override {
    // The bus goes first, so that it is no longer watching when its folder is deleted.
    bus_.reset();
    std::filesystem::remove_all(folder_);
  }
  uint32_t watch() {
    return bus_->watch(
        {{0x3A5E, 0x3450}, {0x3A5E, 0x3460}}, [this](const HidDeviceInfo& d) { added_.push_back(d); },
        [this](const HidDeviceInfo& d) { removed_.push_back(d); });
  }
  // Turns the test thread's loop, on which the bus depends, until the condition holds. The long
  // limit is spent only when a test fails.
  bool until(const std::function<bool()>& done) { return MalRunLoop::current().runUntil(done, 30000); }

  std::string folder_;
  DeviceThread devices_;
  std::unique_ptr<SocketHidBus> bus_;
  std::vector<HidDeviceInfo> added_, removed_;
};

TEST_F(SocketHidBusTest, DevicesArriveAndLeaveWithTheirSockets) {
  SocketBusDevice& presentSocket = *devices_.add(folder_, 0x3450, 0x11000000).second;
  SocketBusDevice& laterSocket = *devices_.add(folder_, 0x3460, 0).second;
  SocketBusDevice& foreignSocket = *devices_.add(folder_, 0x9999, 0x13000000).second;
  ASSERT_TRUE(devices_.plug(presentSocket));
  ASSERT_TRUE(devices_.plug(foreignSocket));
  ASSERT_EQ(0u, watch());
  // The loop hasn't been turned since watch(), so this count proves the report came during the
  // call. The foreign device is plugged in too, and is already left out.
  ASSERT_EQ(1u, added_.size()) << "a device already there is reported inside watch";
  EXPECT_EQ(0x11000000u, added_[0].location);
  EXPECT_EQ(0x3450, added_[0].productId);
  EXPECT_EQ(0x0102, added_[0].release);

  ASSERT_TRUE(devices_.plug(laterSocket));
  ASSERT_TRUE(until([&]() { return added_.size() == 2; }));
  EXPECT_EQ(0x3460, added_[1].productId);
  EXPECT_NE(0u, added_[1].location) << "the host gives a location when the device has none";

  devices_.unplug(presentSocket);
  ASSERT_TRUE(until([&]() { return removed_.size() == 1; }));
  EXPECT_EQ(0x11000000u, removed_[0].location);
  // An absence can't be waited for, so the loop runs for a fixed time with a condition that is
  // never met, giving a wrong report the chance to arrive.
  MalRunLoop::current().runUntil([] { return false; }, 100);
  EXPECT_EQ(2u, added_.size()) << "the foreign device is never reported";
}

TEST_F(SocketHidBusTest, ReportsGoBothWaysAndABurstArrivesAsOneBatch) {
  auto added = devices_.add(folder_, 0x3450, 0x11000000);
  RecordingDevice* device = added.first;
  ASSERT_TRUE(devices_.plug(*added.second));
  watch();
  vantrel::usb::HidBus::Handle handle = 0;
  // The two refusals differ: a device at a known location with another usage page gives not open,
  // while an unknown location gives no device.
  EXPECT_EQ(vantrel::usb::kHidErrNotOpen, bus_->open(0x11000000, 0xFF00, 1, nullptr, &handle));
  EXPECT_EQ(vantrel::usb::kHidErrNoDevice, bus_->open(0x22000000, 0xFFA7, 1, nullptr, &handle));
  std::vector<std::vector<HidReport>> batches;
  ASSERT_EQ(0u, bus_->open(0x11000000, 0xFFA7, 1, [&](const std::vector<HidReport>& b) { batches.push_back(b); },
                           &handle));
  HidReport out{};
  // Marking the first and last bytes shows that the whole report crosses, not just its start.
  out[0] = 0x21;
  out[63] = 0x7E;
  EXPECT_EQ(0u, bus_->writeReport(handle, out));
  ASSERT_TRUE(until([&]() { return !device->received().empty(); }));
  EXPECT_EQ(out, device->received()[0]);

  std::vector<HidReport> burst;
  for (uint8_t i = 0; i < 150; ++i) burst.push_back(numbered(i));
  // The burst goes to the sink in one call, on the device's thread. How many batches it makes is
  // up to the host's side.
  devices_.call([&]() {
    device->send(burst);
    return 0;
  });
  ASSERT_TRUE(until([&]() {
    size_t total = 0;
    for (auto& b : batches) total += b.size();
    return total == 150;
  }));
  // With 150 reports the first batch must be full, and the other 50 follow in later batches.
  EXPECT_EQ(100u, batches[0].size()) << "at most 100 reports a batch";
  // The count runs on across batches: the first ends at 99 and the next must begin at 100, so a
  // lost, repeated or reordered report shows.
  uint8_t expect = 0;
  for (auto& b : batches) {
    for (auto& r : b) EXPECT_EQ(expect++, r[2]);
  }
  bus_->close(handle);
  EXPECT_EQ(vantrel::usb::kHidErrNotOpen, bus_->writeReport(handle, out));
}

TEST_F(SocketHidBusTest, ReEnumeratedDeviceLeavesAndComesBack) {
  ASSERT_TRUE(devices_.plug(*devices_.add(folder_, 0x3450, 0x11000000).second));
  watch();
  EXPECT_EQ(0u, bus_->reenumerate(0x11000000));
  // The first arrival was reported by watch(), so the return makes two. The test doesn't plug the
  // device in again; it comes back by itself at its old location.
  ASSERT_TRUE(until([&]() { return removed_.size() == 1 && added_.size() == 2; }));
  EXPECT_EQ(0x11000000u, added_[1].location);
}

TEST_F(SocketHidBusTest, FilesThatAreNotDevicesAreIgnored) {
  std::ofstream(folder_ + "/plain.hid") << "not a socket";
  // A socket that greets with garbage.
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = folder_ + "/garbage.hid";
  strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
  ASSERT_EQ(0, listen(fd, 1));
  // The accept blocks until the bus connects, so this needs a thread of its own while the test
  // thread is inside watch().
  std::thread greeter([fd]() {
    int host = accept(fd, nullptr, nullptr);
    const char junk[] = "\x09\x00\x40\x00junkjunk";
    (void)!write(host, junk, sizeof(junk));
    close(host);
  });
  ASSERT_TRUE(devices_.plug(*devices_.add(folder_, 0x3450, 0x11000000).second));
  EXPECT_EQ(0u, watch());
  // Joining only works after watch(), as the thread ends once the bus has connected and been sent
  // the junk.
  greeter.join();
  close(fd);
  ASSERT_EQ(1u, added_.size());
  EXPECT_EQ(0x11000000u, added_[0].location);
}

TEST_F(SocketHidBusTest, ADeviceSlowToGreetHoldsUpNoOtherAndIsReportedOnceItGreets) {
  ASSERT_EQ(0u, watch());
  // A device that takes its connection but greets only when the test says so, as a simulator on a
  // loaded machine may: the bus must neither wait for it nor give it up after a moment.
  std::string error;
  // The socket listens but nobody accepts yet. A connection can still complete and wait in the
  // queue, so the bus gets connected without a greeting.
  int listening = vantrel::usb::socketbus::listenAt(folder_, "slow.hid", &error);
  ASSERT_GE(listening, 0) << error;
  ASSERT_TRUE(devices_.plug(*devices_.add(folder_, 0x3450, 0x11000000).second));
  ASSERT_TRUE(until([&]() { return added_.size() == 1; }));
  EXPECT_EQ(0x11000000u, added_[0].location) << "the device that greets is reported first";

  pollfd pending{listening, POLLIN, 0};
  // A waiting connection makes the listening socket readable. Polling with a limit first makes a
  // bus that never connected a failure, where accept alone would block for good.
  ASSERT_EQ(1, poll(&pending, 1, 30000)) << "the bus never connected to the slow device";
  int slow = accept(listening, nullptr, nullptr);
  ASSERT_GE(slow, 0);
  vantrel::usb::socketbus::Hello hello;
  hello.vendorId = 0x3A5E;
  hello.productId = 0x3460;
  hello.location = 0x12000000;
  ASSERT_TRUE(vantrel::usb::socketbus::sendAll(slow, vantrel::usb::socketbus::encodeHello(hello)));
  ASSERT_TRUE(until([&]() { return added_.size() == 2; })) << "a device that greets late is still a device";
  EXPECT_EQ(0x12000000u, added_[1].location);
  EXPECT_EQ(0x3460, added_[1].productId);

  ::close(slow);
  // Only the accepted connection was closed; the listening socket is still open. Losing the
  // connection is therefore enough for the device to be reported as removed.
  ASSERT_TRUE(until([&]() { return removed_.size() == 1; })) << "and it leaves when its socket closes";
  EXPECT_EQ(0x12000000u, removed_[0].location);
  ::close(listening);
}

TEST_F(SocketHidBusTest, MissingFolderIsAnError) {
  // This replaces the bus from SetUp. Construction accepts the missing folder, and the error
  // appears as the result of watch().
  bus_ = std::make_unique<SocketHidBus>(folder_ + "/missing", MalRunLoop::current().context());
  EXPECT_NE(0u, watch());
}

}  // namespace
