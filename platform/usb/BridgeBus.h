#pragma once
// The computer's USB bus as the serial-bridge transport sees it: bridge chips matched by vendor
// and product id arrive and leave; a chip is opened (seized from any other driver), its
// configuration is chosen, its first interface is opened and its pipes used: vendor control
// requests, synchronous bulk writes, and reads on the bulk-in and interrupt-in pipes that
// complete later on the bus's GLib main context (the main run loop). Every operation is called
// on that loop's thread and every callback runs there.
//
// Pipes are numbered from 1 in the order of the interface's endpoints (pipe 0 is the control
// pipe). A chip running its firmware has 1 bulk in, 2 bulk out, 3 interrupt in; a chip in its
// boot mode has 1 bulk out.
#include <cstdint>
#include <functional>
#include <glib.h>
#include <memory>
#include <vector>

namespace vantrel::usb {

// Results of the bus, in the numbering the transport logs.
constexpr uint32_t kBridgeErrGeneral = 0xE00002BC;      // general I/O error
constexpr uint32_t kBridgeErrNoMemory = 0xE00002BE;
constexpr uint32_t kBridgeErrNoDevice = 0xE00002C0;     // the device is gone or was never there
constexpr uint32_t kBridgeErrBadArgument = 0xE00002C2;  // no such pipe, configuration or handle
constexpr uint32_t kBridgeErrExclusive = 0xE00002C5;    // another driver holds the device
constexpr uint32_t kBridgeErrUnsupported = 0xE00002C7;
constexpr uint32_t kBridgeErrNotOpen = 0xE00002CD;      // the interface is not open
constexpr uint32_t kBridgeErrAborted = 0xE00002EB;      // the read was aborted (abortPipe)
constexpr uint32_t kBridgeErrPipeStalled = 0xE000404F;  // the device stalled the pipe

struct BridgeMatch {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
};

struct BridgeDeviceInfo {
  uint32_t location = 0;  // where the device sits on the bus; never 0 for a reported device
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t release = 0;   // bcdDevice
};

enum class PipeDirection : uint8_t { Out = 0, In = 1 };
enum class PipeType : uint8_t { Control = 0, Isochronous = 1, Bulk = 2, Interrupt = 3 };

struct BridgePipe {
  uint8_t number = 0;    // the pipe's number, from 1
  uint8_t endpoint = 0;  // the endpoint address (0x80 set for IN)
  PipeDirection direction = PipeDirection::Out;
  PipeType type = PipeType::Bulk;
  uint16_t maxPacketSize = 0;
  uint8_t interval = 0;
};

struct BridgeInterface {
  uint8_t interfaceClass = 0;
  uint8_t interfaceSubClass = 0;
  std::vector<BridgePipe> pipes;
};

// A control request on the default pipe. bmRequestType 0x40 (vendor, host to device) sends
// `length` bytes of `data`; 0xC0 (vendor, device to host) fills them.
struct BridgeRequest {
  uint8_t requestType = 0;
  uint8_t request = 0;
  uint16_t value = 0;
  uint16_t index = 0;
  uint16_t length = 0;
  uint8_t* data = nullptr;
};

class BridgeBus {
 public:
  using DeviceCallback = std::function<void(const BridgeDeviceInfo&)>;
  // result 0 with the bytes received, kBridgeErrAborted after abortPipe, or another error.
  using ReadCallback = std::function<void(uint32_t result, const uint8_t* bytes, size_t length)>;
  using Handle = int;  // > 0 for an open device

  explicit BridgeBus(GMainContext* context) : context_(context ? context : g_main_context_default()) {}
  virtual ~BridgeBus() = default;
  BridgeBus(const BridgeBus&) = delete;
  BridgeBus& operator=(const BridgeBus&) = delete;

  // Starts arrival and removal notifications for devices that match one of the rows. Devices
  // already present are reported to `added` before watch returns. 0 or an error.
  virtual uint32_t watch(const std::vector<BridgeMatch>& rows, DeviceCallback added, DeviceCallback removed) = 0;
  virtual void unwatch() = 0;

  // Opens the device at `location` for this process alone (a kernel driver bound to it is
  // detached). 0 and *handle, or an error.
  virtual uint32_t open(uint32_t location, Handle* handle) = 0;
  // Closes the interface (if open) and the device; pending reads are dropped without callback.
  virtual void close(Handle handle) = 0;
  virtual uint32_t setConfiguration(Handle handle, uint8_t configuration) = 0;
  virtual uint32_t getConfiguration(Handle handle, uint8_t* configuration) = 0;
  // Opens the device's first interface and describes it. 0 or an error.
  virtual uint32_t openInterface(Handle handle, BridgeInterface* description) = 0;
  // Closes the interface; pending reads are dropped without callback.
  virtual void closeInterface(Handle handle) = 0;
  virtual uint32_t controlRequest(Handle handle, const BridgeRequest& request) = 0;
  // Writes the bytes to an OUT pipe and returns when they went out (or failed).
  virtual uint32_t writePipe(Handle handle, uint8_t pipe, const uint8_t* bytes, size_t length) = 0;
  // Posts a read of up to `length` bytes on an IN pipe; `done` is called once, later, on the
  // bus's context (never from inside readPipeAsync). 0 when posted, else an error (then
  // `done` is not called).
  virtual uint32_t readPipeAsync(Handle handle, uint8_t pipe, size_t length, ReadCallback done) = 0;
  // Clears a halt at both ends of the pipe.
  virtual uint32_t clearPipeStall(Handle handle, uint8_t pipe) = 0;
  // Ends every pending read of the pipe with kBridgeErrAborted (their callbacks run later,
  // unless the interface is closed first).
  virtual uint32_t abortPipe(Handle handle, uint8_t pipe) = 0;
  // Asks the device to leave the bus and come back (its removal and arrival are then reported).
  virtual uint32_t reenumerate(Handle handle) = 0;

  // A short name for the log ("linux", "socket", "fake").
  virtual const char* kind() const = 0;

  GMainContext* context() const { return context_; }

  static bool matches(const std::vector<BridgeMatch>& rows, uint16_t vendorId, uint16_t productId);
  // The pipes of a bridge chip in its boot mode or running its firmware (for the simulated buses).
  static std::vector<BridgePipe> chipPipes(bool bootMode);

 private:
  GMainContext* context_;
};

}  // namespace vantrel::usb
