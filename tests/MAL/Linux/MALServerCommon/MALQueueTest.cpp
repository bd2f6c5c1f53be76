// The receive queue: reads never span two deliveries and free each one when it is used up.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "MALQueue.h"

namespace {

// Drives the receive queue through its plain functions, with a fresh queue for each test that is
// torn down afterwards. Entries are filled with counting bytes, so the first and last byte of a
// read show which part of which entry it came from, and the queue's own fields are checked along
// the way.
class MALQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(0, initQueue(&queue_)); }
  void TearDown() override { termQueue(&queue_); }
  void add(uint16_t id, std::vector<uint8_t> bytes) {
    ASSERT_EQ(0, addToQueue(&queue_, 0x20, id, bytes.data(), static_cast<uint32_t>(bytes.size())));
  }
  // Values wrap after 255; counting(10, 200) gives 200 to 209.
  static std::vector<uint8_t> counting(int n, int from = 0) {
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    std::iota(bytes.begin(), bytes.end(), static_cast<uint8_t>(from));
    return bytes;
  }
  LnkQueue queue_;
};

TEST_F(MALQueueTest, ReadsTakeFromTheOldestEntryOnly) {
  add(1, counting(134));
  add(2, counting(10, 200));
  EXPECT_EQ(144u, queue_.byteCount);
  struct Step {
    uint32_t length;
    int got;
    uint8_t first;
    uint16_t id;
    uint32_t left;
  };
  // The second read asks for 100 bytes but gets the 84 left of entry 1, although entry 2 is
  // waiting: 144 - 50 - 84 leaves 10.
  for (Step step : {Step{50, 50, 0, 1, 94}, Step{100, 84, 50, 1, 10}, Step{4, 4, 200, 2, 6}, Step{64, 6, 204, 2, 0}}) {
    std::vector<uint8_t> buffer(step.length, 0xEE);
    uint16_t code = 0, id = 0;
    ASSERT_EQ(step.got, removeFromQueue(&queue_, &code, &id, buffer.data(), step.length));
    EXPECT_EQ(step.first, buffer[0]);
    EXPECT_EQ(static_cast<uint8_t>(step.first + step.got - 1), buffer[static_cast<size_t>(step.got - 1)]);
    EXPECT_EQ(0x20, code);
    EXPECT_EQ(step.id, id);
    EXPECT_EQ(step.left, queue_.byteCount);
  }
  EXPECT_EQ(nullptr, queue_.head);
  EXPECT_EQ(nullptr, queue_.tail);
}

TEST_F(MALQueueTest, EmptyQueueReturnsNothingAndLeavesTheOutputsAlone) {
  uint16_t code = 7, id = 9;
  uint8_t buffer[4] = {1, 2, 3, 4};
  // The zero return is the only sign of an empty queue, so callers must check it before using the
  // outputs.
  EXPECT_EQ(0, removeFromQueue(&queue_, &code, &id, buffer, sizeof(buffer)));
  EXPECT_EQ(7, code);
  EXPECT_EQ(9, id);
  EXPECT_EQ(1, buffer[0]);
}

TEST_F(MALQueueTest, ClearDropsEveryEntryAndTheQueueStaysUsable) {
  add(1, counting(3));
  add(1, counting(3));
  clearQueue(&queue_);
  EXPECT_EQ(0u, queue_.byteCount);
  uint8_t buffer[8];
  // Code and id may be null when the caller does not want them.
  EXPECT_EQ(0, removeFromQueue(&queue_, nullptr, nullptr, buffer, sizeof(buffer)));
  add(3, counting(2));
  EXPECT_EQ(2, removeFromQueue(&queue_, nullptr, nullptr, buffer, sizeof(buffer)));
}

}  // namespace
