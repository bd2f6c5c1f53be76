#pragma once
// Storage of vectors kept per thread for the next vectors of the same kind. The large tables of a
// report are made again for every report, and fresh memory for them is slow to touch (each new
// page faults in); a vector that grows takes the smallest spare that fits and leaves its old
// storage as a spare.
#include <cstddef>
#include <utility>
#include <vector>

namespace reportengine {

template <typename T>
class SpareStorage {
 public:
  // Makes `v` able to hold `size` elements without moving again, keeping what it holds. It grows
  // by at least doubling.
  static void grow(std::vector<T>& v, size_t size) {
    if (size <= v.capacity()) {
      return;
    }
    std::vector<T> storage = take(std::max(size, 2 * v.capacity()));
    storage.insert(storage.end(), v.begin(), v.end());
    std::swap(v, storage);
    keep(std::move(storage));
  }

  // Keeps the storage of `v` (emptied) for later vectors, when it is worth keeping.
  static void keep(std::vector<T>&& v) {
    if (v.capacity() < kSmallest || v.capacity() > kLargest) {
      return;
    }
    std::vector<std::vector<T>>* spares = pool();
    if (spares == nullptr || spares->size() >= kKept) {
      return;
    }
    v.clear();
    spares->push_back(std::move(v));
  }

 private:
  // A few tables' worth, none larger than several years of logbook days.
  static constexpr size_t kKept = 6;
  static constexpr size_t kSmallest = 1024;
  static constexpr size_t kLargest = 1024 * 1024;

  static std::vector<T> take(size_t capacity) {
    std::vector<std::vector<T>>* spares = pool();
    std::vector<T> taken;
    if (spares != nullptr) {
      auto best = spares->end();
      for (auto it = spares->begin(); it != spares->end(); ++it) {
        if (it->capacity() >= capacity && (best == spares->end() || it->capacity() < best->capacity())) {
          best = it;
        }
      }
      if (best != spares->end()) {
        taken = std::move(*best);
        spares->erase(best);
      }
    }
    taken.reserve(capacity);
    return taken;
  }

  // This thread's spares; null once the thread's own storage has ended (vectors that outlive it).
  static std::vector<std::vector<T>>* pool() {
    struct Spares {
      std::vector<std::vector<T>> kept;
      ~Spares() { ended = true; }
    };
    if (ended) {
      return nullptr;
    }
    static thread_local Spares spares;
    return &spares.kept;
  }
  static inline thread_local bool ended = false;
};

}  // namespace reportengine
