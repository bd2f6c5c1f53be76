#pragma once
// The meter set-up wizard's save: what the wizard collected in the UI copy (owner's name and
// patient ID, the meter clock, clock type and language) goes into the private copy with the
// first-start flag set in both, plus four default notes when the meter has none; then the write
// operations stage it and send it, after the device-data lock is released.
class stDeviceObject;

class WizardSave {
 public:
  static constexpr int kMeterLanguages = 9;  // meter language numbers 0-8

  // Stages and sends; `withClock` also stages the meter time and date (not from the name step).
  // Answers the first non-zero result of the write operations (0: the send was taken).
  static int saveToMeter(bool withClock);
  // A language outside 0-8 becomes the meter's first offered language (when that is one).
  static int correctedLanguage(const stDeviceObject& ui);
  static bool isMeterLanguage(int id) { return id >= 0 && id < kMeterLanguages; }
};
