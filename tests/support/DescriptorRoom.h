#pragma once
// Room in this process for a test that opens many descriptors at once (a crowd of clients, a range
// of held ports). A login gives 1,024 open files; the soft limit is raised toward the hard one, as
// devhubd raises its own, far enough for what the test asks beside what is open now and a reserve.
// The reserve is for what opens meanwhile: the test's helpers reading a log or starting a program,
// and the sanitizers, which make a pipe to check a pointer and report a sound one as broken when
// they cannot. Where the hard limit is too low, the test skips:
//   const DescriptorRoom room(kCrowd);
//   if (!room.enough()) GTEST_SKIP() << room.shortage();
#include <cstddef>
#include <string>
#include <sys/resource.h>

namespace vantrel_test {

class DescriptorRoom {
 public:
  // Descriptors kept free beyond those a test asks for.
  static constexpr size_t kReserve = 64;

  explicit DescriptorRoom(size_t count);

  bool enough() const { return limit_.rlim_cur == RLIM_INFINITY || limit_.rlim_cur >= wanted_; }
  // Why there is not enough room: what is wanted and the soft and hard limits.
  std::string shortage() const;

 private:
  size_t count_;
  size_t open_;
  size_t wanted_;
  rlimit limit_{};
};

}  // namespace vantrel_test
