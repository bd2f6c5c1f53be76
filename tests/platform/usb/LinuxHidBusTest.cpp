// The Linux HID bus: locations from the port chain, the usage of a report descriptor, and a
// start on a machine without meters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "BusChoice.h"
#include "HidBus.h"
#include "LinuxHidBus.h"
#include "MalRunLoop.h"

using vantrel::usb::HidDeviceInfo;
using vantrel::usb::LinuxHidBus;

namespace {

// The bus number fills the top byte and each port of the chain takes four bits below it, from the
// left. Bus 2 with ports 1.4.2 gives 0x02, then 1, 4, 2 and three zero digits: 0x02142000. Six
// ports of 15 fill all the digits.
TEST(LinuxHidBus, LocationComesFromBusAndPortChainAndIsNeverZero) {
  struct Case {
    unsigned bus;
    const char* ports;
    uint32_t location;
  };
  for (Case c : {Case{1, "4", 0x01400000}, Case{2, "1.4.2", 0x02142000}, Case{1, "", 0x01000000},
                 Case{3, "15.15.15.15.15.15", 0x03FFFFFF}}) {
    EXPECT_EQ(c.location, LinuxHidBus::locationFromPath(c.bus, c.ports)) << c.bus << " " << c.ports;
  }
}

// Ports above 15 and deep hub chains: every device keeps a location of its own, the same each
// time it is asked for.
TEST(LinuxHidBus, EveryDeviceGetsAUniqueLocation) {
  // These are the paths plain packing can't tell apart: ports above 15 overflow four bits, a
  // seventh port has no digit left, bus 256 exceeds a byte, and bus 0 without ports would come out
  // as zero.
  const std::vector<std::pair<unsigned, std::string>> devices = {
      {3, "16"},          {3, "17"},          {3, "20"},          {3, "15"},         {3, "1"},
      {1, "1.2.3.4.5.6"}, {1, "1.2.3.4.5.6.7"}, {1, "1.2.3.4.5.6.8"}, {1, "1.2.3.4.5.6.7.1"},
      {2, "1.16"},        {2, "1.17"},        {0, ""},            {0, "1"},          {256, "1"},
  };
  std::set<uint32_t> seen;
  for (const auto& [bus, ports] : devices) {
    uint32_t location = LinuxHidBus::locationFromPath(bus, ports);
    EXPECT_NE(location, 0u) << bus << " " << ports;
    EXPECT_TRUE(seen.insert(location).second) << bus << " " << ports << " shares " << std::hex << location;
    EXPECT_EQ(location, LinuxHidBus::locationFromPath(bus, ports)) << "the same device, the same location";
  }
}

// The page and usage must be found before the first collection opens. In the first case 0xA7, 0xFF
// is read low byte first as 0xFFA7, and the usage 2 that follows the collection doesn't replace 1.
// The fourth case holds the same page and usage only after the collection, so nothing is found.
TEST(LinuxHidBus, TopLevelUsageOfAReportDescriptor) {
  struct Case {
    std::vector<uint8_t> descriptor;
    bool found;
    uint16_t page, usage;
  };
  for (const Case& c : std::vector<Case>{
           {{0x06, 0xA7, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x09, 0x02}, true, 0xFFA7, 1},
           {{0x05, 0x01, 0x09, 0x06, 0xA1, 0x01}, true, 0x0001, 6},
           {{0x0B, 0x01, 0x00, 0xA7, 0xFF, 0xA1, 0x01}, true, 0xFFA7, 1},
           {{0xA1, 0x01, 0x06, 0xA7, 0xFF, 0x09, 0x01}, false, 0, 0},
           {{0x06, 0xA7}, false, 0, 0},
           {{}, false, 0, 0},
       }) {
    uint16_t page = 0, usage = 0;
    EXPECT_EQ(c.found, LinuxHidBus::topLevelUsage(c.descriptor.data(), c.descriptor.size(), &page, &usage));
    if (c.found) {
      EXPECT_EQ(c.page, page);
      EXPECT_EQ(c.usage, usage);
    }
  }
}

// The expectations hold only where no meter is plugged in. Opening and re-enumerating must report
// a missing device even while the bus is watching.
TEST(LinuxHidBus, StartsAndReportsNoMetersOnAMachineWithoutAny) {
  LinuxHidBus bus(MalRunLoop::current().context());
  std::vector<HidDeviceInfo> added;
  EXPECT_EQ(0u, bus.watch({{vantrel::usb::meterVendorId(), 0x3450}, {vantrel::usb::meterVendorId(), 0x3460}},
                          [&](const HidDeviceInfo& device) { added.push_back(device); }, nullptr));
  MalRunLoop::current().runUntilIdle();
  EXPECT_TRUE(added.empty());
  vantrel::usb::HidBus::Handle handle = 0;
  EXPECT_EQ(vantrel::usb::kHidErrNoDevice, bus.open(0x01400000, 0xFFA7, 1, nullptr, &handle));
  EXPECT_EQ(vantrel::usb::kHidErrNoDevice, bus.reenumerate(0x01400000));
  bus.unwatch();
}

// Decimal and hexadecimal are both read, so 4660 and 0x1234 agree. Zero, a value over 16 bits,
// trailing letters and empty text fall back to 0x3A5E.
TEST(HidBusSettings, MeterVendorIdComesFromTheEnvironmentWhenValid) {
  struct Case {
    const char* value;
    uint16_t vendor;
  };
  for (Case c : {Case{nullptr, 0x3A5E}, Case{"0x1234", 0x1234}, Case{"4660", 0x1234}, Case{"0", 0x3A5E},
                 Case{"0x10000", 0x3A5E}, Case{"12ab", 0x3A5E}, Case{"", 0x3A5E}}) {
    if (c.value) {
      setenv("VANTREL_METER_VENDOR_ID", c.value, 1);
    } else {
      unsetenv("VANTREL_METER_VENDOR_ID");
    }
    EXPECT_EQ(c.vendor, vantrel::usb::meterVendorId()) << (c.value ? c.value : "unset");
  }
  // The environment belongs to the whole process, so a value left here would reach later tests.
  unsetenv("VANTREL_METER_VENDOR_ID");
}

TEST(HidBusSettings, BusKindFollowsTheEnvironment) {
  unsetenv("VANTREL_USB_BUS");
  EXPECT_STREQ("linux", vantrel::usb::BusChoice::hidBus()->kind());
  setenv("VANTREL_USB_BUS", "/nonexistent-bus-folder", 1);
  // The variable being set is what selects the socket bus; the folder it names need not exist to
  // get one.
  EXPECT_STREQ("socket", vantrel::usb::BusChoice::hidBus()->kind());
  unsetenv("VANTREL_USB_BUS");
}

}  // namespace
