#pragma once
// Sends the meter image of a verified firmware package to the meter and follows the update to
// its end (the shell's firmware update start, its progress window's poll and its completion).
//
// checkForFirmwareUpdate() takes the image only from the private work folder
// ("SoftwareUpdate/UpdatePack/*.bin"), and only when its SHA-1 still equals the one recorded
// when the package was verified ("Back up/installDone.clf"). It stores the request in the
// private device data under the device-data lock and sends the image after releasing it. A
// 1-second poll on the main loop then reports the progress; the update is complete when the meter
// link says it is done or has reached 100 % (the marker "Update.clf" then becomes
// "UpdateComplete.clf", so the next connection shows the meter-updated screen), and it has failed
// when the meter link says so (the marker is removed) or the meter went away first.
//
// The screens drive the progress window from the status callback: kProgressHeaderText while
// running, kCompleteHeaderText once complete (then close it after a few seconds), and the
// alert kFailedAlert (button 1202) on NoImage or Failed. Main thread only.
#include <functional>
#include <string>

#include "MalRunLoop.h"

class GlobalVariableClass;

class MeterFirmwareUpdate {
 public:
  enum class Start {
    NothingPending,  // no "Update.clf": the update folders were cleared
    NoImage,         // no image, or not the verified one: "Update.clf" removed; alert 1552
    NoMeterLink,     // no meter connected, or the meter link did not take the image; alert 1552
    Started,         // the image went to the meter link; the poll runs
  };
  struct Status {
    enum State { Running, Complete, Failed, MeterGone } state = Running;
    int percent = 0;  // 0-100
  };

  static constexpr int kFailedAlert = 1552;
  static constexpr int kAlertButton = 1202;
  static constexpr int kProgressHeaderText = 1548;
  static constexpr int kCompleteHeaderText = 1549;
  static constexpr uint32_t kPollMs = 1000;

  MeterFirmwareUpdate();
  explicit MeterFirmwareUpdate(GlobalVariableClass& state);
  // Stops the poll; no callback runs afterwards.
  ~MeterFirmwareUpdate();
  MeterFirmwareUpdate(const MeterFirmwareUpdate&) = delete;
  MeterFirmwareUpdate& operator=(const MeterFirmwareUpdate&) = delete;

  // Starts the update of the connected meter from the unpacked package. `onStatus` runs on the
  // main loop at every poll until the update ends (Complete, Failed or MeterGone, given once).
  Start checkForFirmwareUpdate(std::function<void(const Status&)> onStatus);
  // One poll (the timer calls it every second).
  void killWindow();
  bool running() const { return timer_ != 0; }

 private:
  void stopPoll();
  void report(const Status& status);

  GlobalVariableClass& state_;
  std::function<void(const Status&)> onStatus_;
  MalRunLoop::TimerId timer_ = 0;
};
