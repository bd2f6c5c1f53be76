#pragma once
// The device server's core running inside the test process on a thread of its own, with
// scripted meter drivers, so tests can attach meters, finish reads and writes and watch what
// each client gets.
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "MALMeterData.h"
#include "MALServerMain.h"
#include "MalFixtures.h"
#include "MalRunLoop.h"
#include "MalServerDriver.h"
#include "linuxMalNetwork.h"

namespace vantrel_test {

class InProcessServer {
 public:
  explicit InProcessServer(int sendTimeoutMs = 5000);
  ~InProcessServer();
  int port() const { return port_; }
  // Runs `work` on the server's loop and waits for it.
  void run(const std::function<void()>& work);
  // Looks at `done` on the server's loop until it holds; false when it did not within timeoutMs.
  // What a client sent is handled whenever the loop gets to it: wait for its effect, never a fixed time.
  bool runUntil(const std::function<bool()>& done, int timeoutMs = 30000);

 private:
  std::thread thread_;
  MalRunLoop* loop_ = nullptr;
  int port_ = -1;
};

// A meter driver whose reads and writes end when the test says so.
class TestDriver : public MalServerDriver {
 public:
  explicit TestDriver(const std::string& serial);
  explicit TestDriver(const CollectionSpec& shape);
  ~TestDriver() override;

  uint32_t driverId() const override { return id_; }
  void setServerRef(uint16_t serverRef) override { serverRef_ = serverRef; }
  int GetMeterType() override { return kMeterTypeDosalto; }
  MeterCollection* getMeterData() override { return data_; }
  bool ReadAllMeterData(MalDriverCompletion done, void* context) override;
  bool WriteMeterRecords(MeterDataRecord* records, int count, MalDriverCompletion done,
                         void* context) override;
  int sendPrivDataToMeter(MalClientId client, uint16_t subCode, const uint8_t* data,
                          uint16_t length) override;
  int startFirmwareUpdate(MalClientId client, const uint8_t* image, int length) override;
  void newLaunchClient() override;

  // Ends the read or write in progress (on the server loop).
  void completeRead(bool ok);
  void completeWrite(bool ok);

  uint16_t serverRef() const { return serverRef_; }
  MeterCollection* data() { return data_; }

  // What the server asked of the driver.
  int reads = 0;
  int writes = 0;
  std::vector<uint16_t> writtenTypes;
  int privData = 0;
  std::vector<uint8_t> lastPrivData;
  int updates = 0;
  std::vector<uint8_t> lastImage;
  MalClientId lastClient = kMalNoClient;  // who asked last (private data or an update)
  // How the driver answers.
  bool acceptWrites = true;
  int updateResult = 0;
  std::string launchPath;

 private:
  static uint32_t lastId_;
  uint32_t id_;
  uint16_t serverRef_ = 0;
  MeterCollection* data_;
  MalDriverCompletion readDone_ = nullptr;
  void* readContext_ = nullptr;
  MalDriverCompletion writeDone_ = nullptr;
  void* writeContext_ = nullptr;
};

}  // namespace vantrel_test
