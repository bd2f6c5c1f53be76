#pragma once
// Puts a meter driver of the driver framework in front of the device server: the server talks to
// every meter through MalServerDriver, and this object turns those calls into the driver's own
// (and the driver's completions back into the server's). One adapter per attached meter; it lives
// from the driver's attach to its detach.
#include <cstdint>

#include "MALMeterDriver.h"
#include "MalServerDriver.h"

class MeterDriverServerAdapter : public MalServerDriver {
 public:
  explicit MeterDriverServerAdapter(MeterDriver* driver) : driver_(driver) {}

  // Tells the server of an attached (true) or detached meter. The adapter of a meter is made on
  // its attach and deleted on its detach.
  static void attachCallback(MeterDriver* driver, bool attached, const char* launchPath);
  static MeterDriverServerAdapter* find(const MeterDriver* driver);

  uint32_t driverId() const override { return driver_->meterID; }
  void setServerRef(uint16_t serverRef) override { driver_->serverRef = serverRef; }
  int GetMeterType() override { return driver_->GetMeterType(); }
  MeterCollection* getMeterData() override { return driver_->meterData; }
  bool ReadAllMeterData(MalDriverCompletion done, void* context) override;
  bool WriteMeterRecords(MeterDataRecord* records, int count, MalDriverCompletion done, void* context) override;
  bool getAutoLaunch() override { return driver_->getAutoLaunch(); }
  int sendPrivDataToMeter(uint16_t clientIndex, uint16_t subCode, const uint8_t* data, uint16_t length) override;
  int startFirmwareUpdate(int clientIndex, const uint8_t* image, int length) override;
  int startIsoUpdate(int clientIndex, const uint8_t* image, int length) override;
  void newLaunchClient() override { driver_->newLaunchClient(); }

 private:
  MeterDriver* driver_;
};
