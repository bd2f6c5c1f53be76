#pragma once
// The transport of the meters that speak through 64-byte USB HID reports. Calls that arrive on
// other threads than the one that started the transport (the main run loop) are carried out on
// that loop, so that the device slots, credits and held reports are touched by one thread only.
#include <memory>
#include <thread>

#include "DeviceUpdate.h"
#include "MALTransportManager.h"

class MalRunLoop;

class MALTransSerialHid : public MALTransportManager {
 public:
  MALTransSerialHid();
  ~MALTransSerialHid() override;

  void start(const matchTable* table) override;
  void stop() override;
  void setCallbacks(MALTransportCallback callback) override;
  int write(uint32_t deviceId, const uint8_t* bytes, int length) override;
  int writeMsg(uint32_t deviceId, int code, const uint8_t* bytes, int length) override;
  int read(uint32_t deviceId, uint8_t* buffer, int length) override;
  int readMsg(uint32_t deviceId, int* code, uint8_t* buffer, int* length) override;
  int getDriverVersion(char* buffer, int length) override;
  int startFirmwareUpdate(uint32_t deviceId, const uint8_t* image, int length) override;
  int startIsoUpdate(uint32_t deviceId, const uint8_t* image, int length) override;

  // A reply of the update protocol for the running update.
  void updateEvent(uint32_t deviceId, int kind, int code, uint32_t status);
  // Raises an event to the callback; -1 when there is no callback.
  int notify(uint32_t deviceId, eventCode code, uint32_t p1, uint32_t p2);
  // Tells the running update of an event of one of this transport's devices.
  void deviceEvent(uint32_t deviceId, eventCode code);

  // The engine that firmware and image updates are made by (none: updates are refused).
  static void setUpdateFactory(DeviceUpdateFactory factory);
  DeviceUpdate* runningUpdate() const { return update_.get(); }

 private:
  int startUpdate(uint32_t deviceId, const uint8_t* image, int length, bool iso);
  int writeOnLoop(uint32_t deviceId, const uint8_t* bytes, int length);
  bool onLoopThread() const;
  // Runs `work` on the transport's loop and waits for its result (-1 when the loop does not
  // answer in time).
  int onLoop(std::function<int()> work);

  MALTransportCallback callback_;
  std::unique_ptr<DeviceUpdate> update_;
  MalRunLoop* loop_ = nullptr;
  std::thread::id loopThread_;
};
