/*
 * Keeps a fixed table of bridge records and drives each chip from arrival to removal. An arrival
 * takes a free record, opens the device and its interface, and then either posts the reads and
 * starts a serial session or, in boot mode, loads the firmware. Read completions pass their bytes
 * to the session by device id and post the read again; sessions send their requests and writes
 * back through the same id. A record is free while its location is 0, and the handle stored in
 * each posted read tells late completions from current ones.
 */
#include "UserClient3410.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "Bridge3410.h"
#include "SerialSession.h"
#include "VantrelPath.h"
#include "fileio.h"

using vantrel::usb::BridgeBus;
using vantrel::usb::BridgeInterface;
using vantrel::usb::BridgePipe;
using vantrel::usb::BridgeRequest;
using vantrel::usb::PipeDirection;
using vantrel::usb::PipeType;

namespace {
constexpr size_t kMaxFirmwareSize = 0xFFFF;  // the block carries the length in 16 bits
// addDevice tries this configuration first; a chip that ends up in kBootConfiguration needs its
// firmware.
constexpr uint8_t kFirmwareConfiguration = 2;
constexpr uint8_t kBootConfiguration = 1;

const char* directionName(PipeDirection direction) { return direction == PipeDirection::In ? "IN" : "OUT"; }
const char* typeName(PipeType type) {
  return type == PipeType::Bulk ? "Bulk" : type == PipeType::Interrupt ? "Intr" : "??";
}
}  // namespace

UserClient3410::UserClient3410(std::unique_ptr<BridgeBus> bus)
    : bus_(std::move(bus)), theDevices{}, usbMatchTable{}, usbEnum(this) {
  // Ids are the index plus one, so they stay fixed for the object's life. Every read record points
  // back at its device, so the table must not move in memory.
  for (int i = 0; i < kMaxBridges; ++i) {
    usbDevice& up = theDevices[i];
    up.deviceID = i + 1;
    for (int r = 0; r < kDataReads; ++r) up.theReads[r] = usbBulkRead{0, r, &up};
    for (int r = 0; r < kStatusReads; ++r) up.theStatusReads[r] = usbBulkRead{0, r, &up};
  }
}

UserClient3410::~UserClient3410() {
  // Notifications end first, so that no chip arrives while the devices are being closed. The bus
  // itself is destroyed after this body, and may be null if none was ever set.
  usbEnum.shutDownUSBNotification();
  for (usbDevice& up : theDevices) {
    if (up.deviceOpen && bus_) bus_->close(up.myDevice);
  }
}

void UserClient3410::setBus(std::unique_ptr<BridgeBus> bus) { bus_ = std::move(bus); }

void UserClient3410::setMatchTable(const matchTable* table) {
  usbMatchTable = table != nullptr ? *table : matchTable{};
}

int UserClient3410::start() { return usbEnum.setupUSBnotification(bus_.get(), usbMatchTable); }

// Ends the notifications only; open devices stay open until they are removed or the destructor
// closes them.
void UserClient3410::stop() { usbEnum.shutDownUSBNotification(); }

// Gives the record of a chip that is present, or null: id 3 is theDevices[2], provided its
// location is not 0. `format` must take exactly one int, the id; null keeps the failure silent.
usbDevice* UserClient3410::takenRecord(int deviceID, const char* format) {
  if (deviceID < 1 || deviceID > kMaxBridges) {
    if (format != nullptr) eprintf(1, format, deviceID);
    return nullptr;
  }
  usbDevice& up = theDevices[deviceID - 1];
  if (up.location == 0) {
    if (format != nullptr) eprintf(1, format, deviceID);
    return nullptr;
  }
  return &up;
}

uint16_t UserClient3410::getPid(int deviceID) {
  // An id out of range is answered without a log line; takenRecord logs only the free record here.
  if (deviceID < 1 || deviceID > kMaxBridges) return 0xFFFF;
  usbDevice* up = takenRecord(deviceID, "getPid for device(%d) with location==0\n");
  return up != nullptr ? up->pid : 0xFFFF;
}

int UserClient3410::sendDeviceRequestByID(int deviceID, uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue,
                                          uint16_t wIndex, uint16_t wLength, uint8_t* data) {
  usbDevice* up = takenRecord(deviceID, "sendDeviceRequest to device(%d) with location==0\n");
  if (up == nullptr) return -1;
  if (!up->deviceOpen) return static_cast<int>(vantrel::usb::kBridgeErrNotOpen);
  // Without a buffer the length is forced to 0, so the request never announces bytes that are not
  // there.
  BridgeRequest request{bmRequestType, bRequest, wValue, wIndex, data != nullptr ? wLength : uint16_t{0}, data};
  return static_cast<int>(bus_->controlRequest(up->myDevice, request));
}

int UserClient3410::writeBulkIntByID(int deviceID, uint8_t epRef, uint16_t wLength, const uint8_t* data) {
  usbDevice* up = takenRecord(deviceID, "writeBulkInt to device(%d) with location==0\n");
  if (up == nullptr) return -1;
  if (!up->myInterface) {
    eprintf(1, "Bad Interface pointer\n");
    return -1;
  }
  uint32_t result = bus_->writePipe(up->myDevice, epRef, data, wLength);
  if (result != 0) {
    eprintf(1, "WritePipeAsync returned %x\n", result);
    // A stalled pipe is cleared so that the next write can go; this one stays failed.
    if (result == vantrel::usb::kBridgeErrPipeStalled) clearPipeStall(deviceID, epRef);
  }
  return static_cast<int>(result);
}

int UserClient3410::clearPipeStall(int deviceID, uint8_t epRef) {
  // No format is passed, because the message below is logged instead.
  usbDevice* up = takenRecord(deviceID, nullptr);
  if (up == nullptr) {
    eprintf(1, "clearpipestall with location==0\n");
    return -1;
  }
  if (!up->myInterface) return static_cast<int>(vantrel::usb::kBridgeErrNotOpen);
  return static_cast<int>(bus_->clearPipeStall(up->myDevice, epRef));
}

// The first row with both ids decides, and its p3 is the baud rate the session ends its start-up
// with. Rows with p1 0 are skipped, as they are for the watch.
int UserClient3410::getBaudRateFromVid(uint16_t vid, uint16_t pid) const {
  for (const matchItem& row : usbMatchTable.rows) {
    if (row.p1 != 0 && row.p1 == vid && row.p2 == pid) return static_cast<int>(row.p3);
  }
  return 0;
}

void UserClient3410::addDevice(uint32_t location, uint16_t vid, uint16_t pid, uint16_t release) {
  if (location == 0 || !bus_) return;
  for (const usbDevice& up : theDevices) {
    if (up.location == location && up.vid == vid && up.pid == pid) return;  // reported twice
  }
  usbDevice* free = nullptr;
  for (usbDevice& up : theDevices) {
    if (up.location == 0) {
      free = &up;
      break;
    }
  }
  // With every record taken, the chip is not opened and gets no id.
  if (free == nullptr) return;
  usbDevice& up = *free;
  up.vid = vid;
  up.pid = pid;
  // From here the record is taken. It stays so even if opening fails below, so the same chip is
  // not tried again until its removal is reported.
  up.location = location;
  eprintf(0, "+Add Device (%x %x %x)\n", vid, pid, release);
  if (openDevice(up) != 0) return;
  // A chip that refuses the firmware configuration is put in the boot one. What the chip then
  // reports, not which call succeeded, decides the path below.
  if (bus_->setConfiguration(up.myDevice, kFirmwareConfiguration) != 0) {
    bus_->setConfiguration(up.myDevice, kBootConfiguration);
  }
  if (configureInterface(up) != 0) return;
  uint8_t configuration = 0;
  bus_->getConfiguration(up.myDevice, &configuration);
  if (configuration != kBootConfiguration) {
    // The reads are posted before the session sends its start-up requests, so they are already
    // waiting when the port starts.
    armAllReads(up);
    SerialSession::addDevice(up.deviceID, getBaudRateFromVid(vid, pid), this);
  } else {
    downloadFirmware(up);
  }
}

int UserClient3410::openDevice(usbDevice& up) {
  BridgeBus::Handle handle = 0;
  uint32_t result = bus_->open(up.location, &handle);
  if (result != 0) {
    eprintf(1, "USBDeviceOpen returned %x\n", result);
    return static_cast<int>(result);
  }
  // The handle and the flag are set only on success, so closeDevice leaves a device that never
  // opened alone.
  up.myDevice = handle;
  up.deviceOpen = 1;
  return 0;
}

int UserClient3410::configureInterface(usbDevice& up) {
  BridgeInterface description;
  uint32_t result = bus_->openInterface(up.myDevice, &description);
  if (result != 0) {
    eprintf(1, "USBInterfaceOpen returned %d\n", static_cast<int>(result));
    return static_cast<int>(result);
  }
  // interfaceOpen tells closeInterface that there is something to close; myInterface is what
  // reads, writes and stall clearing check first.
  up.interfaceOpen = 1;
  up.myInterface = true;
  eprintf(0, "USBInterface: (class %x subclass %x) numEndpoints %d\n", description.interfaceClass,
          description.interfaceSubClass, static_cast<int>(description.pipes.size()));
  logPipes(up, description);
  return 0;
}

// Does more than log: it also clears a stall on every pipe, before any read is posted. A failure
// is logged and the next pipe still gets its turn.
void UserClient3410::logPipes(usbDevice& up, const BridgeInterface& description) {
  for (const BridgePipe& pipe : description.pipes) {
    eprintf(0, "pipe %d: dir %s  num %d  type %s  max %d  intvl %d\n", pipe.number, directionName(pipe.direction),
            pipe.endpoint & 0x0F, typeName(pipe.type), pipe.maxPacketSize, pipe.interval);
    uint32_t result = bus_->clearPipeStall(up.myDevice, pipe.number);
    if (result != 0) eprintf(1, "ClearPipeStallBothEnds returned %x\n", result);
  }
}

std::string UserClient3410::firmwarePath() {
  const char* configured = getenv("VANTREL_BRIDGE_FIRMWARE");
  // A variable that is set but empty counts as unset.
  if (configured != nullptr && configured[0] != '\0') return configured;
  char self[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  std::string folder = ".";
  if (length > 0) {
    // readlink adds no terminating zero, so the length bounds the text. A server at
    // /opt/mal/server gives /opt/mal/mrnttusb.i51; if the link cannot be read, the current folder
    // is used.
    folder.assign(self, static_cast<size_t>(length));
    folder = folder.substr(0, folder.rfind('/'));
  }
  return folder + "/mrnttusb.i51";
}

// The block is the image behind a three-byte header: length low byte, length high byte, and the
// sum of the image bytes modulo 256. The image 01 02 FF adds up to 0x102, so the block is 03 00 02
// 01 02 FF. An image too long for the 16-bit length gives an empty block.
std::vector<uint8_t> UserClient3410::firmwareBlock(const std::vector<uint8_t>& image) {
  if (image.size() > kMaxFirmwareSize) return {};
  uint8_t sum = 0;
  for (uint8_t byte : image) sum = static_cast<uint8_t>(sum + byte);
  std::vector<uint8_t> block{static_cast<uint8_t>(image.size()), static_cast<uint8_t>(image.size() >> 8), sum};
  block.insert(block.end(), image.begin(), image.end());
  return block;
}

void UserClient3410::downloadFirmware(usbDevice& up) {
  std::string path = firmwarePath();
  struct stat info {};
  std::string bytes;
  // Checked apart from the read so that an oversized file gets a message of its own.
  if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && static_cast<size_t>(info.st_size) > kMaxFirmwareSize) {
    eprintf(1, "Firmware file %s is %lld bytes, more than a download block carries\n", path.c_str(),
            static_cast<long long>(info.st_size));
    return;
  }
  if (!vantrel::readSmallFile(path, bytes, kMaxFirmwareSize)) {
    eprintf(1, "Could not open firmware file: %s\n", path.c_str());
    return;
  }
  std::vector<uint8_t> block = firmwareBlock(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  // block[2] is the checksum. It exists only because the read was limited to kMaxFirmwareSize; a
  // longer image would give an empty block.
  eprintf(0, "Read Firmware File len:%d checksum:%x\n", static_cast<int>(bytes.size()), block[2]);
  eprintf(0, "Loading Firmware...\n");
  uint32_t result = bus_->writePipe(up.myDevice, kPipeFirmwareOut, block.data(), block.size());
  if (result != 0) {
    eprintf(1, "WritePipeAsync returned %x\n", result);
    return;
  }
  eprintf(0, "Done - re-enumerating device\n");
  // No session is made here. The chip gets one when it is reported again and addDevice finds it
  // running its firmware.
  result = bus_->reenumerate(up.myDevice);
  if (result != 0) eprintf(1, "USBDeviceReEnumerate failed:%x\n", result);
}

void UserClient3410::armAllReads(usbDevice& up) {
  for (usbBulkRead& read : up.theReads) armDataRead(read);
  for (usbBulkRead& read : up.theStatusReads) armStatusRead(read);
}

void UserClient3410::armDataRead(usbBulkRead& read) {
  if (read.readDataExpected) {
    eprintf(0, "armDataRead (%d) already armed\n", read.idx);
    return;
  }
  usbDevice& up = *read.up;
  if (!up.myInterface) {
    eprintf(1, "armDataRead myInterface NULL\n");
    return;
  }
  // The completion keeps the handle by value, since the record may belong to another chip by the
  // time it runs.
  BridgeBus::Handle posted = up.myDevice;
  // Raised before posting and lowered if posting fails. Raised afterwards, it could overwrite what
  // a completion running inside the call had just cleared.
  read.readDataExpected = 1;
  uint32_t result = bus_->readPipeAsync(posted, kPipeDataIn, kDataReadSize,
                                        [this, &read, posted](uint32_t status, const uint8_t* bytes, size_t length) {
                                          dataReadDone(read, posted, status, bytes, length);
                                        });
  if (result != 0) {
    read.readDataExpected = 0;
    eprintf(1, "armDataRead ReadPipeAsync returned %x\n", result);
  }
}

void UserClient3410::armStatusRead(usbBulkRead& read) {
  usbDevice& up = *read.up;
  // The same guard as for data reads, but without log lines.
  if (read.readDataExpected || !up.myInterface) return;
  BridgeBus::Handle posted = up.myDevice;
  read.readDataExpected = 1;
  uint32_t result = bus_->readPipeAsync(posted, kPipeStatusIn, kStatusReadSize,
                                        [this, &read, posted](uint32_t status, const uint8_t* bytes, size_t length) {
                                          statusReadDone(read, posted, status, bytes, length);
                                        });
  if (result != 0) {
    read.readDataExpected = 0;
    eprintf(1, "armStatusRead ReadPipeAsync returned %x\n", result);
  }
}

// A completion for an interface that was closed since (or a chip that left) is not ours any more.
void UserClient3410::dataReadDone(usbBulkRead& read, BridgeBus::Handle posted, uint32_t result, const uint8_t* bytes,
                                  size_t length) {
  usbDevice& up = *read.up;
  // The flag is left alone here: abortAllReads has cleared it, and it may by now stand for a newer
  // read.
  if (up.myDevice != posted || !up.myInterface) return;
  read.readDataExpected = 0;
  if (result == vantrel::usb::kBridgeErrAborted) return;  // reads are aborted only to end them
  if (result != 0) {
    eprintf(1, "armDataRead completion returned %x\n", result);
    // Any other error ends all traffic of this chip: with the interface closed, writes return -1
    // and no read is posted. The device stays open until its removal.
    closeInterface(up);
    return;
  }
  SerialSession::processDeviceRead(up.deviceID, bytes, static_cast<int>(length));
  // The session's event runs the transport's callback, which may have changed the record, so the
  // handle is compared again. armDataRead checks the interface itself.
  if (up.myDevice == posted) armDataRead(read);
}

void UserClient3410::statusReadDone(usbBulkRead& read, BridgeBus::Handle posted, uint32_t result,
                                    const uint8_t* bytes, size_t length) {
  usbDevice& up = *read.up;
  if (up.myDevice != posted || !up.myInterface) return;
  read.readDataExpected = 0;
  eprintf(0, "ep3_rxCompl: %x\n", result);
  // Called for failed reads too; it ignores anything under two bytes. Unlike a data error, a
  // status error leaves the interface open.
  SerialSession::processDeviceStatus(up.deviceID, bytes, static_cast<int>(length));
  // A failing pipe would fail again at once: only a good read is posted again.
  if (result == 0 && up.myDevice == posted) armStatusRead(read);
}

void UserClient3410::abortAllReads(usbDevice& up) {
  // Cleared by hand, because completions that arrive after the interface is closed return before
  // they reach the flag. Left set, it would make armDataRead take the read for already armed when
  // the next chip uses this record.
  for (usbBulkRead& read : up.theReads) read.readDataExpected = 0;
  for (usbBulkRead& read : up.theStatusReads) read.readDataExpected = 0;
  eprintf(0, "Abort All Reads\n");
  if (!up.myInterface) {
    eprintf(1, "interface is NULL\n");
    return;
  }
  uint32_t result = bus_->abortPipe(up.myDevice, kPipeDataIn);
  if (result != 0) eprintf(1, "AbortPipe Data EP(%d) returned %x\n", kPipeDataIn, result);
  result = bus_->abortPipe(up.myDevice, kPipeStatusIn);
  if (result != 0) eprintf(1, "AbortPipe Status EP(%d) returned %x\n", kPipeStatusIn, result);
}

void UserClient3410::closeInterface(usbDevice& up) {
  if (!up.interfaceOpen) return;
  eprintf(0, "Closing Interface\n");
  // The abort needs an open interface and myInterface still true, so it comes before both are
  // taken down.
  abortAllReads(up);
  up.interfaceOpen = 0;
  bus_->closeInterface(up.myDevice);
  up.myInterface = false;
}

void UserClient3410::closeDevice(usbDevice& up) {
  if (!up.deviceOpen) return;
  eprintf(0, "Closing Device\n");
  up.deviceOpen = 0;
  bus_->close(up.myDevice);
  // A zero handle no longer matches the one kept by reads posted earlier, so their late
  // completions are ignored.
  up.myDevice = 0;
}

void UserClient3410::removeDevice(uint32_t location, uint16_t vid, uint16_t pid, uint16_t release) {
  eprintf(0, "-Remove Device %x %x %x\n", vid, pid, release);
  for (usbDevice& up : theDevices) {
    if (up.location != location || up.vid != vid || up.pid != pid) continue;
    // With the location cleared first, requests by this id fail with -1 during the teardown, and a
    // detach handler that asks for the product id gets 0xFFFF. The session goes last, after its
    // chip is closed.
    up.location = 0;
    closeInterface(up);
    closeDevice(up);
    SerialSession::removeDevice(up.deviceID);
  }
}
