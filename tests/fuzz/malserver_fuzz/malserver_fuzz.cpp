// Client bytes of any shape cut into frames and handled by the device server's protocol side,
// with one meter whose driver checks every record the server lets through to it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "FuzzRoot.h"
#include "MALMeterData.h"
#include "MALServerMain.h"
#include "MalServerDriver.h"
#include "linuxMalNetworkServer.h"
#include "malDeviceTable.h"
#include "malKeys.h"
#include "malServerMsg.h"
#include "fileio.h"

namespace {

// Answers at once; aborts when the server hands it a record that is not whole and of its size.
class CheckingDriver : public MalServerDriver {
 public:
  CheckingDriver() : data_(allocMeterCollection(1, 8, 8, 12, 11, 4)) {
    strcpy(data_->meterTop->serialNumber, "FZ0001");
    data_->meterTop->resultCount = 3;
    data_->meterTop->tagCount = 2;
  }
  ~CheckingDriver() override { freeMeterCollection(data_); }
  uint32_t driverId() const override { return 1; }
  void setServerRef(uint16_t) override {}
  int GetMeterType() override { return kMeterTypeDosalto; }
  MeterCollection* getMeterData() override { return data_; }
  bool ReadAllMeterData(MalDriverCompletion done, void* context) override {
    done(this, context, true);
    return true;
  }
  bool WriteMeterRecords(MeterDataRecord* records, int count, MalDriverCompletion done,
                         void* context) override {
    const uint8_t* at = reinterpret_cast<const uint8_t*>(records);
    for (int i = 0; i < count; ++i) {
      MeterDataRecord head;
      memcpy(&head, at, sizeof head);
      bool writable = head.type == kMeterTopRecord || head.type == kMeterSecondRecord ||
                      head.type == kMeterTagRecord || head.type == kMeterReminderRecord;
      if (!writable || head.size != meterRecordSize(head.type)) abort();
      at += head.size;
    }
    done(this, context, count % 2 == 0);
    return true;
  }
  int sendPrivDataToMeter(MalClientId, uint16_t, const uint8_t*, uint16_t) override { return 0; }
  int startFirmwareUpdate(MalClientId, const uint8_t*, int) override { return -1; }

 private:
  MeterCollection* data_;
};

class DiscardingClient : public MalServerMsg {
 public:
  int sendToMalClient(std::vector<uint8_t> frames) override {
    // Every frame the server builds must say its own length, and the frames handed over
    // together must fill the bytes exactly.
    size_t at = 0;
    while (at < frames.size()) {
      if (frames.size() - at < kMalFrameHeadSize) abort();
      uint32_t length = malGetU32(frames.data() + at);
      if (length < 2 || length > frames.size() - at - 4) abort();
      at += 4 + length;
    }
    if (frames.empty()) abort();
    return 0;
  }
};

CheckingDriver* driver = nullptr;
const MalLoginKeys kKeys = {{{'r', 'w', 1, 2, 3, 4, 5, 6}}, {{'r', 'o', 1, 2, 3, 4, 5, 6}}, {{'l', 'c', 1, 2, 3, 4, 5, 6}}};

void sendLogin(DiscardingClient& client, const MalKey& key) {
  MalFrame login;
  login.command = kServerCmmdLogin;
  login.payload.assign(key.bytes, key.bytes + kMalKeyLength);
  client.processMalMsgFromClient(login);
  MalFrame connect;
  connect.command = kServerCmmdConnectReq;
  connect.payload = {0x00, 0xC0};
  connect.payload.insert(connect.payload.end(), key.bytes, key.bytes + kMalKeyLength);
  client.processMalMsgFromClient(connect);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  useFuzzRoot("malserver_fuzz");  // saved files and prefs
  malServerSettings().uuid = "fuzz";
  eprintfDebugLevel = 2;  // quiet: the log would cost most of the time
  malServerSettings().keys = kKeys;
  malServerSettings().keysLoaded = true;
  driver = new CheckingDriver;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  malDeviceTable::shared().reset();
  MeterAdded(driver, true, nullptr);
  auto* client = new DiscardingClient;
  client->setPeerUser(static_cast<uint32_t>(geteuid()));  // the server's own user: may log in
  MalServerMsg::addClient(client);
  // The first byte picks how the client logs in, so that most inputs reach the logged-in paths.
  if (size > 0) {
    const MalKey keys[] = {kKeys.readWrite, kKeys.readOnly, kKeys.launch};
    if (data[0] % 4 < 3) sendLogin(*client, keys[data[0] % 4]);
    ++data;
    --size;
  }
  MalFrameReader reader(kMalServerMaxFrameLength);
  reader.feed(data, size);
  MalFrame frame;
  while (reader.next(frame) == MalFrameReader::Status::kFrame) client->processMalMsgFromClient(frame);
  client->clientConnected(kClientGone);
  MalServerMsg::removeClient(client);
  delete client;
  MeterAdded(driver, false, nullptr);
  malServerSettings().Flags = 0;
  malServerSettings().saveAfterRead = 0;
  return 0;
}
