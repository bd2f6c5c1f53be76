#include "DescriptorRoom.h"

#include <unistd.h>

#include "ProcessStatus.h"

namespace vantrel_test {

namespace {
std::string limitText(rlim_t value) { return value == RLIM_INFINITY ? "unlimited" : std::to_string(value); }
}  // namespace

DescriptorRoom::DescriptorRoom(size_t count)
    : count_(count), open_(openDescriptors(getpid())), wanted_(count + open_ + kReserve) {
  getrlimit(RLIMIT_NOFILE, &limit_);
  if (enough()) return;
  // Only as far as wanted: an ordinary user may raise the soft limit up to the hard one.
  rlimit raised = limit_;
  raised.rlim_cur = limit_.rlim_max == RLIM_INFINITY || limit_.rlim_max >= wanted_ ? wanted_ : limit_.rlim_max;
  if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit_ = raised;
}

std::string DescriptorRoom::shortage() const {
  return "needs " + std::to_string(wanted_) + " open files (" + std::to_string(count_) + " for the test, " +
         std::to_string(open_) + " open already, " + std::to_string(kReserve) +
         " kept free); the soft limit is " + limitText(limit_.rlim_cur) + ", the hard limit " +
         limitText(limit_.rlim_max);
}

}  // namespace vantrel_test
