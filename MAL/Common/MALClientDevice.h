#pragma once
// One device slot of a MALClient: the meter (or loaded data file) the server announced under a
// serverRef, the records received for it and the state of its requests.
#include <cstdint>

#include "MALMeterData.h"

// serverRef of a slot that holds no meter.
constexpr uint16_t kMalFreeServerRef = 0x3000;

class MALClientDevice {
 public:
  MALClientDevice() = default;
  ~MALClientDevice();
  MALClientDevice(const MALClientDevice&) = delete;
  MALClientDevice& operator=(const MALClientDevice&) = delete;

  // The slot's records; standard capacities, made at the first connect, owned by the slot.
  MeterCollection* collection = nullptr;
  // Positions of the copy-out walks; the tag cursor also serves the tag copy-in walk.
  int32_t resultCursor = 0;
  int32_t eventCursor = 0;
  int32_t tagCursor = 0;
  int32_t reminderCursor = 0;
  // Mode of the last connect answer: 2 write, 1 read, negative refused.
  int connectMode = 0;
  // Per-meter auto-launch flag of the last connect answer (1 when the answer had none).
  int autoLaunch = 1;
  // A read of this slot completed; cleared on attach and before a refresh.
  bool syncDone = false;
  uint16_t serverRef = kMalFreeServerRef;

  // The write in flight: the record types it carried that have not been answered yet, and the
  // first failure among the answers so far. It completes once, when every type has answered.
  uint32_t writeTypes = 0;
  int writeResult = 0;
  uint32_t writeId = 0;  // tells one write from the next
  int64_t writeDeadlineMs = 0;

  bool isFree() const { return serverRef == kMalFreeServerRef; }
  bool writeOutstanding() const { return writeTypes != 0; }

  // True when the slot's records carry change marks still to be written.
  bool WriteChangesPending() const;
  // Clears the change marks of one record type (1 MeterTop, 2 MeterSecond, 5 tags, 6 reminders).
  void clearChangeMarks(uint16_t type);
  // Makes the standard collection if there is none; false when memory ran out.
  bool ensureCollection();
  void freeCollection();
};
