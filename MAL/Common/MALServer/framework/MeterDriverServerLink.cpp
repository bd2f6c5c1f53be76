/*
 * Adapts framework drivers to the device table's interface. An attach creates one link per driver
 * and announces it through MeterAdded; later calls on the link are forwarded to its driver, and a
 * detach announces the removal, then destroys the link. The shared table has no lock, so attach,
 * detach and lookup belong on the server's run loop.
 */
#include "MeterDriverServerLink.h"

#include <map>
#include <memory>
#include <vector>

namespace {
std::map<const MeterDriver*, std::unique_ptr<MeterDriverServerLink>>& links() {
  static std::map<const MeterDriver*, std::unique_ptr<MeterDriverServerLink>> table;
  return table;
}
}  // namespace

// The wrapper swaps the driver for this link in the completion. It captures the link's bare
// pointer, so the link must still exist when the read ends.
bool MeterDriverServerLink::ReadAllMeterData(MalDriverCompletion done, void* context) {
  return driver_->ReadAllMeterData(
      [this, done](MeterDriver*, void* c, bool ok) { done(this, c, ok); }, context);
}

bool MeterDriverServerLink::WriteMeterRecords(MeterDataRecord* records, int count,
                                              MalDriverCompletion done, void* context) {
  return driver_->WriteMeterRecords(
      records, count, [this, done](MeterDriver*, void* c, bool ok) { done(this, c, ok); }, context);
}

// The framework's operations take writable buffers: they get a copy of their own.
int MeterDriverServerLink::sendPrivDataToMeter(MalClientId client, uint16_t subCode,
                                               const uint8_t* data, uint16_t length) {
  std::vector<uint8_t> copy(data, data + length);
  // The passed length leaves this byte out: a 5-byte payload makes a 6-byte buffer but is still
  // reported as 5.
  copy.push_back(0);  // a text that lacks its terminator still ends inside the buffer
  return driver_->sendPrivDataToMeter(client, subCode, copy.data(), length);
}

int MeterDriverServerLink::startFirmwareUpdate(MalClientId client, const uint8_t* image, int length) {
  // The copy dies on return, so a driver that goes on with the update afterwards needs its own.
  std::vector<uint8_t> copy(image, image + length);
  return driver_->startFirmwareUpdate(client, copy.data(), length);
}

int MeterDriverServerLink::startIsoUpdate(MalClientId client, const uint8_t* image, int length) {
  std::vector<uint8_t> copy(image, image + length);
  return driver_->startIsoUpdate(client, copy.data(), length);
}

void MeterDriverServerLink::attached(MeterDriver* driver, bool added, const char* launchPath) {
  if (driver == nullptr) return;
  auto& table = links();
  auto found = table.find(driver);
  if (added) {
    if (found != table.end()) return;  // already in the table
    auto link = std::make_unique<MeterDriverServerLink>(driver);
    MeterDriverServerLink* entry = link.get();
    // Stored before the announcement, so find() already succeeds inside MeterAdded.
    table.emplace(driver, std::move(link));
    MeterAdded(entry, true, launchPath);
    return;
  }
  if (found == table.end()) return;
  // Erasing comes last because it deletes the link that MeterAdded is given.
  MeterAdded(found->second.get(), false, launchPath);
  table.erase(found);
}

MeterDriverServerLink* MeterDriverServerLink::find(const MeterDriver* driver) {
  auto found = links().find(driver);
  return found != links().end() ? found->second.get() : nullptr;
}

MeterAttachCallback malServerAttachCallback() { return &MeterDriverServerLink::attached; }
