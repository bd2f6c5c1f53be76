/*
 * Finds meters through udev and talks to them through their hidraw nodes. watch starts a udev
 * monitor and then lists the USB devices present; both ways lead to considerUsbDevice, which keeps
 * matching devices in devices_ by syspath, and report tells the owner. open goes from a location
 * to the USB device and on to the hidraw node whose report descriptor has the wanted usage. A GLib
 * watch then calls onHidReadable, which reads reports in batches. The bus state has no lock, so it
 * belongs to the thread that runs the context.
 */
#include "LinuxHidBus.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libudev.h>
#include <linux/usbdevice_fs.h>
#include <map>
#include <mutex>
#include <sys/ioctl.h>
#include <unistd.h>

#include "fileio.h"

namespace vantrel::usb {
namespace {
// sysfs writes these ids in hex without a prefix, so "3a5e" reads as 0x3A5E; a missing attribute
// reads as 0.
unsigned hexAttribute(udev_device* device, const char* name) {
  const char* value = udev_device_get_sysattr_value(device, name);
  return value ? static_cast<unsigned>(strtoul(value, nullptr, 16)) : 0;
}
unsigned decimalAttribute(udev_device* device, const char* name) {
  const char* value = udev_device_get_sysattr_value(device, name);
  return value ? static_cast<unsigned>(strtoul(value, nullptr, 10)) : 0;
}
// The parent belongs to the hidraw object, so it is not unreferenced here. A node that is not on
// USB gives an empty string, which equals no device's syspath.
std::string usbParentPath(udev_device* hidraw) {
  udev_device* usb = udev_device_get_parent_with_subsystem_devtype(hidraw, "usb", "usb_device");
  return usb ? udev_device_get_syspath(usb) : std::string();
}
// Calls `visit` with every hidraw device of the system until it returns true.
void forEachHidraw(udev* context, const std::function<bool(udev_device*)>& visit) {
  udev_enumerate* enumerate = udev_enumerate_new(context);
  if (enumerate == nullptr) return;
  udev_enumerate_add_match_subsystem(enumerate, "hidraw");
  udev_enumerate_scan_devices(enumerate);
  udev_list_entry* entry;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
    udev_device* device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
    if (device == nullptr) continue;
    bool done = visit(device);
    udev_device_unref(device);
    if (done) break;
  }
  udev_enumerate_unref(enumerate);
}
uint32_t errorFromErrno(int error) {
  switch (error) {
    case EPIPE: return kHidErrPipeStalled;
    case ENODEV:
    case ENOENT:
    case ENXIO: return kHidErrNoDevice;
    case ENOMEM: return kHidErrNoMemory;
    default: return kHidErrGeneral;
  }
}
}  // namespace

LinuxHidBus::LinuxHidBus(GMainContext* context) : HidBus(context), udev_(udev_new()) {}

LinuxHidBus::~LinuxHidBus() {
  unwatch();
  for (auto& [handle, open] : opens_) {
    open.watch.reset();
    ::close(open.fd);
  }
  if (udev_ != nullptr) udev_unref(udev_);
}

// Bus 1 with "2.4" gives 0x01000000, then 2 << 20 and 4 << 16 are added, which makes 0x01240000.
// The shift runs 20, 16, 12, 8, 4, 0; a seventh port meets -4 and does not fit, nor does a port
// number of 16. The partly built location is then dropped for a number from the map.
uint32_t LinuxHidBus::locationFromPath(unsigned busNumber, const std::string& portChain) {
  // The usual form: the bus in the top byte, then one nibble per port.
  uint32_t location = (busNumber & 0xFF) << 24;
  bool fits = busNumber >= 1 && busNumber <= 0xFF;
  int shift = 20;
  const char* p = portChain.c_str();
  while (*p != '\0' && fits) {
    char* end = nullptr;
    unsigned long port = strtoul(p, &end, 10);
    fits = end != p && port >= 1 && port <= 15 && shift >= 0 && (*end == '\0' || *end == '.');
    if (!fits) break;
    location |= static_cast<uint32_t>(port) << shift;
    shift -= 4;
    p = *end == '.' ? end + 1 : end;
  }
  if (fits) return location;
  // Ports above 15 and hub chains deeper than six do not fit: such a device gets a number of
  // its own, the same for as long as the process runs. Its top byte is 0, which no bus has.
  static std::mutex lock;
  static std::map<std::string, uint32_t> numbers;
  std::lock_guard<std::mutex> guard(lock);
  auto [entry, added] = numbers.try_emplace(std::to_string(busNumber) + "-" + portChain, 0);
  // The size after inserting is the number: the first such path gets 1, the next 2. Entries are
  // not removed, so a number is not given out twice.
  if (added) entry->second = static_cast<uint32_t>(numbers.size());
  return entry->second;
}

// Walks the descriptor's items up to the first Collection. In 06 00 FF 09 01 A1 01, the item 06
// has two data bytes and sets page 0xFF00, 09 sets usage 1, and A1 ends the walk. The outputs may
// be written even when the result is false.
bool LinuxHidBus::topLevelUsage(const uint8_t* descriptor, size_t length, uint16_t* usagePage, uint16_t* usage) {
  bool havePage = false, haveUsage = false;
  size_t at = 0;
  while (at < length) {
    uint8_t prefix = descriptor[at];
    if (prefix == 0xFE) {  // long item: its data size is in the next byte
      if (at + 1 >= length) break;
      at += 3 + descriptor[at + 1];
      continue;
    }
    // The low two bits give the data size, where 3 stands for four bytes; the upper six are tag
    // and type. An item cut off by the end of the descriptor stops the walk.
    size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
    if (at + 1 + size > length) break;
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i) value |= static_cast<uint32_t>(descriptor[at + 1 + i]) << (8 * i);
    uint8_t tag = prefix & 0xFC;
    if (tag == 0x04) {  // global Usage Page
      *usagePage = static_cast<uint16_t>(value);
      havePage = true;
    } else if (tag == 0x08 && !haveUsage) {  // local Usage
      // A four-byte usage carries its page in the upper half: 0xFF000001 is usage 1 on page
      // 0xFF00.
      if (size == 4) {
        *usagePage = static_cast<uint16_t>(value >> 16);
        havePage = true;
      }
      *usage = static_cast<uint16_t>(value);
      haveUsage = true;
    } else if (tag == 0xA0) {  // the first Collection ends the top level
      break;
    }
    at += 1 + size;
  }
  return havePage && haveUsage;
}

uint32_t LinuxHidBus::watch(const std::vector<HidMatch>& rows, DeviceCallback added, DeviceCallback removed) {
  unwatch();
  if (udev_ == nullptr) {
    eprintf(1, "linux hid bus: udev cannot be used; no meter is found\n");
    return kHidErrGeneral;
  }
  rows_ = rows;
  added_ = std::move(added);
  removed_ = std::move(removed);
  // The "udev" source sends events after the udev rules have run. The monitor starts before the
  // listing, so a device that arrives in between is not missed; if it is seen both ways,
  // considerUsbDevice finds it in devices_ and stops.
  monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
  if (monitor_ != nullptr) {
    udev_monitor_filter_add_match_subsystem_devtype(monitor_, "usb", "usb_device");
    udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr);
    if (udev_monitor_enable_receiving(monitor_) == 0) {
      monitorWatch_ = std::make_unique<GlibFdWatch>(context(), udev_monitor_get_fd(monitor_),
                                                    [this]() { onMonitorEvent(); });
    }
  }
  if (!monitorWatch_) eprintf(1, "linux hid bus: udev monitor not available; devices plugged in later are not seen\n");
  udev_enumerate* enumerate = udev_enumerate_new(udev_);
  if (enumerate == nullptr) return kHidErrNoMemory;
  udev_enumerate_add_match_subsystem(enumerate, "usb");
  udev_enumerate_add_match_property(enumerate, "DEVTYPE", "usb_device");
  udev_enumerate_scan_devices(enumerate);
  udev_list_entry* entry;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
    udev_device* device = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry));
    if (device == nullptr) continue;
    // No hidraw node is asked for here, unlike for arrivals, so a device without one is still
    // reported and open then returns kHidErrNotOpen.
    considerUsbDevice(device, false);
    udev_device_unref(device);
  }
  udev_enumerate_unref(enumerate);
  return 0;
}

void LinuxHidBus::unwatch() {
  // The descriptor belongs to the monitor, so its watch has to go first.
  monitorWatch_.reset();
  if (monitor_ != nullptr) udev_monitor_unref(monitor_);
  monitor_ = nullptr;
  added_ = nullptr;
  removed_ = nullptr;
}

bool LinuxHidBus::readUsbDevice(udev_device* device, UsbDevice* out) {
  out->info.vendorId = static_cast<uint16_t>(hexAttribute(device, "idVendor"));
  out->info.productId = static_cast<uint16_t>(hexAttribute(device, "idProduct"));
  out->info.release = static_cast<uint16_t>(hexAttribute(device, "bcdDevice"));
  out->busNumber = decimalAttribute(device, "busnum");
  out->deviceNumber = decimalAttribute(device, "devnum");
  const char* ports = udev_device_get_sysattr_value(device, "devpath");
  out->info.location = locationFromPath(out->busNumber, ports ? ports : "");
  out->syspath = udev_device_get_syspath(device);
  return matches(rows_, out->info.vendorId, out->info.productId);
}

bool LinuxHidBus::hasHidraw(const std::string& usbSyspath) {
  bool found = false;
  forEachHidraw(udev_, [&](udev_device* hidraw) { return found = usbParentPath(hidraw) == usbSyspath; });
  return found;
}

// A matching USB device is reported once its hidraw node exists, so that the transport can open
// it at once; the udev events of the interfaces follow the device's own.
void LinuxHidBus::considerUsbDevice(udev_device* device, bool requireHidraw) {
  UsbDevice usb;
  if (!readUsbDevice(device, &usb)) return;
  // The entry is made even when the report has to wait, because the later hidraw event in
  // onMonitorEvent looks the device up here.
  auto [it, inserted] = devices_.emplace(usb.syspath, usb);
  if (!inserted || it->second.reported) return;
  if (requireHidraw && !hasHidraw(usb.syspath)) return;
  report(it->second);
}

void LinuxHidBus::report(UsbDevice& device) {
  device.reported = true;
  if (added_) added_(device.info);
}

// Takes one event per call; while more are waiting the descriptor stays readable and the watch
// calls again.
void LinuxHidBus::onMonitorEvent() {
  udev_device* device = udev_monitor_receive_device(monitor_);
  if (device == nullptr) return;
  const char* action = udev_device_get_action(device);
  const char* subsystem = udev_device_get_subsystem(device);
  std::string act = action ? action : "";
  if (subsystem != nullptr && strcmp(subsystem, "hidraw") == 0) {
    if (act == "add") {
      auto it = devices_.find(usbParentPath(device));
      if (it != devices_.end() && !it->second.reported) report(it->second);
    }
  } else if (act == "add") {
    considerUsbDevice(device, true);
  } else if (act == "remove") {
    auto it = devices_.find(udev_device_get_syspath(device));
    if (it != devices_.end()) {
      // Copied so that the entry can go before the callback runs. A device that was not reported
      // leaves silently, so a removal is told only after an arrival.
      UsbDevice gone = it->second;
      devices_.erase(it);
      if (gone.reported && removed_) removed_(gone.info);
    }
  }
  udev_device_unref(device);
}

// kHidErrNoDevice means that the location is unknown, kHidErrNotOpen that the device is known but
// no node with this usage was found. A device can have several HID interfaces, so the report
// descriptor decides which node is taken.
uint32_t LinuxHidBus::open(uint32_t location, uint16_t usagePage, uint16_t usage, InputCallback input,
                           Handle* handle) {
  const UsbDevice* usb = nullptr;
  for (const auto& [path, device] : devices_) {
    if (device.info.location == location) usb = &device;
  }
  if (usb == nullptr) return kHidErrNoDevice;
  std::string node;
  forEachHidraw(udev_, [&](udev_device* hidraw) {
    if (usbParentPath(hidraw) != usb->syspath) return false;
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr);
    if (hid == nullptr) return false;
    std::string path = std::string(udev_device_get_syspath(hid)) + "/report_descriptor";
    uint8_t descriptor[4096];
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    size_t length = fread(descriptor, 1, sizeof(descriptor), file);
    fclose(file);
    uint16_t page = 0, use = 0;
    if (!topLevelUsage(descriptor, length, &page, &use) || page != usagePage || use != usage) return false;
    const char* devnode = udev_device_get_devnode(hidraw);
    if (devnode != nullptr) node = devnode;
    return !node.empty();
  });
  if (node.empty()) return kHidErrNotOpen;
  int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // The administrator's clue: most often the meters' udev rules or group are missing.
    const int error = errno;
    eprintf(1, "linux hid bus: the meter's device node %s cannot be opened (%s)\n", node.c_str(), strerror(error));
    return errorFromErrno(error);
  }
  Handle id = nextHandle_++;
  OpenHid& open = opens_[id];
  open.fd = fd;
  open.location = location;
  open.input = std::move(input);
  open.watch = std::make_unique<GlibFdWatch>(context(), fd, [this, id]() { onHidReadable(id); });
  *handle = id;
  return 0;
}

// Reads until the descriptor is empty or the batch holds 100 reports; what is left waits for the
// next call, so a busy device does not hold up the loop. A report shorter than 64 bytes is padded
// with zeros.
void LinuxHidBus::onHidReadable(Handle handle) {
  auto it = opens_.find(handle);
  if (it == opens_.end()) return;
  std::vector<HidReport> batch;
  bool gone = false;
  while (batch.size() < kHidMaxBatch) {
    HidReport report{};
    ssize_t got = read(it->second.fd, report.data(), report.size());
    if (got > 0) {
      batch.push_back(report);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // EAGAIN just means that no report is waiting; end of file or another error means that the
    // node is gone. Reports read before that are still delivered.
    gone = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    break;
  }
  // Copied because input may close this handle, which erases the entry that holds the function.
  InputCallback input = it->second.input;
  // A node that went away stops being watched; udev reports the removal.
  if (gone) it->second.watch.reset();
  if (!batch.empty() && input) input(batch);
}

uint32_t LinuxHidBus::writeReport(Handle handle, const HidReport& report) {
  auto it = opens_.find(handle);
  if (it == opens_.end()) return kHidErrNotOpen;
  // hidraw expects the report id in front, so a 64-byte report goes out as 65 bytes.
  uint8_t buffer[kHidReportSize + 1];
  buffer[0] = 0;  // report id 0: the device uses none
  memcpy(buffer + 1, report.data(), report.size());
  for (;;) {
    ssize_t written = write(it->second.fd, buffer, sizeof(buffer));
    if (written == static_cast<ssize_t>(sizeof(buffer))) return 0;
    if (written < 0 && errno == EINTR) continue;
    return written < 0 ? errorFromErrno(errno) : kHidErrGeneral;
  }
}

void LinuxHidBus::close(Handle handle) {
  auto it = opens_.find(handle);
  if (it == opens_.end()) return;
  // The watch goes before the descriptor is closed; otherwise the main loop could poll a number
  // that is closed or already belongs to another file.
  it->second.watch.reset();
  ::close(it->second.fd);
  opens_.erase(it);
}

uint32_t LinuxHidBus::reenumerate(uint32_t location) {
  for (const auto& [path, device] : devices_) {
    if (device.info.location != location) continue;
    char node[64];
    // usbfs names its nodes with three digits each for bus and device: bus 1, device 7 is
    // /dev/bus/usb/001/007.
    snprintf(node, sizeof(node), "/dev/bus/usb/%03u/%03u", device.busNumber, device.deviceNumber);
    int fd = ::open(node, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errorFromErrno(errno);
    int result = ioctl(fd, USBDEVFS_RESET, 0);
    // Kept now because the close below can change errno.
    int error = errno;
    ::close(fd);
    return result == 0 ? 0 : errorFromErrno(error);
  }
  return kHidErrNoDevice;
}

}  // namespace vantrel::usb
