#pragma once
// Puts the meter drivers of the driver framework (MeterDriver) into the device table: one link
// per attached driver speaks MalServerDriver for it. A family driver gets
// malServerAttachCallback() as its attach callback; everything else follows from there.
#include "MALMeterDriver.h"
#include "MalServerDriver.h"

class MeterDriverServerLink : public MalServerDriver {
 public:
  explicit MeterDriverServerLink(MeterDriver* driver) : driver_(driver) {}

  uint32_t driverId() const override { return driver_->meterID; }
  void setServerRef(uint16_t serverRef) override { driver_->serverRef = serverRef; }
  int GetMeterType() override { return driver_->GetMeterType(); }
  MeterCollection* getMeterData() override { return driver_->meterData; }
  bool ReadAllMeterData(MalDriverCompletion done, void* context) override;
  bool WriteMeterRecords(MeterDataRecord* records, int count, MalDriverCompletion done,
                         void* context) override;
  bool getAutoLaunch() override { return driver_->getAutoLaunch(); }
  int sendPrivDataToMeter(MalClientId client, uint16_t subCode, const uint8_t* data,
                          uint16_t length) override;
  int startFirmwareUpdate(MalClientId client, const uint8_t* image, int length) override;
  int startIsoUpdate(MalClientId client, const uint8_t* image, int length) override;
  void newLaunchClient() override { driver_->newLaunchClient(); }

  MeterDriver* driver() const { return driver_; }

  // The attach and detach entry of a MeterDriver (on the server's run loop).
  static void attached(MeterDriver* driver, bool added, const char* launchPath);
  // The link of a driver that is in the device table, or null.
  static MeterDriverServerLink* find(const MeterDriver* driver);

 private:
  MeterDriver* driver_;
};

// The callback to hand to every family driver's constructor.
MeterAttachCallback malServerAttachCallback();
