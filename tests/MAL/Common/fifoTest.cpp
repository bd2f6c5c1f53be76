// The receive ring of a serial-bridge port: order, wrap-around, a full ring, purge, and a
// reader on another thread.
#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

#include "fifo.h"

namespace {

// Gives each test a ring of 8 bytes, made in SetUp and released in TearDown, so the counts
// expected below can be worked out by hand.
class FifoTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fifo_Init(&fifo_, 8)); }
  void TearDown() override { fifo_Free(&fifo_); }
  int add(std::vector<uint8_t> bytes) { return fifo_Add(&fifo_, bytes.data(), static_cast<int>(bytes.size())); }
  std::vector<uint8_t> take(int count) {
    // The buffer starts as large as the request and is then cut to the count the ring returned, so
    // take(10) with one byte waiting compares equal to a one-byte vector.
    std::vector<uint8_t> out(static_cast<size_t>(count));
    out.resize(static_cast<size_t>(fifo_Retrieve(&fifo_, out.data(), count)));
    return out;
  }
  fifoTypeDef fifo_{};
};

TEST_F(FifoTest, BytesComeOutInTheOrderTheyWentIn) {
  EXPECT_EQ(add({1, 2, 3}), 3);
  EXPECT_EQ(add({4, 5}), 2);
  EXPECT_EQ(take(4), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(take(10), (std::vector<uint8_t>{5}));
  EXPECT_EQ(take(1), std::vector<uint8_t>{});
}

TEST_F(FifoTest, WrapsAroundTheEndOfItsStorage) {
  // 6 bytes in and 5 out leave 1, so the next 5 fit, and together they make the 6 that fifo_Length
  // reports.
  add({1, 2, 3, 4, 5, 6});
  take(5);
  EXPECT_EQ(add({7, 8, 9, 10, 11}), 5);  // tail wraps past the end
  EXPECT_EQ(fifo_Length(&fifo_), 6);
  EXPECT_EQ(take(6), (std::vector<uint8_t>{6, 7, 8, 9, 10, 11}));
}

TEST_F(FifoTest, AFullRingDropsWhatDoesNotFitAndKeepsWhatItHas) {
  EXPECT_EQ(add({1, 2, 3, 4, 5, 6}), 6);
  // 6 of the 8 places are taken, so 7 and 8 go in while 9 and 10 are dropped; the return value of
  // 2 is how the caller learns this.
  EXPECT_EQ(add({7, 8, 9, 10}), 2);
  EXPECT_EQ(add({11}), 0);
  EXPECT_EQ(take(8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(FifoTest, PurgeForgetsEverything) {
  add({1, 2, 3});
  fifo_Purge(&fifo_);
  EXPECT_EQ(fifo_Length(&fifo_), 0);
  add({9});
  EXPECT_EQ(take(8), std::vector<uint8_t>{9});
}

TEST(FifoFreed, AFreedRingStoresAndGivesNothing) {
  fifoTypeDef fifo{};
  ASSERT_TRUE(fifo_Init(&fifo, 4));
  fifo_Free(&fifo);
  uint8_t byte = 1;
  EXPECT_EQ(fifo_Add(&fifo, &byte, 1), 0);
  EXPECT_EQ(fifo_Retrieve(&fifo, &byte, 1), 0);
}

TEST(FifoThreads, AReaderOnAnotherThreadGetsEveryByteInOrder) {
  fifoTypeDef fifo{};
  ASSERT_TRUE(fifo_Init(&fifo, 64));
  constexpr int kTotal = 20000;
  // The reader thread alone touches this vector until join() returns, so it needs no lock.
  std::vector<uint8_t> got;
  std::thread reader([&]() {
    uint8_t buffer[16];
    while (static_cast<int>(got.size()) < kTotal) {
      int n = fifo_Retrieve(&fifo, buffer, sizeof(buffer));
      got.insert(got.end(), buffer, buffer + n);
      if (n == 0) std::this_thread::yield();
    }
  });
  for (int sent = 0; sent < kTotal;) {
    uint8_t byte = static_cast<uint8_t>(sent);
    if (fifo_Add(&fifo, &byte, 1) == 1) {
      ++sent;
    } else {
      std::this_thread::yield();
    }
  }
  reader.join();
  fifo_Free(&fifo);
  ASSERT_EQ(got.size(), static_cast<size_t>(kTotal));
  // Each byte is its index modulo 256 (index 256 is 0 again), so a byte lost or repeated on the
  // way shifts the rest and fails here.
  for (int i = 0; i < kTotal; ++i) ASSERT_EQ(got[static_cast<size_t>(i)], static_cast<uint8_t>(i)) << i;
}

}  // namespace
