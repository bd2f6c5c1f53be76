// Server frames of any shape handed to a client with one announced meter: nothing may be read or
// written outside the frame or the slot's records, whatever the lengths and counts claim.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "MALClient.h"
#include "fileio.h"

namespace {

constexpr uint16_t kMeter = 0xC000;
const unsigned char kKey[kMalKeyLength] = {'f', 'u', 'z', 'z', 'k', 'e', 'y', '1'};

class FuzzClient : public MALClient {
 public:
  FuzzClient() : MALClient(kKey) {}
  ~FuzzClient() override { stopMAL(); }
  void MALCOnAttach(unsigned short clientRef, char* serialNo) override {
    if (serialNo != nullptr) sink_ += static_cast<uint8_t>(serialNo[0]);
    connectDevice(clientRef, kKey);  // makes the slot's records
  }
  void MALCOnConnect(unsigned short, int mode) override { sink_ += static_cast<uint8_t>(mode); }
  void MALOnSyncComplete(unsigned short clientRef, int) override { walk(clientRef); }
  void MALOnDetach(unsigned short) override {}
  void MALOnDataUpdate(unsigned short clientRef, unsigned short) override { walk(clientRef); }
  void MALPrivDataMsg(unsigned short, unsigned char* data, int length) override {
    for (int i = 0; i < length; ++i) sink_ += data[i];
  }

 private:
  // Reads every record the slot says it holds.
  void walk(unsigned short slot) {
    MeterTop top{};
    setMeterRecordHead(&top.head, kMeterTopRecord);
    copyOutMeterTop(slot, &top);
    MeterResult result{};
    setMeterRecordHead(&result.head, kMeterResultRecord);
    for (int rc = copyOutFirstResult(slot, &result); rc == 0; rc = copyOutNextResult(slot, &result)) {
      sink_ += result.kind;
    }
    MeterEvent event{};
    setMeterRecordHead(&event.head, kMeterEventRecord);
    for (int rc = copyOutFirstEvent(slot, &event); rc == 0; rc = copyOutNextEvent(slot, &event)) {
      sink_ += event.kind;
    }
    MeterTag tag{};
    setMeterRecordHead(&tag.head, kMeterTagRecord);
    for (int rc = copyOutFirstTag(slot, &tag); rc == 0; rc = copyOutNextTag(slot, &tag)) {
      sink_ += tag.changed;
    }
    MeterReminder reminder{};
    setMeterRecordHead(&reminder.head, kMeterReminderRecord);
    for (int rc = copyOutFirstReminder(slot, &reminder); rc == 0;
         rc = copyOutNextReminder(slot, &reminder)) {
      sink_ += reminder.changed;
    }
    isTagTableInList(slot, 1);
    MALClientDevice* device = getClientDevice(slot);
    if (device != nullptr) sink_ += device->WriteChangesPending();
  }
  uint8_t sink_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  eprintfDebugLevel = 2;  // the log would only slow the search down
  // One client for every input (its slot keeps its records between sessions, as after a
  // reconnect); each input starts a new session with one announced meter.
  static FuzzClient client;
  client.endSessionFromServer(false);
  MalFrame frame;
  frame.command = kClientCmmdMeterAttach;
  frame.payload = {static_cast<uint8_t>(kMeter & 0xFF), static_cast<uint8_t>(kMeter >> 8)};
  client.processMalMsgFromServer(frame);

  MalFrameReader reader(kMalClientMaxLength);
  reader.feed(data, size);
  while (reader.next(frame) == MalFrameReader::Status::kFrame) client.processMalMsgFromServer(frame);
  client.endSessionFromServer(true);
  return 0;
}
