// What of the Linux bridge bus runs without a bridge chip: libusb results as bus results, and
// operations on locations and handles that do not exist.
#include <gtest/gtest.h>

#include <libusb-1.0/libusb.h>

#include "LinuxBridgeBus.h"
#include "MalRunLoop.h"

using namespace vantrel::usb;

namespace {

TEST(LinuxBridgeBus, LibusbResultsBecomeBusResults) {
  struct Case {
    int libusb;
    uint32_t bus;
  };
  for (Case c : {Case{LIBUSB_SUCCESS, 0}, Case{LIBUSB_ERROR_NO_DEVICE, kBridgeErrNoDevice},
                 Case{LIBUSB_ERROR_NOT_FOUND, kBridgeErrNoDevice}, Case{LIBUSB_ERROR_BUSY, kBridgeErrExclusive},
                 Case{LIBUSB_ERROR_ACCESS, kBridgeErrExclusive}, Case{LIBUSB_ERROR_PIPE, kBridgeErrPipeStalled},
                 Case{LIBUSB_ERROR_NO_MEM, kBridgeErrNoMemory}, Case{LIBUSB_ERROR_TIMEOUT, kBridgeErrGeneral},
                 Case{LIBUSB_ERROR_IO, kBridgeErrGeneral}, Case{LIBUSB_ERROR_NOT_SUPPORTED, kBridgeErrUnsupported}}) {
    EXPECT_EQ(LinuxBridgeBus::resultOf(c.libusb), c.bus) << c.libusb;
  }
}

TEST(LinuxBridgeBus, NothingThatIsNotThereCanBeOpenedOrUsed) {
  LinuxBridgeBus bus(MalRunLoop::current().context());
  std::vector<BridgeDeviceInfo> added;
  // A product no machine has: nothing is reported, whether or not this machine has USB at all.
  bus.watch({{0xFFFE, 0xFFFE}}, [&](const BridgeDeviceInfo& info) { added.push_back(info); }, nullptr);
  MalRunLoop::current().runUntilIdle();
  EXPECT_TRUE(added.empty());
  BridgeBus::Handle handle = 0;
  EXPECT_EQ(bus.open(0x14100000, &handle), kBridgeErrNoDevice);
  uint8_t configuration = 0;
  uint8_t byte = 0;
  EXPECT_EQ(bus.setConfiguration(7, 2), kBridgeErrNotOpen);
  EXPECT_EQ(bus.getConfiguration(7, &configuration), kBridgeErrNotOpen);
  EXPECT_EQ(bus.writePipe(7, 2, &byte, 1), kBridgeErrNotOpen);
  EXPECT_EQ(bus.readPipeAsync(7, 1, 1, [](uint32_t, const uint8_t*, size_t) {}), kBridgeErrNotOpen);
  EXPECT_EQ(bus.controlRequest(7, BridgeRequest{0x40, 7, 0, 3, 0, nullptr}), kBridgeErrNotOpen);
  EXPECT_EQ(bus.reenumerate(7), kBridgeErrNotOpen);
  bus.unwatch();
}

}  // namespace
