/*
 * Passes the server's calls on to a meter driver and keeps a map from each attached driver to its
 * adapter. Attaching makes and registers the adapter, and detaching removes and deletes it.
 * Completions come back through a lambda that puts the adapter in the driver's place.
 */
#include "MeterDriverServerAdapter.h"

#include <map>
#include <vector>

namespace {
// Drivers and their adapters; changed on the server's run loop only.
std::map<const MeterDriver*, MeterDriverServerAdapter*>& adapters() {
  static std::map<const MeterDriver*, MeterDriverServerAdapter*> map;
  return map;
}
}  // namespace

void MeterDriverServerAdapter::attachCallback(MeterDriver* driver, bool attached, const char* launchPath) {
  if (attached) {
    // A second attach of the same driver changes nothing, so the server is told of it once.
    if (find(driver) != nullptr) return;
    auto* adapter = new MeterDriverServerAdapter(driver);
    // Registered before the server is told, so that find already works inside MeterAdded.
    // Detaching runs the other way round: the server hears first, while the adapter is still
    // registered and alive.
    adapters()[driver] = adapter;
    MeterAdded(adapter, true, launchPath);
    return;
  }
  MeterDriverServerAdapter* adapter = find(driver);
  if (adapter == nullptr) return;
  MeterAdded(adapter, false, nullptr);
  adapters().erase(driver);
  delete adapter;
}

MeterDriverServerAdapter* MeterDriverServerAdapter::find(const MeterDriver* driver) {
  auto it = adapters().find(driver);
  return it == adapters().end() ? nullptr : it->second;
}

bool MeterDriverServerAdapter::ReadAllMeterData(MalDriverCompletion done, void* context) {
  return driver_->ReadAllMeterData(
      [this, done](MeterDriver*, void* ctx, bool ok) {
        if (done) done(this, ctx, ok);
      },
      context);
}

bool MeterDriverServerAdapter::WriteMeterRecords(MeterDataRecord* records, int count, MalDriverCompletion done,
                                                 void* context) {
  return driver_->WriteMeterRecords(
      records, count,
      [this, done](MeterDriver*, void* ctx, bool ok) {
        if (done) done(this, ctx, ok);
      },
      context);
}

// The drivers take their buffers writable; the server's are only valid during the call.
int MeterDriverServerAdapter::sendPrivDataToMeter(uint16_t clientIndex, uint16_t subCode, const uint8_t* data,
                                                  uint16_t length) {
  // Null data gives an empty range. The copy goes when this returns, so the driver must not keep
  // the pointer.
  std::vector<uint8_t> copy(data, data + (data ? length : 0));
  return driver_->sendPrivDataToMeter(clientIndex, subCode, copy.empty() ? nullptr : copy.data(), length);
}

int MeterDriverServerAdapter::startFirmwareUpdate(int clientIndex, const uint8_t* image, int length) {
  // A length of -1 would put the end before the start, so only a positive length with an image is
  // copied.
  std::vector<uint8_t> copy(image, image + (image && length > 0 ? length : 0));
  return driver_->startFirmwareUpdate(clientIndex, copy.data(), length);
}

int MeterDriverServerAdapter::startIsoUpdate(int clientIndex, const uint8_t* image, int length) {
  std::vector<uint8_t> copy(image, image + (image && length > 0 ? length : 0));
  return driver_->startIsoUpdate(clientIndex, copy.data(), length);
}
