// Firmware and image updates from a client's request through the driver, the HID transport and
// the update engine to the simulated meter: the meter gets every byte, the client its progress
// and one done answer, and a refused or interrupted update reaches the client as failed.
#include <numeric>

#include "DosaltoBench.h"
#include "MALTransSerialHid.h"
#include "MALTupdate.h"
#include "malProtocol.h"

namespace {

// Updates are started for this client, and the done and progress frames are looked up under it;
// the last test uses 5 as a second client.
constexpr int kClient = 2;

// Lays out a header of 24 bytes plus count records of size bytes, a firmware part of fl + 140
// bytes that begins with fl itself, and then the user part. Numbers are stored low byte first.
// With (3, 20, 1000, 777) the header is 84 bytes, the firmware part 1140 and the image 2001.
std::vector<uint8_t> firmwareImage(uint16_t count, uint16_t size, uint32_t fl, size_t user) {
  size_t header = 24 + static_cast<size_t>(count) * size;
  std::vector<uint8_t> image(header + fl + 140 + user);
  // Counting bytes make a lost, repeated or shifted piece show up in a comparison. The counter
  // wraps after 255, and the length fields are written over the pattern afterwards, so this has to
  // come first.
  std::iota(image.begin(), image.end(), uint8_t{3});
  image[4] = static_cast<uint8_t>(count), image[5] = static_cast<uint8_t>(count >> 8);
  image[6] = static_cast<uint8_t>(size), image[7] = static_cast<uint8_t>(size >> 8);
  for (int i = 0; i < 4; ++i) image[header + static_cast<size_t>(i)] = static_cast<uint8_t>(fl >> (8 * i));
  return image;
}

class UpdateTest : public DosaltoBench {
 protected:
  // The first read must succeed before a test starts an update. Its frames are then dropped, so
  // that the tests see just what the update sends.
  void SetUp() override {
    DosaltoBench::SetUp();
    MALTupdate::registerEngine();
    plug(smallMeter());
    ASSERT_EQ((std::vector<bool>{true}), readMeter());
    clientFrames.clear();
  }
  void TearDown() override {
    DosaltoBench::TearDown();
    // The factory is static and would otherwise stay set for tests that run after this fixture.
    MALTransSerialHid::setUpdateFactory(nullptr);
  }
  // The values of the frames of `command` that went to `client`.
  std::vector<int> values(uint16_t command, int client = kClient) const {
    std::vector<int> out;
    for (const ClientFrame& f : clientFrames) {
      if (f.command == command && f.client == client) out.push_back(f.value);
    }
    return out;
  }
  // Waits for a done frame with whatever value, success or failure, so callers still have to check
  // the value. False means that none came within the limit.
  bool doneSent(uint16_t command) {
    return runUntil([&]() { return !values(command).empty(); }, 60000);
  }
  // Strictly rising: 1, 50, 100 passes, while 1, 50, 50 fails on the equal neighbours. An empty
  // list fails too, so an update without progress frames is noticed.
  static bool rising(const std::vector<int>& values) {
    return !values.empty() && std::is_sorted(values.begin(), values.end()) &&
           std::adjacent_find(values.begin(), values.end()) == values.end();
  }
};

TEST_F(UpdateTest, FirmwareImageReachesTheMeterByteForByte) {
  std::vector<uint8_t> image = firmwareImage(3, 20, 1000, 777);
  size_t header = 24 + 60;
  ASSERT_EQ(0, driver_->startFirmwareUpdate(kClient, image.data(), static_cast<int>(image.size())));
  EXPECT_TRUE(driver_->firmwareUpdateActive);
  ASSERT_TRUE(doneSent(kClientCmmdFirmwareDone));
  const HidMeterUpdate& got = meter_->update();
  EXPECT_EQ(image.size(), got.announcedLength());
  // The firmware part runs from byte 84 up to byte 1224, its own length field included; the header
  // is not part of it.
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + static_cast<long>(header), image.begin() + static_cast<long>(header + 1140)),
            got.firmware());
  EXPECT_EQ(std::vector<uint8_t>(image.end() - 777, image.end()), got.user());
  std::vector<int> progress = values(kClientCmmdFirmwareProgress);
  EXPECT_TRUE(rising(progress));
  EXPECT_EQ(1, progress.front());
  EXPECT_EQ(100, progress.back());
  EXPECT_EQ(std::vector<int>{0}, values(kClientCmmdFirmwareDone)) << "0: the update ended well";
  EXPECT_FALSE(driver_->firmwareUpdateActive);
}

TEST_F(UpdateTest, ImageReachesTheMeterByteForByteUnderFlowControl) {
  std::vector<uint8_t> image(5000);
  std::iota(image.begin(), image.end(), uint8_t{9});
  ASSERT_EQ(0, driver_->startIsoUpdate(kClient, image.data(), static_cast<int>(image.size())));
  ASSERT_TRUE(doneSent(kClientCmmdISODone));
  runFor(0);
  EXPECT_EQ(image, meter_->update().image());
  EXPECT_TRUE(meter_->update().imageComplete()) << "the closing block came";
  // The byte comparison alone would not notice blocks sent without credit, so the meter's own
  // count of breaches is checked as well.
  EXPECT_EQ(0, meter_->creditBreaches());
  EXPECT_TRUE(rising(values(kClientCmmdISOProgress)));
  EXPECT_EQ(100, values(kClientCmmdISOProgress).back());
  EXPECT_EQ(std::vector<int>{0}, values(kClientCmmdISODone));
  EXPECT_FALSE(driver_->isoUpdateActive);
}

TEST_F(UpdateTest, RefusedOrInterruptedUpdatesReachTheClientAsFailed) {
  struct Case {
    const char* name;
    bool iso;
    uint8_t hostCode;
    HidFault fault;
  };
  for (const Case& c : std::vector<Case>{{"last firmware record refused", false, 0x19, HidFault::Refuse},
                                         {"firmware record refused", false, 0x18, HidFault::Refuse},
                                         {"user record refused", false, 0x11, HidFault::Refuse},
                                         {"image block refused", true, 0x1B, HidFault::Refuse},
                                         {"unplugged mid firmware", false, 0x18, HidFault::Unplug},
                                         {"unplugged mid image", true, 0x1B, HidFault::Unplug}}) {
    SCOPED_TRACE(c.name);
    // A refused update leaves the driver in place, and the next case starts on that same driver,
    // which also shows that a failure does not block a later update. After an unplug there is no
    // driver, so a meter is plugged and read again.
    if (driver_ == nullptr) {
      plug(smallMeter());
      ASSERT_EQ((std::vector<bool>{true}), readMeter());
    }
    clientFrames.clear();
    meter_->addFault({c.hostCode, c.fault, 1, 0});
    uint16_t done = c.iso ? kClientCmmdISODone : kClientCmmdFirmwareDone;
    // The firmware image has 32 bytes of header, 540 of firmware and 300 of user data. The user
    // part must not be empty, or the case that refuses a user record would have nothing to refuse.
    std::vector<uint8_t> image = c.iso ? std::vector<uint8_t>(3000, 1) : firmwareImage(1, 8, 400, 300);
    ASSERT_EQ(0, c.iso ? driver_->startIsoUpdate(kClient, image.data(), static_cast<int>(image.size()))
                       : driver_->startFirmwareUpdate(kClient, image.data(), static_cast<int>(image.size())));
    ASSERT_TRUE(doneSent(done));
    // Waits on after the first done frame so that a second one would be caught by the comparison
    // below.
    runFor(1000);
    EXPECT_EQ(std::vector<int>{0xFFFF}, values(done)) << "failed (-1), and only once";
    if (driver_ != nullptr) {
      EXPECT_FALSE(driver_->firmwareUpdateActive || driver_->isoUpdateActive);
      // Taken after the update has failed, so a clock query from before it cannot satisfy the
      // check.
      size_t mark = received().size();
      runFor(60000);
      std::vector<std::string> since = receivedSince(mark);
      EXPECT_NE(since.end(), std::find(since.begin(), since.end(), "$date?")) << "the clock refresh is back";
    }
  }
}

TEST_F(UpdateTest, SecondUpdateWhileOneRunsIsRefusedAndTheFirstKeepsItsClient) {
  // No header records and no user data: 24 + 3140 bytes, which is where the 3140 expected below
  // comes from.
  std::vector<uint8_t> image = firmwareImage(0, 0, 3000, 0);
  ASSERT_EQ(0, driver_->startFirmwareUpdate(kClient, image.data(), static_cast<int>(image.size())));
  EXPECT_EQ(-1, driver_->startFirmwareUpdate(5, image.data(), static_cast<int>(image.size())));
  EXPECT_EQ(-1, driver_->startIsoUpdate(5, image.data(), static_cast<int>(image.size())))
      << "the transport runs one update at a time";
  // A refused start must not leave its own active flag set, as no done event would come to clear
  // it.
  EXPECT_FALSE(driver_->isoUpdateActive);
  ASSERT_TRUE(doneSent(kClientCmmdFirmwareDone));
  EXPECT_TRUE(values(kClientCmmdFirmwareProgress, 5).empty()) << "the running update's events stay with its client";
  EXPECT_EQ(std::vector<int>{0}, values(kClientCmmdFirmwareDone));
  EXPECT_EQ(meter_->update().firmware().size(), 3140u);
  // Just the start is checked here, so the test ends with this image update still under way and
  // TearDown has to cope with that.
  EXPECT_EQ(0, driver_->startIsoUpdate(5, image.data(), 100)) << "free again once it ended";
}

}  // namespace
