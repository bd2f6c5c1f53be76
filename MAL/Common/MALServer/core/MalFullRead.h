#pragma once
// The answer to a full read, made in two steps so that the server's run loop does no more than
// copy: there the meter's records are copied back to back (the collection as it is at that
// moment, its MeterTop without change marks); where the answer goes out (the client's sending
// thread) they are spread into their frames in the same buffer, the completion is added, and
// the frames' log lines, one per frame as the frame builders write them, go to the log at once.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct MeterCollection;

// The frame builders' log lines (client index, command, [value,] payload length).
extern const char kSentU16Line[];
extern const char kSentU16LongLine[];
extern const char kSent2U16Line[];
extern const char kSent2U16LongLine[];

class MalFullRead {
 public:
  MalFullRead(int clientIndex, uint16_t serverRef) : clientIndex_(clientIndex), serverRef_(serverRef) {}

  // Copies the collection's records into `buffer` (emptied first), with room for the frames.
  void copyRecords(const MeterCollection* collection, std::vector<uint8_t>& buffer);
  // The bytes of the answer's frames.
  size_t frameBytes() const;
  // Turns the records copied into `bytes` into the answer's frames, and logs them.
  void makeFrames(std::vector<uint8_t>& bytes) const;

 private:
  struct Run {
    uint16_t type = 0;
    uint32_t count = 0;
  };
  void logFrames() const;

  int clientIndex_;
  uint16_t serverRef_;
  std::array<Run, 7> runs_{};  // MeterTop, MeterSecond, then the five arrays
  size_t runCount_ = 0;
};
