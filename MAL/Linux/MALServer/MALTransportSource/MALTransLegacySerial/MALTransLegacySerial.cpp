/*
 * Carries the legacy drivers' calls to the serial sessions and the sessions' events back to the
 * callback. start() records the calling thread's run loop, finds a bus if none was given, and lets
 * the user client watch for bridges. Calls from another thread are packed into a closure that runs
 * the same method again on that loop, so sessions are touched on one thread. Each device call then
 * looks its session up by id. stop() ends the sessions while the chips can still take requests.
 */
#include "MALTransLegacySerial.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BusChoice.h"
#include "MalLoopCall.h"
#include "MalRunLoop.h"
#include "SerialSession.h"
#include "fileio.h"

namespace {
MALTransLegacySerial::BusFactory& busFactory() {
  static MALTransLegacySerial::BusFactory factory;
  return factory;
}
constexpr int kUnknownDevice = -3;
}  // namespace

MALTransLegacySerial::MALTransLegacySerial(std::unique_ptr<vantrel::usb::BridgeBus> bus)
    : userClient_(std::make_unique<UserClient3410>(std::move(bus))) {}

MALTransLegacySerial::~MALTransLegacySerial() {
  if (started_) stop();
}

std::unique_ptr<MALTransLegacySerial> MALTransLegacySerial::create() {
  // An empty factory gives a null bus, which start() replaces, since the usual bus needs the run
  // loop's context.
  std::unique_ptr<vantrel::usb::BridgeBus> bus = busFactory() ? busFactory()() : nullptr;
  return std::make_unique<MALTransLegacySerial>(std::move(bus));
}

void MALTransLegacySerial::setBusFactory(BusFactory factory) { busFactory() = std::move(factory); }

void MALTransLegacySerial::setCallbacks(MALTransportCallback callback) { callback_ = std::move(callback); }

void MALTransLegacySerial::start(const matchTable* table) {
  loop_ = &MalRunLoop::current();
  loopThread_ = std::this_thread::get_id();
  if (userClient_->bus() == nullptr) userClient_->setBus(vantrel::usb::BusChoice::bridgeBus(loop_->context()));
  started_ = true;
  // The listener must be in place before the user client starts: bridges already present attach
  // inside userClient_->start(), and their events would otherwise go nowhere.
  SerialSession::enableNotify(this);
  userClient_->setMatchTable(table);
  int error = userClient_->start();
  if (error != 0) eprintf(1, "MALTransLegacySerial::start - USB notifications failed(%x)\n", static_cast<unsigned>(error));
}

void MALTransLegacySerial::stop() {
  if (!onLoopThread()) {
    onLoop([this]() {
      stop();
      return 0;
    });
    return;
  }
  started_ = false;
  // Another transport may have become the listener since; it must keep its events.
  if (SerialSession::notifyTarget() == this) SerialSession::enableNotify(nullptr);
  // Closing a session sends a request through userClient_, so the sessions end before it stops.
  SerialSession::removeAllDevices();
  userClient_->stop();
}

bool MALTransLegacySerial::onLoopThread() const {
  // Before start() there is no loop to hand work to, so calls run in place.
  return loop_ == nullptr || std::this_thread::get_id() == loopThread_;
}

int MALTransLegacySerial::onLoop(std::function<int()> work) {
  return MalLoopCall(*loop_, std::move(work), -1, "MALTransLegacySerial");
}

int MALTransLegacySerial::write(uint32_t deviceId, const uint8_t* bytes, int length) {
  if (!onLoopThread()) {
    // The closure owns its bytes, as it may run after the caller's buffer is gone. A negative
    // length becomes an empty copy, so the loop side still checks the id and answers 0 or -3.
    std::vector<uint8_t> copy(bytes, bytes + std::max(length, 0));
    return onLoop([this, deviceId, copy = std::move(copy)]() {
      return write(deviceId, copy.data(), static_cast<int>(copy.size()));
    });
  }
  SerialSession* session = SerialSession::FindSession(static_cast<int>(deviceId));
  if (session == nullptr) return kUnknownDevice;
  return length > 0 ? session->write(bytes, length) : 0;
}

int MALTransLegacySerial::writeMsg(uint32_t, int, const uint8_t*, int) { return 0; }

int MALTransLegacySerial::read(uint32_t deviceId, uint8_t* buffer, int length) {
  if (!onLoopThread()) {
    // Read into a buffer of our own: the caller's may be gone when a late answer arrives.
    auto copy = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(std::max(length, 0)));
    int count = onLoop([this, deviceId, copy]() { return read(deviceId, copy->data(), static_cast<int>(copy->size())); });
    if (count > 0) memcpy(buffer, copy->data(), static_cast<size_t>(count));
    return count;
  }
  SerialSession* session = SerialSession::FindSession(static_cast<int>(deviceId));
  if (session == nullptr) return kUnknownDevice;
  return length > 0 ? session->read(buffer, length) : 0;
}

int MALTransLegacySerial::readMsg(uint32_t, int*, uint8_t*, int*) { return 0; }

int MALTransLegacySerial::getDriverVersion(char* buffer, int length) {
  if (buffer != nullptr && length > 0) snprintf(buffer, static_cast<size_t>(length), "%s", "1.0");
  return 1;
}

int MALTransLegacySerial::startFirmwareUpdate(uint32_t, const uint8_t*, int) { return 0; }

int MALTransLegacySerial::startIsoUpdate(uint32_t, const uint8_t*, int) { return 0; }

int MALTransLegacySerial::setBaudRate(uint32_t deviceId, int baudRate) {
  if (!onLoopThread()) return onLoop([this, deviceId, baudRate]() { return setBaudRate(deviceId, baudRate); });
  SerialSession* session = SerialSession::FindSession(static_cast<int>(deviceId));
  if (session == nullptr) return kUnknownDevice;
  session->setBaudRate(baudRate);
  return 0;
}

uint16_t MALTransLegacySerial::getPid(uint32_t deviceId) {
  if (!onLoopThread()) {
    // A 16-bit product id passes through int unchanged, and a result of -1 narrows to 0xFFFF, the
    // value for no bridge.
    return static_cast<uint16_t>(onLoop([this, deviceId]() { return static_cast<int>(getPid(deviceId)); }));
  }
  // Ids above 0xFFFF become 0, which is outside the id range and so gives 0xFFFF.
  return userClient_->getPid(deviceId > 0xFFFF ? 0 : static_cast<int>(deviceId));
}

int MALTransLegacySerial::notify(uint32_t deviceId, eventCode code, uint32_t p1, uint32_t p2) {
  if (!callback_) return -1;
  // The call goes through a copy, so a handler may replace the callback without destroying the
  // function that is running.
  MALTransportCallback call = callback_;
  return call(deviceId, code, p1, p2);
}
