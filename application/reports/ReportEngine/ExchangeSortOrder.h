#pragma once
// The order in which the reports' exchange sort leaves a list of keys, computed in O(n log n).
//
// The exchange sort (for each i, for each k > i: exchange i and k when key[i] > key[k]) is not
// stable, and which of two records with the same minute comes first is part of the reports' look.
// Keys end up ascending; what matters is the order within each run of equal keys, and that order
// depends only on where the equal keys and the smaller keys lie:
//  - each pass moves the smallest remaining key to the front; along the way every key smaller than
//    all keys before it moves on to the place of the next such key;
//  - so for one key value v, walking the keys not above v in their first order, each key v is
//    added at the back of a queue and each smaller key moves the queue's front to its back; the
//    queue at the end is the order of the keys v after the sort.
// That queue is a circle with a pointer: adding at the back inserts just before the pointer, a
// move advances it. The insert positions are known one after another, so the final places follow
// from them in reverse with a counting tree.
#include <cstdint>
#include <span>
#include <vector>

namespace reportengine {

// `order[k]` = the index in `keys` of the key that the exchange sort leaves at position k.
std::vector<int> exchangeSortOrder(std::span<const int64_t> keys);

}  // namespace reportengine
