/*
 * Keeps a table entry for each attached meter or loaded MAL Binary file and tells the clients when
 * one comes, is read or goes. An entry taken from takeFreeEntry counts as occupied once its caller
 * sets inUse, and clearEntry returns it to the pool under the same server reference. A meter's
 * entry receives its collection later, in ReadMeterCompl, whereas loadMalFile fills its entry in
 * one go. The table frees the collections of files only; those of meters stay with their driver.
 */
#include "malDeviceTable.h"

#include <cstring>
#include <string>
#include <sys/stat.h>

#include "MALMeterData.h"
#include "MALServerMain.h"
#include "VantrelPath.h"
#include "fileio.h"
#include "malServerMsg.h"
#include "malprocessbinfile.h"

namespace {
constexpr size_t kInitialEntries = 4;
// An index must fit the index bits of a server reference: findDevice would mask a larger one back
// onto another entry.
constexpr size_t kMaxEntries = kMalServerRefIndexMask + 1;

bool autoLaunchEnabled() { return !(malServerSettings().Flags & kMalFlagAutoLaunchDisabled); }
}  // namespace

malDeviceTable& malDeviceTable::shared() {
  static malDeviceTable table;
  return table;
}

malDeviceTable::malDeviceTable() { reset(); }

void malDeviceTable::reset() {
  // Clearing the table destroys the entries, so a malDevice pointer obtained earlier is dead after
  // this.
  for (auto& entry : entries_) {
    if (entry->isFile()) freeMeterCollection(entry->collection);
  }
  entries_.clear();
  for (size_t i = 0; i < kInitialEntries; ++i) {
    entries_.push_back(std::make_unique<malDevice>());
    entries_.back()->serverRef = static_cast<uint16_t>(kMalServerRefBase | i);
  }
}

malDevice* malDeviceTable::findDevice(uint16_t serverRef) {
  // Without this test a number that is no server reference could be masked to a valid index. The
  // entry returned may be a free one, so callers check inUse themselves.
  if (serverRef < kMalServerRefBase) return nullptr;
  size_t index = serverRef & kMalServerRefIndexMask;
  return index < entries_.size() ? entries_[index].get() : nullptr;
}

malDevice* malDeviceTable::findDriver(const MalServerDriver* driver) {
  // Entries of files carry a null driver, so a null argument would match the first loaded file.
  if (driver == nullptr) return nullptr;
  for (auto& entry : entries_) {
    if (entry->inUse && entry->driver == driver) return entry.get();
  }
  return nullptr;
}

bool malDeviceTable::contains(const malDevice* device) const {
  // Compares addresses without looking into the device, which lets a caller ask about a pointer
  // whose entry may be gone.
  for (const auto& entry : entries_) {
    if (entry.get() == device) return true;
  }
  return false;
}

malDevice* malDeviceTable::takeFreeEntry() {
  // The lowest free entry is reused before the table grows. Nothing is marked here: until the
  // caller sets inUse, a second call returns the same entry.
  for (auto& entry : entries_) {
    if (!entry->inUse) return entry.get();
  }
  if (entries_.size() >= kMaxEntries) {
    eprintf(1, "Device Table full\n");
    return nullptr;
  }
  // Growing the vector moves only the unique_ptrs, so malDevice pointers held elsewhere, such as
  // the context of a running read, stay valid.
  entries_.push_back(std::make_unique<malDevice>());
  entries_.back()->serverRef = static_cast<uint16_t>(kMalServerRefBase | (entries_.size() - 1));
  eprintf(0, "Increasing Device Table %d\n", static_cast<int>(entries_.size()));
  return entries_.back().get();
}

void malDeviceTable::clearEntry(malDevice& device) {
  // The reference encodes the entry's position in the table and has to survive the reset of all
  // other fields.
  uint16_t serverRef = device.serverRef;
  device = malDevice{};
  device.serverRef = serverRef;
}

// ---- Meters ----

void MeterAdded(MalServerDriver* driver, bool added, const char* launchPath) {
  if (driver == nullptr) return;
  malDeviceTable& table = malDeviceTable::shared();
  if (!added) {
    eprintf(0, "Meter Removed.\n");
    malDevice* device = table.findDriver(driver);
    if (device == nullptr) return;
    MalServerMsg::deviceDetached(*device);
    table.clearEntry(*device);  // write access ends with the meter
    return;
  }
  eprintf(0, "MeterAdded.\n");
  eprintf(0, "Read all data...\n");
  malDevice* device = table.takeFreeEntry();
  if (device == nullptr) return;
  driver->setServerRef(device->serverRef);
  device->inUse = true;
  device->meterType = driver->GetMeterType();
  device->driverId = driver->driverId();
  device->driver = driver;
  device->attached = 1;
  device->dataReady = 0;
  device->partialMask = 0;
  device->writerTaken = 0;
  device->writer = -1;
  MalServerMsg::deviceAttached(*device);
  if (launchPath != nullptr && autoLaunchEnabled()) launchApp(device->serverRef, launchPath);
  // The completion may come before this call returns if a driver ends its read at once, so the
  // entry is filled and announced first.
  if (!driver->ReadAllMeterData(&ReadMeterCompl, device)) {
    eprintf(1, "  driver did not start the read of %x\n", device->serverRef);
  }
}

void ReadMeterCompl(MalServerDriver* driver, void* context, bool /*ok*/) {
  malDevice* device = static_cast<malDevice*>(context);
  malDeviceTable& table = malDeviceTable::shared();
  // The meter may have gone (and its entry been reused) while it was read.
  if (!table.contains(device) || device->driver != driver || driver == nullptr) return;
  eprintf(0, "ReadMeterCompl... %x\n", device->serverRef);
  device->dataReady = 1;
  // Borrowed from the driver, which goes on owning it; clearing a meter's entry therefore frees
  // nothing.
  device->collection = driver->getMeterData();
  if (malServerSettings().saveAfterRead) saveCollectionBySerial(device->collection);
  MalServerMsg::meterReadComplete(*device);
}

void launchApp(uint16_t serverRef, const char* text) {
  if (!MalServerMsg::sendToLaunchClients(serverRef, text)) eprintf(0, "No launch client\n");
}

void newLaunchClient() {
  malDeviceTable::shared().forEach([](malDevice& device) {
    if (device.inUse && device.attached && device.driver != nullptr) device.driver->newLaunchClient();
  });
}

// ---- MAL Binary files ----

bool saveCollectionBySerial(const MeterCollection* collection) {
  if (collection == nullptr || collection->meterTop == nullptr) return false;
  const char* serial = collection->meterTop->serialNumber;
  // The field may lack a terminator, so the length is bounded before the string is built.
  std::string name(serial, strnlen(serial, kMeterSerialNumberLength - 1));
  if (name.empty()) return false;
  // The serial number comes from the meter: it must stay one plain file name.
  return saveMeterCollection(collection, vantrel::sanitizeFileName(name).c_str());
}

int loadMalFile(const char* path) {
  if (path == nullptr) return -1;
  eprintf(0, "loadMalFile [%s]\n", path);
  struct stat info {};
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<size_t>(info.st_size) > kMalFileMaxBytes) {
    eprintf(1, "  not a readable MAL Binary file\n");
    return -1;
  }
  MeterCollection* collection = getBinFile(path);
  if (collection == nullptr || collection->meterTop == nullptr) {
    freeMeterCollection(collection);
    return -1;
  }
  // Taken only after the file has parsed, so a bad file leaves the table as it was. From here the
  // entry owns the collection, or it is freed when the table is full.
  malDevice* device = malDeviceTable::shared().takeFreeEntry();
  if (device == nullptr) {
    freeMeterCollection(collection);
    return -1;
  }
  eprintf(0, "  serverRef: %x\n", device->serverRef);
  device->inUse = true;
  device->meterType = collection->meterTop->meterType;
  device->driverId = -1;
  device->driver = nullptr;
  device->collection = collection;
  device->attached = 1;
  device->dataReady = 1;
  device->partialMask = 0;
  MalServerMsg::deviceAttached(*device);
  return device->serverRef;
}

void detachMalFile(uint16_t serverRef) {
  eprintf(0, "detachMalFile ServerRef %x\n", serverRef);
  malDevice* device = malDeviceTable::shared().findDevice(serverRef);
  if (device == nullptr || !device->inUse) {
    eprintf(0, "  bad ServerRef\n");
    return;
  }
  if (!device->isFile()) {
    eprintf(0, "  Not MAL File\n");
    return;
  }
  // The clients are told while the entry is still filled, and the collection is freed before
  // clearEntry wipes the only pointer to it.
  MalServerMsg::deviceDetached(*device);
  freeMeterCollection(device->collection);
  malDeviceTable::shared().clearEntry(*device);
}

void processSaveMalFile(uint8_t flags) {
  // Bit 0 saves what has been read so far, bit 1 sets whether later reads are saved. A value of 1
  // thus saves now and turns saving after a read off; 3 does both.
  if (flags & 0x1) {
    malDeviceTable::shared().forEach([](malDevice& device) {
      if (device.inUse && device.attached && device.dataReady) saveCollectionBySerial(device.collection);
    });
  }
  malServerSettings().saveAfterRead = (flags & 0x2) ? 1 : 0;
}
