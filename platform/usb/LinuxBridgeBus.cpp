/*
 * Drives bridge chips through libusb from a GLib main loop. libusb's descriptors become GLib
 * sources that call handleEvents; from there libusb calls onTransfer for finished reads and
 * onHotplug for devices, which deliverHotplug later tells to the owner. watch fills known_, open
 * looks a location up there and yields a handle, and openInterface claims the interface and
 * numbers its pipes for reads and writes. Closing cancels pending reads first; release and close
 * follow when the last one is back. Nothing here locks, so one thread must use the bus and run its
 * context.
 */
#include "LinuxBridgeBus.h"

#include <algorithm>
#include <glib-unix.h>
#include <libusb-1.0/libusb.h>
#include <poll.h>
#include <string>

#include "LinuxHidBus.h"
#include "fileio.h"

namespace vantrel::usb {

// One submitted read. libusb holds pointers to it and to its buffer until completion, so it must
// not move or be resized; onTransfer takes it back and deletes it. It stores the handle, not a
// pointer to the Open, so that the Open can be looked up again.
struct LinuxBridgeBus::Read {
  LinuxBridgeBus* bus;
  Handle handle;
  // The Open's generation at submit time. closeInterface raises the Open's own, so a read
  // submitted at 0 that completes at 1 is from a closed session and is not delivered.
  uint64_t generation;
  ReadCallback done;
  std::vector<uint8_t> buffer;
  libusb_transfer* transfer;
};

namespace {
constexpr unsigned kControlTimeoutMs = 2000;
constexpr unsigned kWriteTimeoutMs = 5000;
constexpr int kInterface = 0;
}  // namespace

uint32_t LinuxBridgeBus::resultOf(int libusbError) {
  switch (libusbError) {
    case LIBUSB_SUCCESS: return 0;
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND: return kBridgeErrNoDevice;
    case LIBUSB_ERROR_BUSY:
    case LIBUSB_ERROR_ACCESS: return kBridgeErrExclusive;
    case LIBUSB_ERROR_PIPE: return kBridgeErrPipeStalled;
    case LIBUSB_ERROR_NO_MEM: return kBridgeErrNoMemory;
    case LIBUSB_ERROR_INVALID_PARAM: return kBridgeErrBadArgument;
    case LIBUSB_ERROR_NOT_SUPPORTED: return kBridgeErrUnsupported;
    default: return kBridgeErrGeneral;
  }
}

LinuxBridgeBus::LinuxBridgeBus(GMainContext* context)
    : BridgeBus(context), hotplugDelivery_(this->context(), [this]() { deliverHotplug(); }) {
  if (libusb_init(&usb_) != 0) {
    eprintf(1, "linux bridge bus: libusb_init failed\n");
    usb_ = nullptr;
    return;
  }
  // libusb's descriptors go into the main loop, so transfers complete there.
  if (const libusb_pollfd** fds = libusb_get_pollfds(usb_)) {
    for (const libusb_pollfd** fd = fds; *fd != nullptr; ++fd) addPollfd((*fd)->fd, (*fd)->events);
    libusb_free_pollfds(fds);
  }
  libusb_set_pollfd_notifiers(usb_, &LinuxBridgeBus::onPollfdAdded, &LinuxBridgeBus::onPollfdRemoved, this);
  // Where libusb cannot signal its timeouts through a descriptor, nothing would wake the loop when
  // one expires, so events are then also handled every 100 ms.
  if (!libusb_pollfds_handle_timeouts(usb_)) {
    timeoutSource_ = g_timeout_source_new(100);
    g_source_set_callback(
        timeoutSource_,
        +[](gpointer self) -> gboolean {
          static_cast<LinuxBridgeBus*>(self)->handleEvents();
          return G_SOURCE_CONTINUE;
        },
        this, nullptr);
    g_source_attach(timeoutSource_, this->context());
  }
}

// Transfers are cancelled and drained while their handles are still open, and libusb_exit comes
// last because the calls before it use the context. A read drained from an interface that is still
// open gets its callback, so what that callback uses must still exist.
LinuxBridgeBus::~LinuxBridgeBus() {
  unwatch();
  if (usb_ == nullptr) return;
  for (auto& [handle, open] : opens_) {
    for (Read* read : open.reads) libusb_cancel_transfer(read->transfer);
  }
  // Let the cancelled transfers finish before their memory goes.
  for (int round = 0; round < 100 && std::any_of(opens_.begin(), opens_.end(), [](const auto& entry) {
                        return !entry.second.reads.empty();
                      });
       ++round) {
    timeval zero{0, 10000};
    libusb_handle_events_timeout_completed(usb_, &zero, nullptr);
  }
  for (auto& [handle, open] : opens_) {
    if (open.interfaceClaimed) libusb_release_interface(open.device, kInterface);
    libusb_close(open.device);
  }
  for (auto& [device, known] : known_) libusb_unref_device(device);
  // Without this, libusb_exit could call onPollfdRemoved for sources that the next loop has
  // destroyed but left in fdSources_, and they would be released twice.
  libusb_set_pollfd_notifiers(usb_, nullptr, nullptr, nullptr);
  for (auto& [fd, source] : fdSources_) {
    g_source_destroy(source);
    g_source_unref(source);
  }
  if (timeoutSource_ != nullptr) {
    g_source_destroy(timeoutSource_);
    g_source_unref(timeoutSource_);
  }
  libusb_exit(usb_);
}

// Hang-up and error are added to what libusb asks for, so a device that vanishes also wakes
// handleEvents. A descriptor already in the map keeps its one source.
void LinuxBridgeBus::addPollfd(int fd, short events) {
  if (fdSources_.count(fd) != 0) return;
  int condition = G_IO_HUP | G_IO_ERR;
  if (events & POLLIN) condition |= G_IO_IN;
  if (events & POLLOUT) condition |= G_IO_OUT;
  GSource* source = g_unix_fd_source_new(fd, static_cast<GIOCondition>(condition));
  // A Unix fd source calls back with descriptor, condition and data, while this setter is declared
  // for the one-argument GSourceFunc; hence the cast around a three-argument lambda.
  g_source_set_callback(
      source,
      reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(+[](gint, GIOCondition, gpointer self) -> gboolean {
        static_cast<LinuxBridgeBus*>(self)->handleEvents();
        return G_SOURCE_CONTINUE;
      })),
      this, nullptr);
  g_source_attach(source, context());
  fdSources_[fd] = source;
}

void LinuxBridgeBus::onPollfdAdded(int fd, short events, void* self) {
  static_cast<LinuxBridgeBus*>(self)->addPollfd(fd, events);
}

void LinuxBridgeBus::onPollfdRemoved(int fd, void* self) {
  auto* bus = static_cast<LinuxBridgeBus*>(self);
  auto it = bus->fdSources_.find(fd);
  if (it == bus->fdSources_.end()) return;
  g_source_destroy(it->second);
  g_source_unref(it->second);
  bus->fdSources_.erase(it);
}

// The zero timeout makes this return at once when nothing is pending, so the main loop is not held
// up. onTransfer and onHotplug run inside this call.
void LinuxBridgeBus::handleEvents() {
  timeval zero{0, 0};
  libusb_handle_events_timeout_completed(usb_, &zero, nullptr);
}

// Fills info and tells whether the device matches the watched rows. Bus 1 with ports 2 and 4 gives
// the chain "2.4" and the location 0x01240000. If the port query fails, count is negative, the
// chain stays empty and the location rests on the bus number alone.
bool LinuxBridgeBus::readInfo(libusb_device* device, BridgeDeviceInfo* info) {
  libusb_device_descriptor descriptor{};
  if (libusb_get_device_descriptor(device, &descriptor) != 0) return false;
  uint8_t ports[8];
  int count = libusb_get_port_numbers(device, ports, sizeof(ports));
  std::string chain;
  for (int i = 0; i < count; ++i) chain.append(i ? "." : "").append(std::to_string(ports[i]));
  info->location = LinuxHidBus::locationFromPath(libusb_get_bus_number(device), chain);
  info->vendorId = descriptor.idVendor;
  info->productId = descriptor.idProduct;
  info->release = descriptor.bcdDevice;
  return matches(rows_, info->vendorId, info->productId);
}

// libusb calls this inside its event handling: the device is only noted, and told from the loop.
int LinuxBridgeBus::onHotplug(libusb_context*, libusb_device* device, int event, void* self) {
  auto* bus = static_cast<LinuxBridgeBus*>(self);
  bus->hotplug_.push_back({libusb_ref_device(device), event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED});
  bus->hotplugDelivery_.schedule();
  return 0;
}

// Each queued event owns one device reference. A matching arrival hands it to known_; otherwise it
// is dropped at the end of the round. The departure of a known device therefore releases two, the
// entry's and the event's. Events leave the queue before a callback runs, so a callback that leads
// back here does not handle one twice.
void LinuxBridgeBus::deliverHotplug() {
  while (!hotplug_.empty()) {
    HotplugEvent event = hotplug_.front();
    hotplug_.pop_front();
    auto known = known_.find(event.device);
    if (event.arrived && known == known_.end()) {
      Known entry{event.device, {}};
      if (readInfo(event.device, &entry.info)) {
        known_[event.device] = entry;
        if (added_) added_(entry.info);
        continue;  // the reference stays with the entry
      }
    } else if (!event.arrived && known != known_.end()) {
      BridgeDeviceInfo info = known->second.info;
      libusb_unref_device(known->first);
      known_.erase(known);
      if (removed_) removed_(info);
    }
    libusb_unref_device(event.device);
  }
}

uint32_t LinuxBridgeBus::watch(const std::vector<BridgeMatch>& rows, DeviceCallback added, DeviceCallback removed) {
  unwatch();
  if (usb_ == nullptr) return kBridgeErrGeneral;
  rows_ = rows;
  added_ = std::move(added);
  removed_ = std::move(removed);
  if (!libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
    eprintf(1, "linux bridge bus: no hotplug; bridges plugged in later are not seen\n");
    libusb_device** list = nullptr;
    ssize_t count = libusb_get_device_list(usb_, &list);
    // The list's own references go when it is freed below, so the queue takes its own. A failed
    // listing gives a negative count and queues nothing.
    for (ssize_t i = 0; i < count; ++i) hotplug_.push_back({libusb_ref_device(list[i]), true});
    if (list != nullptr) libusb_free_device_list(list, 1);
  } else {
    // LIBUSB_HOTPLUG_ENUMERATE makes libusb call onHotplug for present devices during
    // registration, which fills the queue that deliverHotplug empties below. The ids are left open
    // here because rows_ can hold several pairs; readInfo does the matching.
    int result = libusb_hotplug_register_callback(
        usb_, static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
        LIBUSB_HOTPLUG_ENUMERATE, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
        +[](libusb_context* usb, libusb_device* device, libusb_hotplug_event event, void* self) {
          return onHotplug(usb, device, static_cast<int>(event), self);
        },
        this, &hotplugHandle_);
    if (result != 0) return resultOf(result);
    hotplugRegistered_ = true;
  }
  deliverHotplug();  // the bridges present now are told before watch returns
  return 0;
}

void LinuxBridgeBus::unwatch() {
  if (hotplugRegistered_) libusb_hotplug_deregister_callback(usb_, hotplugHandle_);
  hotplugRegistered_ = false;
  added_ = nullptr;
  removed_ = nullptr;
}

// The handle comes from a counter and is not reused after close, so a late completion for an old
// handle finds nothing in opens_ instead of another bridge.
uint32_t LinuxBridgeBus::open(uint32_t location, Handle* handle) {
  for (auto& [device, known] : known_) {
    if (known.info.location != location) continue;
    libusb_device_handle* opened = nullptr;
    int result = libusb_open(device, &opened);
    if (result != 0) return resultOf(result);
    // The kernel's own serial driver may hold the chip: it is detached, and again on claim.
    if (libusb_kernel_driver_active(opened, kInterface) == 1) libusb_detach_kernel_driver(opened, kInterface);
    libusb_set_auto_detach_kernel_driver(opened, 1);
    Handle id = nextHandle_++;
    opens_[id].device = opened;
    opens_[id].location = location;
    *handle = id;
    return 0;
  }
  return kBridgeErrNoDevice;
}

// Does not wait for pending reads. Without them finishClose closes the device here; otherwise
// closing makes later requests fail, and the last onTransfer finishes the job.
void LinuxBridgeBus::close(Handle handle) {
  Open* open = byHandle(handle);
  if (open == nullptr) return;
  closeInterface(handle);
  open->closing = true;
  finishClose(handle);
}

// A handle is closed once its cancelled transfers have come back.
void LinuxBridgeBus::finishClose(Handle handle) {
  Open* open = byHandle(handle);
  if (open == nullptr || !open->closing || !open->reads.empty()) return;
  if (open->interfaceClaimed) libusb_release_interface(open->device, kInterface);
  libusb_close(open->device);
  opens_.erase(handle);
}

uint32_t LinuxBridgeBus::setConfiguration(Handle handle, uint8_t configuration) {
  Open* open = byHandle(handle);
  if (open == nullptr || open->closing) return kBridgeErrNotOpen;
  return resultOf(libusb_set_configuration(open->device, configuration));
}

uint32_t LinuxBridgeBus::getConfiguration(Handle handle, uint8_t* configuration) {
  Open* open = byHandle(handle);
  if (open == nullptr || open->closing) return kBridgeErrNotOpen;
  // Preset because the output is written below even when libusb fails; callers must go by the
  // result.
  int value = 0;
  int result = libusb_get_configuration(open->device, &value);
  *configuration = static_cast<uint8_t>(value);
  return resultOf(result);
}

// Describes alternate setting 0 of the first interface in the active configuration, then claims
// it. Pipes are numbered from 1 in descriptor order, not by address: endpoints 0x81 and 0x02
// become pipe 1 (in) and pipe 2 (out). description is filled even if the claim then fails, but the
// Open gets its pipes only on success.
uint32_t LinuxBridgeBus::openInterface(Handle handle, BridgeInterface* description) {
  Open* open = byHandle(handle);
  if (open == nullptr || open->closing) return kBridgeErrNotOpen;
  libusb_config_descriptor* config = nullptr;
  int result = libusb_get_active_config_descriptor(libusb_get_device(open->device), &config);
  if (result != 0) return resultOf(result);
  if (config->bNumInterfaces == 0 || config->interface[0].num_altsetting == 0) {
    libusb_free_config_descriptor(config);
    return kBridgeErrNotOpen;
  }
  const libusb_interface_descriptor& first = config->interface[0].altsetting[0];
  description->interfaceClass = first.bInterfaceClass;
  description->interfaceSubClass = first.bInterfaceSubClass;
  description->pipes.clear();
  for (uint8_t i = 0; i < first.bNumEndpoints; ++i) {
    const libusb_endpoint_descriptor& endpoint = first.endpoint[i];
    BridgePipe pipe;
    pipe.number = static_cast<uint8_t>(i + 1);
    pipe.endpoint = endpoint.bEndpointAddress;
    pipe.direction = (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_IN) ? PipeDirection::In : PipeDirection::Out;
    // The low two bits are the transfer type (2 is bulk, 3 is interrupt); the cast relies on
    // PipeType having the same values.
    pipe.type = static_cast<PipeType>(endpoint.bmAttributes & 3);
    pipe.maxPacketSize = endpoint.wMaxPacketSize;
    pipe.interval = endpoint.bInterval;
    description->pipes.push_back(pipe);
  }
  libusb_free_config_descriptor(config);
  result = libusb_claim_interface(open->device, kInterface);
  if (result != 0) return resultOf(result);
  open->interfaceClaimed = true;
  open->pipes = description->pipes;
  return 0;
}

// With reads pending, the interface stays claimed until onTransfer sees the last one return.
// Clearing pipes makes the pipe numbers invalid at once and also tells onTransfer that the
// interface was given up and not opened again.
void LinuxBridgeBus::closeInterface(Handle handle) {
  Open* open = byHandle(handle);
  if (open == nullptr || !open->interfaceClaimed) return;
  open->generation++;  // completions still to come are not delivered
  for (Read* read : open->reads) libusb_cancel_transfer(read->transfer);
  if (open->reads.empty()) {
    libusb_release_interface(open->device, kInterface);
    open->interfaceClaimed = false;
  }
  open->pipes.clear();
}

const BridgePipe* LinuxBridgeBus::pipe(const Open& open, uint8_t number) const {
  for (const BridgePipe& each : open.pipes) {
    if (each.number == number) return &each;
  }
  return nullptr;
}

// Blocks for up to 2000 ms. libusb returns the number of bytes moved, so 0 or more is success,
// even for a short answer. libusb handles events while it waits, so read callbacks can run inside
// this call.
uint32_t LinuxBridgeBus::controlRequest(Handle handle, const BridgeRequest& request) {
  Open* open = byHandle(handle);
  if (open == nullptr || open->closing) return kBridgeErrNotOpen;
  int result = libusb_control_transfer(open->device, request.requestType, request.request, request.value,
                                       request.index, request.data, request.length, kControlTimeoutMs);
  return result < 0 ? resultOf(result) : 0;
}

uint32_t LinuxBridgeBus::writePipe(Handle handle, uint8_t number, const uint8_t* bytes, size_t length) {
  Open* open = byHandle(handle);
  if (open == nullptr || open->closing) return kBridgeErrNotOpen;
  const BridgePipe* target = pipe(*open, number);
  if (target == nullptr || target->direction != PipeDirection::Out) return kBridgeErrBadArgument;
  int sent = 0;
  std::vector<uint8_t> copy(bytes, bytes + length);  // libusb takes a non-const buffer
  int result = target->type == PipeType::Interrupt
                   ? libusb_interrupt_transfer(open->device, target->endpoint, copy.data(), static_cast<int>(length),
                                               &sent, kWriteTimeoutMs)
                   : libusb_bulk_transfer(open->device, target->endpoint, copy.data(), static_cast<int>(length), &sent,
                                          kWriteTimeoutMs);
  if (result != 0) return resultOf(result);
  // A short write is an error even when libusb reports success: 60 bytes sent of 64 give
  // kBridgeErrGeneral.
  return static_cast<size_t>(sent) == length ? 0 : kBridgeErrGeneral;
}

// Returns right after the submit; done is called later from onTransfer, and not at all when an
// error is returned here. The transfer timeout of 0 means none, so a read waits until data, an
// error or a cancel ends it.
uint32_t LinuxBridgeBus::readPipeAsync(Handle handle, uint8_t number, size_t length, ReadCallback done) {
  Open* open = byHandle(handle);
  if (open == nullptr || open->closing) return kBridgeErrNotOpen;
  const BridgePipe* source = pipe(*open, number);
  if (source == nullptr || source->direction != PipeDirection::In || !done || length == 0) return kBridgeErrBadArgument;
  libusb_transfer* transfer = libusb_alloc_transfer(0);
  if (transfer == nullptr) return kBridgeErrNoMemory;
  auto* read = new Read{this, handle, open->generation, std::move(done), std::vector<uint8_t>(length), transfer};
  if (source->type == PipeType::Interrupt) {
    libusb_fill_interrupt_transfer(transfer, open->device, source->endpoint, read->buffer.data(),
                                   static_cast<int>(length), &LinuxBridgeBus::onTransfer, read, 0);
  } else {
    libusb_fill_bulk_transfer(transfer, open->device, source->endpoint, read->buffer.data(), static_cast<int>(length),
                              &LinuxBridgeBus::onTransfer, read, 0);
  }
  int result = libusb_submit_transfer(transfer);
  if (result != 0) {
    // libusb did not take the transfer, so onTransfer will not run for it and both objects are
    // released here.
    libusb_free_transfer(transfer);
    delete read;
    return resultOf(result);
  }
  open->reads.push_back(read);
  return 0;
}

// Runs inside libusb's event handling on the main loop.
void LinuxBridgeBus::onTransfer(libusb_transfer* transfer) {
  std::unique_ptr<Read> read(static_cast<Read*>(transfer->user_data));
  LinuxBridgeBus* bus = read->bus;
  uint32_t result = kBridgeErrGeneral;
  switch (transfer->status) {
    case LIBUSB_TRANSFER_COMPLETED: result = 0; break;
    case LIBUSB_TRANSFER_CANCELLED: result = kBridgeErrAborted; break;
    case LIBUSB_TRANSFER_NO_DEVICE: result = kBridgeErrNoDevice; break;
    case LIBUSB_TRANSFER_STALL: result = kBridgeErrPipeStalled; break;
    default: break;
  }
  int received = transfer->actual_length;
  libusb_free_transfer(transfer);
  Open* open = bus->byHandle(read->handle);
  if (open == nullptr) return;
  open->reads.erase(std::remove(open->reads.begin(), open->reads.end(), read.get()), open->reads.end());
  bool current = read->generation == open->generation && open->interfaceClaimed && !open->closing;
  if (!current) {
    // Empty pipes mean that the interface was not opened again in the meantime. If a new session
    // is running, a leftover read must not release the claim which that session uses.
    if (open->reads.empty() && open->interfaceClaimed && open->pipes.empty()) {
      libusb_release_interface(open->device, kInterface);
      open->interfaceClaimed = false;
    }
    bus->finishClose(read->handle);
    return;
  }
  // This has to stay the last step: done may close the handle, which can erase the Open. A failed
  // read reports length 0 even if some bytes arrived.
  read->done(result, read->buffer.data(), result == 0 ? static_cast<size_t>(received) : 0);
}

uint32_t LinuxBridgeBus::clearPipeStall(Handle handle, uint8_t number) {
  Open* open = byHandle(handle);
  if (open == nullptr || open->closing) return kBridgeErrNotOpen;
  const BridgePipe* target = pipe(*open, number);
  if (target == nullptr) return kBridgeErrBadArgument;
  return resultOf(libusb_clear_halt(open->device, target->endpoint));
}

// Cancelling is asynchronous: the reads stay in open->reads until they complete, normally with
// kBridgeErrAborted. The generation is unchanged, so done is still called, unlike after
// closeInterface.
uint32_t LinuxBridgeBus::abortPipe(Handle handle, uint8_t number) {
  Open* open = byHandle(handle);
  if (open == nullptr) return kBridgeErrNotOpen;
  const BridgePipe* target = pipe(*open, number);
  if (target == nullptr) return kBridgeErrBadArgument;
  for (Read* read : open->reads) {
    if (read->transfer->endpoint == target->endpoint) libusb_cancel_transfer(read->transfer);
  }
  return 0;
}

uint32_t LinuxBridgeBus::reenumerate(Handle handle) {
  Open* open = byHandle(handle);
  if (open == nullptr || open->closing) return kBridgeErrNotOpen;
  // NOT_FOUND here means that the device must be found anew after the reset. resultOf would turn
  // it into kBridgeErrNoDevice, so it is caught first. The old handle stays in opens_ until the
  // caller closes it.
  int result = libusb_reset_device(open->device);
  // A chip that got new firmware comes back as a new device: that is what is wanted here.
  return result == LIBUSB_ERROR_NOT_FOUND ? 0 : resultOf(result);
}

LinuxBridgeBus::Open* LinuxBridgeBus::byHandle(Handle handle) {
  auto it = opens_.find(handle);
  return it == opens_.end() ? nullptr : &it->second;
}

}  // namespace vantrel::usb
