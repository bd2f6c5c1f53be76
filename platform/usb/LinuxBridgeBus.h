#pragma once
// The Linux bridge bus on libusb-1.0: hotplug arrival and removal (devices present are reported
// at watch), libusb's file descriptors watched on the bus's GLib context so that transfers
// complete on the main loop, a kernel driver bound to the chip detached on open, and a USB
// reset for re-enumeration. It is not covered by tests: it needs a real bridge chip.
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "BridgeBus.h"
#include "GlibSource.h"

struct libusb_context;
struct libusb_device;
struct libusb_device_handle;
struct libusb_transfer;

namespace vantrel::usb {

class LinuxBridgeBus : public BridgeBus {
 public:
  explicit LinuxBridgeBus(GMainContext* context = nullptr);
  ~LinuxBridgeBus() override;

  uint32_t watch(const std::vector<BridgeMatch>& rows, DeviceCallback added, DeviceCallback removed) override;
  void unwatch() override;
  uint32_t open(uint32_t location, Handle* handle) override;
  void close(Handle handle) override;
  uint32_t setConfiguration(Handle handle, uint8_t configuration) override;
  uint32_t getConfiguration(Handle handle, uint8_t* configuration) override;
  uint32_t openInterface(Handle handle, BridgeInterface* description) override;
  void closeInterface(Handle handle) override;
  uint32_t controlRequest(Handle handle, const BridgeRequest& request) override;
  uint32_t writePipe(Handle handle, uint8_t pipe, const uint8_t* bytes, size_t length) override;
  uint32_t readPipeAsync(Handle handle, uint8_t pipe, size_t length, ReadCallback done) override;
  uint32_t clearPipeStall(Handle handle, uint8_t pipe) override;
  uint32_t abortPipe(Handle handle, uint8_t pipe) override;
  uint32_t reenumerate(Handle handle) override;
  const char* kind() const override { return "linux"; }

  // A libusb error as a bus result.
  static uint32_t resultOf(int libusbError);

 private:
  struct Read;
  struct Open {
    libusb_device_handle* device = nullptr;
    uint32_t location = 0;
    bool interfaceClaimed = false;
    bool closing = false;   // close asked for: done once no transfer is pending
    uint64_t generation = 0;
    std::vector<BridgePipe> pipes;
    std::vector<Read*> reads;  // submitted, not yet completed
  };
  struct Known {
    libusb_device* device = nullptr;
    BridgeDeviceInfo info;
  };
  struct HotplugEvent {
    libusb_device* device;
    bool arrived;
  };

  static int onHotplug(libusb_context* context, libusb_device* device, int event, void* self);
  static void onTransfer(libusb_transfer* transfer);
  static void onPollfdAdded(int fd, short events, void* self);
  static void onPollfdRemoved(int fd, void* self);
  void addPollfd(int fd, short events);
  void handleEvents();
  void deliverHotplug();
  void finishClose(Handle handle);
  Open* byHandle(Handle handle);
  const BridgePipe* pipe(const Open& open, uint8_t number) const;
  bool readInfo(libusb_device* device, BridgeDeviceInfo* info);

  libusb_context* usb_ = nullptr;
  int hotplugHandle_ = 0;
  bool hotplugRegistered_ = false;
  std::map<int, GSource*> fdSources_;
  GSource* timeoutSource_ = nullptr;
  std::vector<BridgeMatch> rows_;
  DeviceCallback added_, removed_;
  std::deque<HotplugEvent> hotplug_;
  GlibIdleCall hotplugDelivery_;
  std::map<libusb_device*, Known> known_;
  std::map<Handle, Open> opens_;
  Handle nextHandle_ = 1;
};

}  // namespace vantrel::usb
