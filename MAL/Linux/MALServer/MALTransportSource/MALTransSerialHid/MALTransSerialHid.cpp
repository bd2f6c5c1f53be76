/*
 * Carries client calls for HID meters over to the thread that ran start and does the work there.
 * Calls from another thread go through onLoop, which waits for the result. Writes are cut into
 * reports for MALTprogaccess, reads empty the slot's receive queue, and events go up through
 * notify. start records the loop and registers the match rows before the bus is opened. One
 * firmware or image update at a time is held here; the registered factory makes it, and
 * updateEvent and deviceEvent feed it.
 */
#include "MALTransSerialHid.h"

#include <chrono>
#include <cstring>
#include <future>
#include <vector>

#include "MALTprogaccess.h"
#include "MalLoopCall.h"
#include "MalRunLoop.h"

namespace {
// The factory is a function-local static, built on first use, so an engine may register itself
// before other globals of the program are ready.
DeviceUpdateFactory& updateFactory() {
  static DeviceUpdateFactory factory;
  return factory;
}
}  // namespace

MALTransSerialHid::MALTransSerialHid() = default;
MALTransSerialHid::~MALTransSerialHid() = default;

void MALTransSerialHid::setUpdateFactory(DeviceUpdateFactory factory) { updateFactory() = std::move(factory); }

void MALTransSerialHid::setCallbacks(MALTransportCallback callback) { callback_ = std::move(callback); }

void MALTransSerialHid::start(const matchTable* table) {
  loop_ = &MalRunLoop::current();
  loopThread_ = std::this_thread::get_id();
  MALTprogaccess& access = MALTprogaccess::shared();
  for (int i = 0; table != nullptr && i < kMatchTableRows; ++i) {
    const matchItem& row = table->rows[i];
    // A row whose p1 is 0 is an empty entry and is passed over; later rows still count.
    if (row.p1 == 0) continue;
    access.initAccess(static_cast<uint16_t>(row.p1), static_cast<uint16_t>(row.p2), static_cast<uint16_t>(row.p3),
                      this);
  }
  int error = access.startAccess();
  if (error != 0) eprintf(1, "MALTransSerialHid::start - startAccess failed(%8x %8x)\n", error, 0u);
}

void MALTransSerialHid::stop() {
  // From another thread, stop calls itself again through onLoop; the second pass is on the loop
  // and takes the direct path below.
  if (!onLoopThread()) {
    onLoop([this]() {
      stop();
      return 0;
    });
    return;
  }
  MALTprogaccess::shared().stopAccess(this);
}

// Before start there is no loop, and each thread counts as the right one; this keeps onLoop from
// using a null loop_.
bool MALTransSerialHid::onLoopThread() const { return loop_ == nullptr || std::this_thread::get_id() == loopThread_; }

int MALTransSerialHid::onLoop(std::function<int()> work) {
  return MalLoopCall(*loop_, std::move(work), -1, "MALTransSerialHid");
}

int MALTransSerialHid::write(uint32_t deviceId, const uint8_t* bytes, int length) {
  if (length <= 0) return 0;
  if (onLoopThread()) return writeOnLoop(deviceId, bytes, length);
  // The bytes are copied: the caller may give up waiting before the loop ran the write.
  std::vector<uint8_t> copy(bytes, bytes + length);
  return onLoop([this, deviceId, copy = std::move(copy)]() {
    return writeOnLoop(deviceId, copy.data(), static_cast<int>(copy.size()));
  });
}

int MALTransSerialHid::writeOnLoop(uint32_t deviceId, const uint8_t* bytes, int length) {
  if (length > 0xFFFF) length = 0xFFFF;
  MALTprogaccess& access = MALTprogaccess::shared();
  for (int offset = 0; offset < length; offset += kHidPayloadMax) {
    int piece = std::min(kHidPayloadMax, length - offset);
    MALSerialHidMessage report;
    report.command = kCmdTextOut;
    report.length = static_cast<uint8_t>(piece);
    memcpy(report.payload, bytes + offset, static_cast<size_t>(piece));
    // Pieces go out in order. When one is refused the rest is not sent and the result is -1,
    // although earlier pieces were already accepted.
    if (access.progSendCmmd(deviceId, report) != 0) return -1;
  }
  return 0;
}

int MALTransSerialHid::writeMsg(uint32_t, int, const uint8_t*, int) { return 0; }

int MALTransSerialHid::read(uint32_t deviceId, uint8_t* buffer, int length) {
  if (length <= 0) return 0;
  if (!onLoopThread()) {
    // Read into a buffer of our own: the caller's may be gone when a late answer arrives.
    auto copy = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(length));
    int count = onLoop([this, deviceId, copy]() { return read(deviceId, copy->data(), static_cast<int>(copy->size())); });
    if (count > 0) memcpy(buffer, copy->data(), static_cast<size_t>(count));
    return count;
  }
  ProgDevice* device = MALTprogaccess::shared().slot(deviceId);
  if (device == nullptr || device->receiveQueue.lock == nullptr) return 0;
  uint16_t code = 0, id = 0;
  return removeFromQueue(&device->receiveQueue, &code, &id, buffer, static_cast<uint32_t>(length));
}

int MALTransSerialHid::readMsg(uint32_t, int*, uint8_t*, int*) { return 0; }

int MALTransSerialHid::getDriverVersion(char* buffer, int length) {
  static const char version[] = "1.0.0";
  if (buffer != nullptr && length > 0) memcpy(buffer, version, std::min<size_t>(sizeof(version), static_cast<size_t>(length)));
  return 100;
}

int MALTransSerialHid::startFirmwareUpdate(uint32_t deviceId, const uint8_t* image, int length) {
  return startUpdate(deviceId, image, length, false);
}

int MALTransSerialHid::startIsoUpdate(uint32_t deviceId, const uint8_t* image, int length) {
  return startUpdate(deviceId, image, length, true);
}

int MALTransSerialHid::startUpdate(uint32_t deviceId, const uint8_t* image, int length, bool iso) {
  if (!onLoopThread()) {
    // A negative length becomes an empty copy here, so the range given to the vector is valid.
    std::vector<uint8_t> copy(image, image + std::max(length, 0));
    return onLoop([this, deviceId, copy = std::move(copy), iso]() {
      return startUpdate(deviceId, copy.data(), static_cast<int>(copy.size()), iso);
    });
  }
  if (update_ && update_->running()) {
    eprintf(1, iso ? "MALTransSerialHid::startIsoUpdate already in progress\n"
                   : "MALTransSerialHid::startFirmwareUpdate already in progress\n");
    return -1;
  }
  // The previous update, already over, is destroyed before a new one is made. update_ stays null
  // while the factory runs, so events raised during the start reach no update.
  update_.reset();
  if (!updateFactory()) {
    eprintf(1, "MALTransSerialHid - no update engine in this build\n");
    return -1;
  }
  update_ = updateFactory()(*this, deviceId, image, length, iso);
  return update_ ? 0 : -1;
}

void MALTransSerialHid::updateEvent(uint32_t deviceId, int kind, int code, uint32_t status) {
  if (!update_) return;
  update_->updateEvent(deviceId, kind, code, status);
  // An update that is over is discarded here, outside its own calls.
  if (update_ && !update_->running()) update_.reset();
}

void MALTransSerialHid::deviceEvent(uint32_t deviceId, eventCode code) {
  // An update ended by this event stays allocated until the next updateEvent or startUpdate, so a
  // call still running inside it keeps its object.
  if (update_) update_->serverEvent(deviceId, code);
}

int MALTransSerialHid::notify(uint32_t deviceId, eventCode code, uint32_t p1, uint32_t p2) {
  if (!callback_) return -1;
  // The callback is copied first: if it calls setCallbacks, the function being run is not
  // destroyed under it.
  MALTransportCallback call = callback_;
  return call(deviceId, code, p1, p2);
}
