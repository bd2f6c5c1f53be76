#include "ExchangeSortOrder.h"

#include <algorithm>
#include <numeric>

namespace reportengine {
namespace {

// A Fenwick tree of counts over positions 0..n-1.
class PositionCounts {
 public:
  // All counts 0, or all 1 when `filled`.
  void reset(int n, bool filled) {
    tree_.assign(static_cast<size_t>(n) + 1, 0);
    if (filled) {
      for (int i = 1; i <= n; ++i) {
        tree_[static_cast<size_t>(i)] = i & -i;
      }
    }
  }
  void add(int position, int delta) {
    for (size_t i = static_cast<size_t>(position) + 1; i < tree_.size(); i += i & (~i + 1)) {
      tree_[i] += delta;
    }
  }
  // Sum of the counts of positions [0, end).
  int sumBefore(int end) const {
    int sum = 0;
    for (size_t i = static_cast<size_t>(end); i > 0; i -= i & (~i + 1)) {
      sum += tree_[i];
    }
    return sum;
  }
  // Sum of the counts of the positions strictly between `after` and `before`.
  int sumBetween(int after, int before) const { return sumBefore(before) - sumBefore(after + 1); }
  // The position of the (rank + 1)-th count of 1 (counts are 0 or 1), which is then set to 0.
  int take(int rank) {
    size_t position = 0;
    size_t step = 1;
    while (step * 2 < tree_.size()) {
      step *= 2;
    }
    for (; step > 0; step /= 2) {
      if (position + step < tree_.size() && tree_[position + step] <= rank) {
        position += step;
        rank -= tree_[position];
      }
    }
    add(static_cast<int>(position), -1);
    return static_cast<int>(position);
  }

 private:
  std::vector<int> tree_;
};

// Appends to `order` the keys of one run of equal keys, at ascending `positions`, in the order the
// exchange sort leaves them. `smaller` counts the positions of the keys smaller than theirs.
void appendRun(std::span<const int> positions, const PositionCounts& smaller, int n, PositionCounts& slots,
               std::vector<int>& insertAt, std::vector<int>& circle, std::vector<int>& order) {
  const int count = static_cast<int>(positions.size());
  insertAt.assign(positions.size(), 0);
  int pointer = 0;
  for (int t = 1; t <= count; ++t) {
    const int end = t < count ? positions[static_cast<size_t>(t)] : n;
    const int moves = smaller.sumBetween(positions[static_cast<size_t>(t) - 1], end);
    pointer = (pointer + moves) % t;
    if (t < count) {
      insertAt[static_cast<size_t>(t)] = pointer++;
    }
  }
  // The last key inserted keeps its insert position; each earlier one takes the free place of its
  // rank among those the later ones left.
  slots.reset(count, true);
  circle.assign(positions.size(), 0);
  for (int t = count - 1; t >= 0; --t) {
    circle[static_cast<size_t>(slots.take(insertAt[static_cast<size_t>(t)]))] = positions[static_cast<size_t>(t)];
  }
  order.insert(order.end(), circle.begin() + pointer, circle.end());
  order.insert(order.end(), circle.begin(), circle.begin() + pointer);
}

}  // namespace

std::vector<int> exchangeSortOrder(std::span<const int64_t> keys) {
  const int n = static_cast<int>(keys.size());
  std::vector<int> byKey(keys.size());
  std::iota(byKey.begin(), byKey.end(), 0);
  std::sort(byKey.begin(), byKey.end(), [keys](int a, int b) {
    return keys[static_cast<size_t>(a)] != keys[static_cast<size_t>(b)]
               ? keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)]
               : a < b;
  });

  std::vector<int> order;
  order.reserve(keys.size());
  PositionCounts smaller, slots;
  smaller.reset(n, false);
  std::vector<int> insertAt, circle;
  for (size_t first = 0; first < byKey.size();) {
    size_t last = first + 1;
    while (last < byKey.size() && keys[static_cast<size_t>(byKey[last])] == keys[static_cast<size_t>(byKey[first])]) {
      ++last;
    }
    const std::span<const int> run(byKey.data() + first, last - first);
    if (run.size() == 1) {
      order.push_back(run[0]);
    } else {
      appendRun(run, smaller, n, slots, insertAt, circle, order);
    }
    for (const int position : run) {
      smaller.add(position, 1);
    }
    first = last;
  }
  return order;
}

}  // namespace reportengine
