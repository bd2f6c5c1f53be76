#pragma once
// Whether a user who connects may log in, as the user and group databases said lately: they are
// read once a second per user, not for every connection of a user who connects again and again,
// and a verdict older than that is asked again, so that a user added to the meters' group (or
// taken out of it) is judged anew within a second. Network thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

class MalLoginVerdicts {
 public:
  static constexpr int64_t kVerdictMs = 1000;
  // Users remembered at most; the memory is emptied when it is full.
  static constexpr size_t kMostVerdicts = 64;

  // `lookUp` reads the databases: whether `user` may log in now.
  explicit MalLoginVerdicts(std::function<bool(uint32_t user)> lookUp) : lookUp_(std::move(lookUp)) {}

  // The verdict on `user` at `nowMs` (a steady clock's milliseconds).
  bool mayLogIn(uint32_t user, int64_t nowMs);

 private:
  struct Verdict {
    bool mayLogIn;
    int64_t atMs;
  };
  std::function<bool(uint32_t)> lookUp_;
  std::map<uint32_t, Verdict> verdicts_;  // users looked up lately
};
