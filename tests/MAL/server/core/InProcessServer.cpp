/*
 * Runs the device server's loop on its own thread and gives the test thread a way in: work is
 * posted to the loop and the caller waits until it has run, so server and driver state is touched
 * on one thread and needs no locks. The scripted driver takes part in the same way: the server
 * starts a read or write, the driver keeps the callback, and the test later fires it from the
 * loop.
 */
#include "InProcessServer.h"

#include <cstring>

#include "Eventually.h"
#include "MalFixtures.h"

namespace vantrel_test {

InProcessServer::InProcessServer(int sendTimeoutMs) {
  // Lives on this stack and is captured by reference, so the wait at the end must stay: it also
  // makes loop_ and port_ valid on return.
  std::promise<void> ready;
  malSendTimeoutMs = sendTimeoutMs;
  thread_ = std::thread([this, &ready] {
    loop_ = &MalRunLoop::current();
    MalServerResetForTest();
    malSetServerLoop(loop_);
    malServerSettings().uuid = "in-process-test";
    malServerSettings().keys = testLoginKeys();
    malServerSettings().keysLoaded = true;
    port_ = linuxMalNetwork::shared().startServerNetwork(0);
    ready.set_value();
    loop_->run();
    linuxMalNetwork::shared().stopServerNetwork();
    MalServerResetForTest();
    malSetServerLoop(nullptr);
  });
  ready.get_future().wait();
}

InProcessServer::~InProcessServer() {
  loop_->stop();
  thread_.join();
  malSendTimeoutMs = 5000;
}

// Calling this from the loop's own thread would wait for ever, since the posted work could not
// start.
void InProcessServer::run(const std::function<void()>& work) {
  std::promise<void> done;
  loop_->post([&] {
    work();
    done.set_value();
  });
  done.get_future().wait();
}

bool InProcessServer::runUntil(const std::function<bool()>& done, int timeoutMs) {
  return eventually([&] {
    bool holds = false;
    run([&] { holds = done(); });
    return holds;
  }, timeoutMs);
}

uint32_t TestDriver::lastId_ = 0;

TestDriver::TestDriver(const std::string& serial) : TestDriver([&serial] {
  CollectionSpec shape;
  shape.serial = serial;
  return shape;
}()) {}

TestDriver::TestDriver(const CollectionSpec& shape) : id_(++lastId_), data_(makeCollection(shape)) {}

TestDriver::~TestDriver() { freeMeterCollection(data_); }

bool TestDriver::ReadAllMeterData(MalDriverCompletion done, void* context) {
  if (readDone_ != nullptr) return false;
  ++reads;
  readDone_ = done;
  readContext_ = context;
  return true;
}

bool TestDriver::WriteMeterRecords(MeterDataRecord* records, int count, MalDriverCompletion done,
                                   void* context) {
  // Counted before the refusal, so a refused write still shows in `writes`.
  ++writes;
  if (!acceptWrites || writeDone_ != nullptr) return false;
  const uint8_t* at = reinterpret_cast<const uint8_t*>(records);
  writtenTypes.clear();
  for (int i = 0; i < count; ++i) {
    // Records lie back to back and may be unaligned, hence the copied head; its size leads to the
    // next record.
    MeterDataRecord head;
    memcpy(&head, at, sizeof head);
    writtenTypes.push_back(head.type);
    at += head.size;
  }
  writeDone_ = done;
  writeContext_ = context;
  return true;
}

int TestDriver::sendPrivDataToMeter(MalClientId client, uint16_t, const uint8_t* data, uint16_t length) {
  ++privData;
  lastClient = client;
  lastPrivData.assign(data, data + length);
  return 0;
}

int TestDriver::startFirmwareUpdate(MalClientId client, const uint8_t* image, int length) {
  ++updates;
  lastClient = client;
  lastImage.assign(image, image + length);
  return updateResult;
}

void TestDriver::newLaunchClient() {
  if (!launchPath.empty()) launchApp(serverRef_, launchPath.c_str());
}

void TestDriver::completeRead(bool ok) {
  // Cleared before the call, so the callback can start another read.
  MalDriverCompletion done = readDone_;
  readDone_ = nullptr;
  if (done != nullptr) done(this, readContext_, ok);
}

void TestDriver::completeWrite(bool ok) {
  MalDriverCompletion done = writeDone_;
  writeDone_ = nullptr;
  if (done != nullptr) done(this, writeContext_, ok);
}

}  // namespace vantrel_test
