// The log's budget of bytes a second: a burst goes through at once, then the budget fills at its
// rate and never beyond the burst; what does not fit is counted until it is taken for a report. A
// short line costs as much as the least a line costs.
#include <gtest/gtest.h>

#include "LogRate.h"

namespace {

TEST(LogRateTest, ABurstGoesThroughThenTheBudgetFillsAtItsRateAndWhatIsHeldIsCounted) {
  LogRate rate;
  rate.set(1000, 4000, 0);
  EXPECT_TRUE(rate.take(4000, 40, 0)) << "the budget starts full";
  EXPECT_FALSE(rate.take(1, 1, 0));
  EXPECT_TRUE(rate.holding());
  EXPECT_EQ(rate.holdingSinceMs(), 0);
  EXPECT_FALSE(rate.take(600, 3, 499)) << "half a second brings 499 bytes";
  EXPECT_TRUE(rate.take(500, 5, 500));
  // A long pause fills it up to the burst, no further.
  EXPECT_FALSE(rate.take(4001, 1, 60000));
  EXPECT_TRUE(rate.take(4000, 1, 60000));
  const LogRate::Held held = rate.takeHeld();
  EXPECT_EQ(held.lines, 1u + 3u + 1u);
  EXPECT_EQ(held.bytes, 1u + 600u + 4001u);
  EXPECT_FALSE(rate.holding()) << "taken for its report";
  EXPECT_FALSE(rate.take(200, 1, 60100)) << "a tenth of a second brings 100 bytes";
  EXPECT_EQ(rate.holdingSinceMs(), 60100) << "a new period of holding";
}

TEST(LogRateTest, ShortLinesCostTheLeastALineCosts) {
  LogRate rate;
  const size_t least = LogRate::kLeastLineBytes;
  rate.set(100 * least, 100 * least, 0);
  EXPECT_TRUE(rate.take(100, 100, 0)) << "a hundred one-byte lines spend the whole budget";
  EXPECT_FALSE(rate.take(1, 1, 0));
  // A hundredth of a second brings the cost of one line.
  EXPECT_TRUE(rate.take(1, 1, 10));
  EXPECT_FALSE(rate.take(1, 1, 10));
  // A long line costs its bytes.
  EXPECT_FALSE(rate.take(3 * least, 1, 20));
  EXPECT_TRUE(rate.take(2 * least, 1, 30));
}

TEST(LogRateTest, WithoutABudgetEverythingGoesThrough) {
  LogRate rate;
  for (int k = 0; k < 1000; ++k) EXPECT_TRUE(rate.take(1 << 20, 1, 0));
  EXPECT_FALSE(rate.holding());
}

}  // namespace
