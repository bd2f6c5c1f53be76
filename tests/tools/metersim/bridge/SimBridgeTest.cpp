// The simulated bridge chip without sockets: the UART rate from the host's requests, bytes that
// reach the meter only at its rate, the meter's answer in chunks, and the firmware download.
#include <gtest/gtest.h>

#include "Bridge3410.h"
#include "SerialEchoModel.h"
#include "SimBridge.h"

namespace sb = vantrel::usb::socketbus;

namespace {

// A host request that sets the UART, with the divisor in the first two data bytes, high byte
// first: 769 goes out as 3, 1. The other bytes stay the same for every rate.
sb::Control uart(uint16_t divisor) {
  return sb::Control{0x40, kReqSetUartConfig, 0, 3,
                     {static_cast<uint8_t>(divisor >> 8), static_cast<uint8_t>(divisor), 0x60, 0, 3, 0, 0, 17, 19, 0}};
}
sb::Control request(uint8_t code, uint16_t value = 0) { return sb::Control{0x40, code, value, 3, {}}; }
std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

class SimBridgeTest : public ::testing::Test {
 protected:
  // The callback writes to chunks_, which is declared after bridge_. It is therefore handed over
  // in the constructor body, when both members exist.
  SimBridgeTest() : bridge_(SimBridgeSettings{}, std::make_unique<SerialEchoModel>(9600)) {
    bridge_.attached([this](uint8_t pipe, const std::vector<uint8_t>& bytes) { chunks_.push_back({pipe, bytes}); });
  }
  std::string toHost() const {
    std::string all;
    for (const auto& chunk : chunks_) all.append(chunk.second.begin(), chunk.second.end());
    return all;
  }
  SimBridge bridge_;
  std::vector<std::pair<uint8_t, std::vector<uint8_t>>> chunks_;
};

TEST_F(SimBridgeTest, TheUartRateIsDecodedFromTheDivisor) {
  struct Case {
    uint16_t divisor;
    int baud;
  };
  // Rate times divisor is 921600 for 48 and 96. 769 gives about 1198 and counts as 1200, while
  // 1234 gives about 747, near no accepted rate, and reads as 0. A divisor of 0 also reads as 0.
  for (Case c : {Case{48, 19200}, Case{96, 9600}, Case{769, 1200}, Case{0, 0}, Case{1234, 0}}) {
    bridge_.onControl(uart(c.divisor));
    EXPECT_EQ(bridge_.uartBaud(), c.baud) << c.divisor;
  }
}

TEST_F(SimBridgeTest, BytesReachTheMeterOnlyWhileThePortIsOpenAtItsRate) {
  bridge_.onControl(uart(96));
  bridge_.onBulkOut(kPipeDataOut, bytesOf("closed\r\n"));  // the port is not open yet
  bridge_.onControl(request(kReqOpenPort, 0x89));
  bridge_.onControl(uart(48));
  bridge_.onBulkOut(kPipeDataOut, bytesOf("fast\r\n"));
  bridge_.onControl(uart(96));
  bridge_.onBulkOut(kPipeDataOut, bytesOf("right\r\n"));
  EXPECT_EQ(toHost(), "ECHO right\r\n");
  // Lost are the 8 bytes of "closed\r\n", sent before the port opened, and the 6 of "fast\r\n",
  // sent at 19200 to a meter at 9600. They are dropped and not kept for later, so only the 7 bytes
  // of "right\r\n" arrive.
  EXPECT_EQ(bridge_.bytesLost(), 14u);
  EXPECT_EQ(bridge_.bytesToMeter(), 7u);
  bridge_.onControl(request(kReqClosePort));
  bridge_.onBulkOut(kPipeDataOut, bytesOf("again\r\n"));
  EXPECT_EQ(toHost(), "ECHO right\r\n");
}

TEST_F(SimBridgeTest, TheMetersAnswerGoesToTheHostInChunksOfAtMost256Bytes) {
  bridge_.onControl(request(kReqOpenPort, 0x89));
  bridge_.onControl(uart(96));
  std::string line(600, 'x');
  line += "\r\n";
  bridge_.onBulkOut(kPipeDataOut, bytesOf(line));
  // The answer is 5 bytes of "ECHO ", 600 of text and 2 of line end. These 607 bytes need three
  // chunks of at most 256.
  ASSERT_EQ(chunks_.size(), 3u);
  for (const auto& [pipe, bytes] : chunks_) {
    EXPECT_EQ(pipe, kPipeDataIn);
    EXPECT_LE(bytes.size(), 256u);
  }
  EXPECT_EQ(toHost(), "ECHO " + line);
}

TEST(SimBridgeBoot, TheFirmwareBlockIsCheckedAndTakenInPieces) {
  SimBridgeSettings settings;
  settings.bootMode = true;
  SimBridge bridge(settings, std::make_unique<SerialEchoModel>());
  bridge.attached([](uint8_t, const std::vector<uint8_t>&) {});
  EXPECT_TRUE(bridge.hello().bootMode);
  // The block starts with its length, low byte first, and the byte sum of its data: 3, 0 and then
  // 1 + 2 + 5 = 8. A block with a wrong sum leaves the bridge in boot mode, ready for a new block.
  bridge.onBulkOut(kPipeFirmwareOut, {3, 0, 0x07, 1, 2, 5});  // wrong sum (8)
  EXPECT_TRUE(bridge.bootMode());
  // The same block in three transfers: the header, two data bytes, then the last one. Boot mode
  // may end only when all 3 announced bytes are there.
  bridge.onBulkOut(kPipeFirmwareOut, {3, 0, 0x08});
  bridge.onBulkOut(kPipeFirmwareOut, {1, 2});
  EXPECT_TRUE(bridge.bootMode());
  bridge.onBulkOut(kPipeFirmwareOut, {5});
  EXPECT_FALSE(bridge.bootMode());
  EXPECT_EQ(bridge.firmware(), (std::vector<uint8_t>{1, 2, 5}));
  EXPECT_FALSE(bridge.hello().bootMode);
}

}  // namespace
