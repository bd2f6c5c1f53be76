#pragma once
// The application's client of the device server. It follows one meter from attach to data,
// copies the meter's records into the private device data object, and turns the edits of the
// screens into changed records that the device server writes to the meter.
//
// Threads: the callbacks run on the meter link's network thread, the write operations on the
// main thread. Both take the device-data mutex for every access of the device data object and of
// the adapter's own state. Sends to the device server never happen under that mutex: they are
// deferred to the outermost unlock (DeviceDataMutex::defer), so a thread that waits for the
// socket never blocks the other one.
#include <cstdint>
#include <functional>
#include <string>

#include "DelayedCall.h"
#include "DeviceDataMutex.h"
#include "MALClient.h"
#include "stDeviceObject.h"

// Bits of the write operations' flag argument.
enum writeFlags_t : int {
  kWriteSend = 0x0,
  kWriteStageOnly = 0x1,  // copy into the client slot; a later sending write carries it
  kWriteForce = 0x2,      // reminders only: treat them as changed even when equal
};

// What the adapter tells the application's shell as it happens, so that a change of the meter's
// state that is over before the shell looks again (a short read) is not missed.
enum class MeterLinkEvent {
  ReadBegun,  // access to a meter was granted and its data are being read
  ReadEnded,  // the meter's data are in the private device data object, or its read failed
  Detached,   // the meter went
};

class OQMALClient : public MALClient {
 public:
  // Called on the network thread with the device-data mutex held, right after the private device
  // data show the change: it must only note the event and hand work to another thread.
  using LinkListener = std::function<void(MeterLinkEvent)>;

  OQMALClient(stDeviceObject* deviceObject, DeviceDataMutex& deviceMutex);
  ~OQMALClient() override;

  // ---- Callbacks of the meter link ----
  void MALCOnAttach(unsigned short clientRef, char* serialNo) override;
  void MALCOnConnect(unsigned short clientRef, int mode) override;
  void MALOnSyncComplete(unsigned short clientRef, int error) override;
  void MALOnDetach(unsigned short clientRef) override;
  void MALOnDataUpdate(unsigned short clientRef, unsigned short what) override;
  void MALPrivDataMsg(unsigned short clientRef, unsigned char* data, int length) override;
  void MALfirmwareUpdateProgress(unsigned short clientRef, int done, int value) override;
  void MALISOUpdateProgress(unsigned short clientRef, int done, int value) override;

  // ---- Reading ----
  void readMalToStDevice(unsigned short clientRef);
  void setDeviceObject(stDeviceObject* deviceObject);
  stDeviceObject* getDeviceObject();
  void refreshFromClient() {}

  // ---- Writing: 0 done or nothing to do, -6 pending / no meter / refused, -8 not supported,
  // -1 a reminder refers to text 0, other negatives from the meter link. A sending write that
  // is refused still finishes the operation (m_eFlag 8, its error slots -1). ----
  int writeTimeDate(int flags);
  int writeMeterSettings(int flags);
  int writeProfile(int flags);
  int writeReminders(int flags);
  int writeNotes(int flags);
  int writePersonalization(int flags);
  int writeWktrend(int flags);
  int writeInsDose(int flags);
  int writeLogbook(int flags);
  int writeFrststrt(int flags);
  int restoreMeter(int flags);
  // For a caller that gives up on a write after staging parts of it (one was refused): nothing
  // staged goes out with a later write, and the meter is read again. Not while a write runs.
  void dropStaged();

  // ---- Status and small operations ----
  int updateTimeDate();
  int updateFirmware(const void* image, size_t length);
  int getMeterType();
  bool isLegacy();
  int getLegacyMeterFamily();
  std::string getMalUUID() const { return serverUUID(); }
  int setAutoLaunch(bool flag);
  bool getAutoLaunch();
  void sendMeterStatusRsp(uint16_t answer);
  int findNewTagTable(int current);
  static void initReminder(MeterReminder& reminder);
  static void initTag(MeterTag& tag);

  // The meter's palette order and the application's are opposite; applying this twice restores
  // an image. `image` holds `size` bytes of a BMP file.
  static void reversePalette(uint8_t* image, size_t size);

  // For tests: the delay of the second-meter check and the steps of the detach wait.
  void setMultiMeterDelay(unsigned ms) { multiMeterDelayMs_ = ms; }
  void setDetachWaitStep(unsigned ms) { detachWaitStepMs_ = ms; }

  // The shell's listener of link events (none: nobody is told).
  void setLinkListener(LinkListener listener);

  // Adapter state, for the shell and for tests (each read under the device-data mutex).
  int connectionState();
  bool writePending();
  // Sending writes ended so far (done or failed), so that a save can tell its own end from a
  // read's: both finish with m_eFlag 8.
  unsigned writesFinished();
  bool readPending();
  unsigned short takenClientRef();

 private:
  using MutexGuard = std::lock_guard<DeviceDataMutex>;

  // The parts of a write operation.
  bool startRefused(const char* name);
  int beginWrite(const char* name, int flags);
  int sendWrite(int flags);
  int refuse(int flags, int result);
  int copyInSecond(uint32_t bits);
  int copyInTop(uint32_t bits);
  void finishWrite(int error);
  void finishRead(int error);
  void markFailedCommands();
  void requestRead(unsigned short clientRef);
  void readMeterAgain();
  void multiMeterCheck(unsigned short clientRef);
  // Tells the listener; the caller holds the mutex.
  void tell(MeterLinkEvent event);

  // Reading helpers.
  void fillFromTop();
  int copyReminders();
  int copyTags();
  void fillFromSecond();
  int copyEvents();
  int copyResults();
  void fillResult(int index, const MeterResult& result);
  void fillTagTables(unsigned short clientRef);
  int writeNotesTable(bool& changed);
  bool takeReminderTexts(const stDeviceObject& d);

  stDeviceObject* deviceObject_;
  DeviceDataMutex& mutex_;

  int32_t connectionState_ = 0;
  int32_t readPending_ = 0;
  int32_t writePending_ = 0;
  unsigned writesFinished_ = 0;
  uint16_t clientRef_ = kMalFreeServerRef;
  bool stagedFailure_ = false;  // a staged part of the coming write was refused
  LinkListener linkListener_;
  MeterTop baselineTop_{};
  MeterTop workingTop_{};
  MeterSecond baselineSecond_{};
  MeterSecond workingSecond_{};
  MeterReminder reminders_[kMeterMaxReminders]{};
  MeterTag tags_[kMeterMaxTags]{};
  MeterResult results_[kStandardResults]{};
  MeterEvent events_[kStandardEvents]{};

  unsigned multiMeterDelayMs_ = 10000;
  DelayedCall multiMeterChecks_;  // the waiting second-meter checks, which use this client
  unsigned detachWaitStepMs_ = 500;
};
