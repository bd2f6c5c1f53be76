#pragma once
// What a save to the meter asks of the meter link while it waits: where the adapter's count of
// ended writes stood before the editor's write, whether that write has ended since, whether the
// meter is still connected, and whether a command failed. Every read happens under the
// device-data lock; only awaitMeterRecords waits.
class MeterWriteLink {
 public:
  struct Progress {
    bool ended = false;       // the save's write has ended (done or failed)
    bool connected = false;   // a meter is connected
    bool failedSlot = false;  // a command of the save failed (-1 in an error slot)
  };
  virtual ~MeterWriteLink() = default;
  // Called just before the editor's write operations.
  virtual void markStart() = 0;
  virtual Progress progress() = 0;
  // Sets the 128 error slots back to 0, so that the next write starts clean.
  virtual void clearErrorSlots() = 0;
  // The editor's write was not taken: whatever it staged before the refusal is dropped, so that
  // no later save carries it to the meter.
  virtual void dropStaged() {}
  // After a failed save: returns once the meter link holds the meter's records again (it reads
  // them after a failure), the kit's loop running meanwhile, or after `timeoutMs`.
  virtual void awaitMeterRecords(int timeoutMs) { (void)timeoutMs; }
};
