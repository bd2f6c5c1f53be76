#pragma once
// The device table: everything the server serves, attached meters (one entry per driver) and
// loaded MAL Binary files. An entry's index gives its serverRef (0xC000 + index). The table and
// its entries are used on the server's run loop only; entries never move while the table grows.
#include <cstdint>
#include <memory>
#include <vector>

#include "MalServerDriver.h"

struct MeterCollection;

constexpr uint16_t kMalServerRefBase = 0xC000;
constexpr uint16_t kMalServerRefIndexMask = 0x3FFF;

struct malDevice {
  int meterType = 0;     // 0 marks a free entry
  int attached = 0;      // the meter (or file) is present
  int dataReady = 0;     // a complete read is available (a file at once)
  int writerTaken = 0;   // a client holds write access
  int writer = -1;       // that client's index
  uint16_t serverRef = 0;
  uint16_t partialMask = 0;  // reserved
  MeterCollection* collection = nullptr;  // the driver's, or the file's (owned by the entry)
  int64_t driverId = -1;                  // -1 for a file or a free entry
  MalServerDriver* driver = nullptr;
  bool inUse = false;
  size_t clientFileBytes = 0;  // a file a client loaded: its size (0 for anything else)

  bool isFile() const { return inUse && driver == nullptr; }
};

// Who hears of the table's changes: the client protocol, once it has clients. The table itself
// never includes the protocol, which builds on it.
class malDeviceListener {
 public:
  virtual ~malDeviceListener() = default;
  virtual void deviceAttached(malDevice& device) = 0;
  virtual void deviceDetached(malDevice& device) = 0;
  virtual void meterReadComplete(malDevice& device) = 0;
  // False when no launch client got the text.
  virtual bool sendToLaunchClients(uint16_t serverRef, const char* text) = 0;
};

class malDeviceTable {
 public:
  static malDeviceTable& shared();

  // The listener stays through reset(): its clients outlive the table's entries.
  void setListener(malDeviceListener* listener) { listener_ = listener; }
  malDeviceListener* listener() const { return listener_; }

  // The entry of serverRef (a free one too), or null when the serverRef is outside the table.
  malDevice* findDevice(uint16_t serverRef);
  // The entry in use by `driver`, or null.
  malDevice* findDriver(const MalServerDriver* driver);
  // True when `device` is one of this table's entries.
  bool contains(const malDevice* device) const;
  // The first free entry from index `first` on (the table grows as needed), or null at the size
  // limit.
  malDevice* takeFreeEntry(size_t first = 0);
  void clearEntry(malDevice& device);

  size_t size() const { return entries_.size(); }
  malDevice& at(size_t index) { return *entries_[index]; }
  template <typename F>
  void forEach(F f) {
    for (auto& entry : entries_) f(*entry);
  }
  void reset();

 private:
  malDeviceTable();
  std::vector<std::unique_ptr<malDevice>> entries_;
  malDeviceListener* listener_ = nullptr;
};

// Completion of a driver's full read (`context` is the device entry).
void ReadMeterCompl(MalServerDriver* driver, void* context, bool ok);
// Reads the meter of `device` again: its data are not ready until the read ends, so that a read
// asked for meanwhile gets the meter's fresh records. A driver that is already reading keeps
// its read, which ends the same way; a meter without a driver, or whose driver cannot start a
// read, keeps its data as they are.
void readMeterAgain(malDevice& device);

// File devices: loadMalFile serves the operator's file (-f) and returns the new serverRef or -1.
int loadMalFile(const char* path);
// A client's load: only a plain file of the server's own MAL folder (the server may read what
// its clients cannot), within the settings' count and total size, and never in an entry kept
// for meters, so a meter attached later still comes first. The new serverRef or -1 (logged).
int loadClientMalFile(const char* path);
void detachMalFile(uint16_t serverRef);

// kServerCmmdSaveMalFile: bit 0 save every ready meter now, bit 1 save after every later read.
void processSaveMalFile(uint8_t flags);

// Asks the driver of every attached meter to send its launch paths to the launch clients.
void newLaunchClient();

// Saves a collection as a MAL Binary file named after its (sanitised) serial number.
bool saveCollectionBySerial(const MeterCollection* collection);

// Entries kept for meters: files loaded by clients take entries after them.
constexpr size_t kMalMeterEntries = 4;
