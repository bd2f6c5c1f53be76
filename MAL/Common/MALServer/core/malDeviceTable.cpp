/*
 * Keeps the table of served meters and loaded MAL Binary files and carries each entry from attach
 * through read to detach. A driver comes in through MeterAdded, which claims an entry, tells the
 * listener and then starts a full read, whose completion marks the data ready; a file's entry is
 * ready at once. The listener hears of a detach before the entry is cleared, while its data are
 * still there. A meter's collection belongs to its driver and is never freed here, while a file's
 * collection is.
 */
#include "malDeviceTable.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "MALMeterData.h"
#include "MalFileWriter.h"
#include "MalServerSettings.h"
#include "VantrelPath.h"
#include "fileio.h"
#include "malprocessbinfile.h"

namespace {
constexpr size_t kInitialEntries = 4;
// 0x3FFF + 1 = 16384 entries. One more would repeat a reference: 0xC000 | 0x4000 is 0xC000 again,
// the first entry's.
constexpr size_t kMaxEntries = kMalServerRefIndexMask + 1;

bool autoLaunchEnabled() { return !(malServerSettings().Flags & kMalFlagAutoLaunchDisabled); }

// The listener hears of every change; nothing is told while there is none (no client yet).
template <typename F>
bool tell(F f) {
  // False means either no listener or a listener that returned false; launchApp treats both as
  // nobody reached.
  malDeviceListener* listener = malDeviceTable::shared().listener();
  return listener != nullptr && f(*listener);
}
void tellAttached(malDevice& d) { tell([&](malDeviceListener& l) { l.deviceAttached(d); return true; }); }
void tellDetached(malDevice& d) { tell([&](malDeviceListener& l) { l.deviceDetached(d); return true; }); }
void tellReadComplete(malDevice& d) { tell([&](malDeviceListener& l) { l.meterReadComplete(d); return true; }); }
}  // namespace

malDeviceTable& malDeviceTable::shared() {
  static malDeviceTable table;
  return table;
}

malDeviceTable::malDeviceTable() { reset(); }

void malDeviceTable::reset() {
  for (auto& entry : entries_) {
    if (entry->isFile()) freeMeterCollection(entry->collection);
  }
  entries_.clear();
  for (size_t i = 0; i < kInitialEntries; ++i) {
    // Each entry is its own heap object because a running read holds its address as context;
    // growing the vector moves only the pointers.
    entries_.push_back(std::make_unique<malDevice>());
    entries_.back()->serverRef = static_cast<uint16_t>(kMalServerRefBase | i);
  }
}

malDevice* malDeviceTable::findDevice(uint16_t serverRef) {
  // Without this test 0x0001 would mask to index 1 and find an entry. 0xC005 gives index 5, which
  // is null while the table has four entries.
  if (serverRef < kMalServerRefBase) return nullptr;
  size_t index = serverRef & kMalServerRefIndexMask;
  return index < entries_.size() ? entries_[index].get() : nullptr;
}

malDevice* malDeviceTable::findDriver(const MalServerDriver* driver) {
  if (driver == nullptr) return nullptr;
  for (auto& entry : entries_) {
    if (entry->inUse && entry->driver == driver) return entry.get();
  }
  return nullptr;
}

// Compares addresses and never looks into `device`, so a pointer kept from before a reset() can be
// tested too.
bool malDeviceTable::contains(const malDevice* device) const {
  for (const auto& entry : entries_) {
    if (entry.get() == device) return true;
  }
  return false;
}

// The entry is not marked here: the caller must set inUse before anyone takes another, or the same
// one is handed out twice. With `first` 4 and the four initial entries, the loop finds nothing,
// the table grows to five, and index 4 (0xC004) is returned.
malDevice* malDeviceTable::takeFreeEntry(size_t first) {
  for (size_t i = first; i < entries_.size(); ++i) {
    if (!entries_[i]->inUse) return entries_[i].get();
  }
  while (entries_.size() < kMaxEntries) {
    entries_.push_back(std::make_unique<malDevice>());
    entries_.back()->serverRef = static_cast<uint16_t>(kMalServerRefBase | (entries_.size() - 1));
    eprintf(0, "Increasing Device Table %d\n", static_cast<int>(entries_.size()));
    if (entries_.size() > first) return entries_.back().get();
  }
  eprintf(1, "Device Table full\n");
  return nullptr;
}

// The serverRef stays because it belongs to the entry's place in the table. The collection pointer
// is dropped without being freed, so a file's collection must be freed before this call.
void malDeviceTable::clearEntry(malDevice& device) {
  uint16_t serverRef = device.serverRef;
  device = malDevice{};
  device.serverRef = serverRef;
}

// ---- Meters ----

void MeterAdded(MalServerDriver* driver, bool added, const char* launchPath) {
  if (driver == nullptr) return;
  malDeviceTable& table = malDeviceTable::shared();
  if (!added) {
    eprintf(1, "Meter Removed.\n");
    malDevice* device = table.findDriver(driver);
    if (device == nullptr) return;
    tellDetached(*device);
    table.clearEntry(*device);  // write access ends with the meter
    return;
  }
  eprintf(1, "MeterAdded.\n");
  eprintf(0, "Read all data...\n");
  malDevice* device = table.takeFreeEntry();
  if (device == nullptr) return;
  // The driver learns its reference before the launch and the read below, either of which may make
  // it send messages that carry it.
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
  tellAttached(*device);
  // Comes after the attach message, so that clients know the serverRef before a launch text names
  // it.
  if (launchPath != nullptr && autoLaunchEnabled()) launchApp(device->serverRef, launchPath);
  // Everything in the entry must be set by now, since the driver may call ReadMeterCompl before
  // this call returns.
  if (!driver->ReadAllMeterData(&ReadMeterCompl, device)) {
    eprintf(1, "  driver did not start the read of %x\n", device->serverRef);
  }
}

// The result is not looked at: a failed read also makes the entry ready, so that waiting clients
// get an answer from what the driver holds, or an empty completion when it holds nothing.
void ReadMeterCompl(MalServerDriver* driver, void* context, bool /*ok*/) {
  malDevice* device = static_cast<malDevice*>(context);
  malDeviceTable& table = malDeviceTable::shared();
  // The meter may have gone (and its entry been reused) while it was read.
  if (!table.contains(device) || device->driver != driver || driver == nullptr) return;
  eprintf(0, "ReadMeterCompl... %x\n", device->serverRef);
  device->dataReady = 1;
  device->collection = driver->getMeterData();
  if (malServerSettings().saveAfterRead) saveCollectionBySerial(device->collection);
  tellReadComplete(*device);
}

void readMeterAgain(malDevice& device) {
  if (device.driver == nullptr) return;
  const int wasReady = device.dataReady;
  // Cleared before the driver is asked: a read that ends inside the call sets it to 1, and
  // clearing it afterwards would undo that.
  device.dataReady = 0;
  if (!device.driver->ReadAllMeterData(&ReadMeterCompl, &device)) device.dataReady = wasReady;
}

void launchApp(uint16_t serverRef, const char* text) {
  if (!tell([&](malDeviceListener& l) { return l.sendToLaunchClients(serverRef, text); })) eprintf(0, "No launch client\n");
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
  // A completely filled field has no NUL, so the length is bounded by the field and not left to
  // strlen.
  std::string name(serial, strnlen(serial, kMeterSerialNumberLength - 1));
  if (name.empty()) return false;
  // The serial number comes from the meter: it must stay one plain file name. The file is
  // written off this loop, which serves every client, whatever the disk does.
  size_t records = 1 + (collection->meterSecond != nullptr ? 1 : 0);
  // The count starts with MeterTop and, if there is one, MeterSecond. With both and 500 results
  // alone, the total is 502.
  for (uint16_t type = kMeterResultRecord; type <= kMeterTagTableRecord; ++type)
    records += static_cast<size_t>(meterRecordsHeld(collection, type));
  return MalFileWriter::shared().save(vantrel::sanitizeFileName(name), meterCollectionBytes(collection), records);
}

namespace {
// Enters a file's collection in a free entry from `first` on; its serverRef, or -1.
int enterFile(MeterCollection* collection, size_t first, size_t clientBytes) {
  if (collection == nullptr || collection->meterTop == nullptr) {
    freeMeterCollection(collection);
    return -1;
  }
  malDevice* device = malDeviceTable::shared().takeFreeEntry(first);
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
  device->clientFileBytes = clientBytes;
  tellAttached(*device);
  return device->serverRef;
}

// The file a client names, opened only when it lies directly in the MAL folder; -1 (logged)
// for anything else.
int openInMalFolder(const std::string& path) {
  std::string folder = vantrel::rootPath(kMalBinFolder);
  std::string reason;
  if (!vantrel::trustedFolder(folder, true, &reason)) {
    eprintf(1, "  MAL folder refused: it %s\n", reason.c_str());
    return -1;
  }
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // realpath resolves links and "..", so another spelling of the same folder still matches. A bare
  // name skips the comparison and is looked up in the MAL folder itself.
  char* where = slash == std::string::npos ? nullptr : realpath(path.substr(0, slash + 1).c_str(), nullptr);
  char* own = realpath(folder.c_str(), nullptr);
  bool inFolder = slash == std::string::npos || (where != nullptr && own != nullptr && strcmp(where, own) == 0);
  free(where);
  free(own);
  if (!inFolder || name.empty() || name == "." || name == "..") {
    eprintf(1, "  only files of the MAL folder are loaded\n");
    return -1;
  }
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  // Opened relative to the folder's descriptor. O_NOFOLLOW refuses a link in place of the file,
  // and O_NONBLOCK keeps a FIFO from holding up the loop until the caller's check for a regular
  // file turns it away.
  int fd = dir < 0 ? -1 : openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (dir >= 0) close(dir);
  if (fd < 0) eprintf(1, "  Unable to open [%s]\n", name.c_str());
  return fd;
}
}  // namespace

int loadMalFile(const char* path) {
  if (path == nullptr) return -1;
  eprintf(0, "loadMalFile [%s]\n", path);
  // The zeros let the operator's file take any free entry and keep it out of the count and bytes
  // that bound clients' files.
  return enterFile(getBinFile(path), 0, 0);
}

int loadClientMalFile(const char* path) {
  if (path == nullptr) return -1;
  eprintf(0, "loadMalFile [%s]\n", path);
  const MalServerLimits& limits = malServerSettings().limits;
  int files = 0;
  size_t bytes = 0;
  malDeviceTable::shared().forEach([&](malDevice& device) {
    if (device.inUse && device.clientFileBytes > 0) {
      ++files;
      bytes += device.clientFileBytes;
    }
  });
  if (files >= limits.maxMalFiles) {
    eprintf(1, "  %d loaded files already, no more\n", files);
    return -1;
  }
  int fd = openInMalFolder(path);
  if (fd < 0) return -1;
  struct stat info {};
  // Asks the open descriptor, not the path, so the check concerns the very file that is read. With
  // the default of 8 MiB and 5 MiB loaded, a file of 3 MiB still fits and one of 4 MiB is refused.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
      bytes + static_cast<size_t>(info.st_size) > static_cast<size_t>(limits.maxMalFileBytes)) {
    eprintf(1, "  not a MAL Binary file within the loaded files' %ld bytes\n", limits.maxMalFileBytes);
    close(fd);
    return -1;
  }
  // Starts at index 4, so the first client file gets 0xC004 or later even while entries 0 to 3 are
  // free.
  return enterFile(getBinFileFromFd(fd, path), kMalMeterEntries, static_cast<size_t>(info.st_size));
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
  // The order matters: the listener sees the entry whole, then the collection is freed, and only
  // then is its pointer cleared.
  tellDetached(*device);
  freeMeterCollection(device->collection);
  malDeviceTable::shared().clearEntry(*device);
}

void processSaveMalFile(uint8_t flags) {
  if (flags & 0x1) {
    malDeviceTable::shared().forEach([](malDevice& device) {
      if (device.inUse && device.attached && device.dataReady) saveCollectionBySerial(device.collection);
    });
  }
  // Set by every call, not only when bit 1 is there: flags 0x1 saves now and ends saving after
  // reads, 0x3 does both, 0x0 only ends it.
  malServerSettings().saveAfterRead = (flags & 0x2) ? 1 : 0;
}
