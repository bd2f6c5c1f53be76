// The fast ordering gives exactly the order of the plain exchange sort it replaces, equal keys
// included, on keys with many ties and on the shapes a meter's store takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "ExchangeSortOrder.h"

namespace {

// The reference: for each i, for each k > i, exchange i and k when key[i] > key[k].
std::vector<int> exchangeSortReference(std::vector<int64_t> keys) {
  std::vector<int> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  for (size_t i = 0; i + 1 < keys.size(); ++i) {
    for (size_t k = i + 1; k < keys.size(); ++k) {
      if (keys[i] > keys[k]) {
        std::swap(keys[i], keys[k]);
        std::swap(order[i], order[k]);
      }
    }
  }
  return order;
}

void expectSameOrder(const std::vector<int64_t>& keys, const char* what) {
  const std::vector<int> fast = reportengine::exchangeSortOrder(keys);
  const std::vector<int> reference = exchangeSortReference(keys);
  ASSERT_EQ(fast, reference) << what << ", " << keys.size() << " keys";
}

TEST(ExchangeSortOrderTest, RandomKeysWithManyTies) {
  std::mt19937 random(20241215);
  for (int trial = 0; trial < 3000; ++trial) {
    const int n = std::uniform_int_distribution<int>(0, trial < 2500 ? 40 : 400)(random);
    const int distinct = std::uniform_int_distribution<int>(1, trial % 3 == 0 ? 3 : 12)(random);
    std::vector<int64_t> keys(static_cast<size_t>(n));
    for (int64_t& key : keys) {
      key = std::uniform_int_distribution<int>(0, distinct - 1)(random) * 1440;
    }
    expectSameOrder(keys, "random");
  }
}

TEST(ExchangeSortOrderTest, ShapesOfAStore) {
  const std::vector<std::vector<int64_t>> cases = {
      {},
      {7},
      {5, 5, 5, 5, 5},
      {1, 2, 3, 4, 5},
      {5, 4, 3, 2, 1},
      {3, 3, 1, 3, 1, 3, 2, 3},
      {0, 0, 0, 9, 9, 9, 4, 4, 9, 0},
  };
  for (const auto& keys : cases) {
    expectSameOrder(keys, "shape");
  }
  // Empty slots first, then records oldest first with runs of equal minutes, some out of order
  // (clock changes) and negative ids from odd dates.
  std::mt19937 random(7);
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<int64_t> keys(1014, 0);
    const int records = std::uniform_int_distribution<int>(0, 1014)(random);
    int64_t minute = 12'000'000;
    for (int k = 1014 - records; k < 1014; ++k) {
      minute += std::uniform_int_distribution<int>(0, 3)(random) == 0 ? 0 : 30;
      const bool odd = std::uniform_int_distribution<int>(0, 40)(random) == 0;
      keys[static_cast<size_t>(k)] =
          odd ? minute - std::uniform_int_distribution<int>(-20000000, 6000)(random) : minute;
    }
    expectSameOrder(keys, "store");
  }
}

}  // namespace
