#pragma once
// An in-process bridge bus for tests. The test plays the bridge chips: it plugs and unplugs
// them (in boot mode or running their firmware), sees every control request and bulk write,
// sends bytes on the IN pipes and makes operations fail. Arrivals after watch(), removals and
// read completions are delivered later on the bus's context, as a real bus does, so a test runs
// the loop (MalRunLoop::runUntilIdle) to let them through.
//
// A chip in boot mode has configuration 1 only, with one bulk-out pipe; once something was
// written to that pipe, re-enumerating it brings it back running its firmware (configuration 2
// with pipes 1 bulk in, 2 bulk out, 3 interrupt in).
#include <deque>
#include <map>
#include <optional>

#include "BridgeBus.h"
#include "GlibSource.h"

namespace vantrel::usb {

class FakeBridgeBus : public BridgeBus {
 public:
  struct ControlRecord {
    uint8_t requestType, request;
    uint16_t value, index;
    std::vector<uint8_t> data;
  };
  // Operations a test can make fail.
  enum class Op { Open, SetConfiguration, OpenInterface, Control, Write, ClearStall };
  using WriteHandler = std::function<void(uint8_t pipe, const std::vector<uint8_t>& bytes)>;

  explicit FakeBridgeBus(GMainContext* context = nullptr);
  ~FakeBridgeBus() override;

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
  const char* kind() const override { return "fake"; }

  // The device side.
  void plug(const BridgeDeviceInfo& info, bool bootMode = false);
  void unplug(uint32_t location);
  // The arrival of a present device is reported once more (a second notification).
  void reportAgain(uint32_t location);
  // Bytes the chip sends on an IN pipe (1 data, 3 port status); each call completes one read.
  void sendIn(uint32_t location, uint8_t pipe, std::vector<uint8_t> bytes);
  // The next read of the pipe that completes ends with `error`.
  void failNextRead(uint32_t location, uint8_t pipe, uint32_t error);
  // Every later `op` on the device fails with `error` (0: it succeeds again).
  void fail(uint32_t location, Op op, uint32_t error);
  // Called (inside writePipe) with every bulk write that succeeds.
  void setWriteHandler(uint32_t location, WriteHandler handler);

  std::vector<ControlRecord> controls(uint32_t location) const;
  std::vector<std::vector<uint8_t>> writes(uint32_t location, uint8_t pipe) const;
  std::vector<uint8_t> clearedStalls(uint32_t location) const;
  void clearRecords(uint32_t location);
  int reenumerations(uint32_t location) const;
  bool isOpen(uint32_t location) const;
  bool interfaceOpen(uint32_t location) const;
  int pendingReads(uint32_t location, uint8_t pipe) const;
  bool bootMode(uint32_t location) const;

 private:
  struct PendingRead {
    size_t length;
    ReadCallback done;
  };
  struct Incoming {
    uint32_t result;
    std::vector<uint8_t> bytes;
  };
  struct Device {
    BridgeDeviceInfo info;
    bool bootMode = false;
    bool firmwareWritten = false;
    Handle handle = 0;  // open when > 0
    uint8_t configuration = 0;
    bool interfaceOpen = false;
    uint64_t interfaceGeneration = 0;  // changes whenever the interface closes
    std::map<Op, uint32_t> failures;
    std::map<uint8_t, std::deque<PendingRead>> reads;
    std::map<uint8_t, std::deque<Incoming>> incoming;
    std::vector<ControlRecord> controls;
    std::map<uint8_t, std::vector<std::vector<uint8_t>>> writes;
    std::vector<uint8_t> clearedStalls;
    int reenumerations = 0;
    WriteHandler onWrite;
  };

  std::optional<BridgePipe> pipe(const Device& device, uint8_t number) const;
  uint32_t failure(const Device& device, Op op) const;
  void schedule(std::function<void()> work);
  void deliverPending();
  void completeReads(uint32_t location);
  void announce(const BridgeDeviceInfo& info, bool arrived);
  Device* find(uint32_t location);
  const Device* find(uint32_t location) const;
  Device* byHandle(Handle handle);

  std::map<uint32_t, Device> devices_;
  Handle nextHandle_ = 1;
  std::vector<BridgeMatch> rows_;
  DeviceCallback added_, removed_;
  bool watching_ = false;
  std::deque<std::function<void()>> pending_;
  GlibIdleCall delivery_;
};

}  // namespace vantrel::usb
