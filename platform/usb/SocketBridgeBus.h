#pragma once
// The socket bus for serial-bridge chips: simulated bridges (tools/metersim) plug in as Unix
// sockets named "*.bridge" in the bus folder. The wire format is in SocketBusProtocol.h. The
// chip's configurations and pipes are kept here, from what its greeting says (boot mode or
// running its firmware); control requests, bulk writes and re-enumeration go to the device,
// and what it sends on its IN pipes completes the reads posted here. Device-to-host control
// requests are not carried.
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "BridgeBus.h"
#include "GlibSource.h"
#include "SocketBusFolder.h"
#include "SocketBusProtocol.h"
#include "SocketGreetings.h"

namespace vantrel::usb {

class SocketBridgeBus : public BridgeBus {
 public:
  SocketBridgeBus(std::string folder, GMainContext* context = nullptr);
  ~SocketBridgeBus() override;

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
  const char* kind() const override { return "socket"; }

 private:
  struct PendingRead {
    size_t length;
    ReadCallback done;
  };
  struct Device {
    std::string name;
    int fd = -1;
    socketbus::BridgeHello hello;
    uint32_t location = 0;
    bool reported = false;
    Handle handle = 0;
    uint8_t configuration = 0;
    bool interfaceOpen = false;
    uint64_t generation = 0;  // changes whenever the interface closes
    std::map<uint8_t, std::deque<PendingRead>> reads;
    std::map<uint8_t, std::deque<std::vector<uint8_t>>> incoming;
    std::vector<uint8_t> buffer;
    std::unique_ptr<GlibFdWatch> watch;
  };

  void connectDevice(const std::string& name);
  void greeted(const std::string& name, int fd, const socketbus::Frame& first, std::vector<uint8_t> rest);
  void dropDevice(const std::string& name);
  void onReadable(const std::string& name);
  void completeReads(Device& device);
  void schedule(std::function<void()> work);
  void deliverPending();
  uint32_t send(Device& device, const std::vector<uint8_t>& frames);
  bool hasPipe(const Device& device, uint8_t pipe, PipeDirection direction) const;
  uint32_t locationFor(const std::string& name, uint32_t announced);
  Device* byLocation(uint32_t location);
  Device* byHandle(Handle handle);
  Device* byName(const std::string& name);

  std::string folder_;
  SocketBusFolder folderWatch_;
  bool scanning_ = false;
  SocketGreetings greetings_;
  std::vector<BridgeMatch> rows_;
  DeviceCallback added_, removed_;
  std::map<std::string, Device> devices_;
  std::map<std::string, uint32_t> locations_;
  uint32_t nextLocation_ = 0x24100000;
  Handle nextHandle_ = 1;
  std::deque<std::function<void()>> pending_;
  GlibIdleCall delivery_;
};

}  // namespace vantrel::usb
