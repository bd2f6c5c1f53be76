#pragma once
// The frames of one answer of many frames (a full read: thousands of record frames and the
// completion), built into one buffer so that they reach the client's socket together, and
// their log lines, one per frame as the frame builders write them, written to the log at once.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The frame builders' log lines (client index, command, [value,] payload length).
extern const char kSentU16Line[];
extern const char kSentU16LongLine[];
extern const char kSent2U16Line[];
extern const char kSent2U16LongLine[];

class MalAnswerFrames {
 public:
  // The frames go into `buffer` (emptied first), which grows to `expectedBytes` at once.
  MalAnswerFrames(int clientIndex, std::vector<uint8_t> buffer, size_t expectedBytes);

  // As sendCmmdU16PayloadToClient and sendCmmd2U16PayloadToClient build and log them.
  void addU16(uint16_t command, uint16_t serverRef, const void* payload, size_t length);
  void add2U16(uint16_t command, uint16_t serverRef, uint16_t value, const void* payload, size_t length);

  // Writes the log lines and hands over the frames.
  std::vector<uint8_t> finish();

 private:
  // Appends the line of a frame; lines of record frames repeat by record type, so the last
  // one is kept and copied while its command and length stay.
  void logU16(uint16_t command, size_t length);

  const int clientIndex_;
  std::vector<uint8_t> frames_;
  std::string& log_;  // the building thread's own, kept from one answer to the next
  std::string lastLine_;
  uint16_t lastCommand_ = 0;
  size_t lastLength_ = SIZE_MAX;
};
