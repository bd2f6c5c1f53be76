/*
 * Decides whether a user may log in, and turns a group number into a name. Both go through
 * groupEntry, whose result points into the caller's buffer, so the buffer must outlive the entry.
 */
#include "MalServerPeers.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {
// A group of many members needs a large buffer: it grows up to this.
constexpr size_t kFirstBuffer = 16384;
constexpr size_t kLargestBuffer = 16 * 1024 * 1024;

// The group's entry in `buffer`, or null.
group* groupEntry(int gid, group& entry, std::vector<char>& buffer) {
  group* found = nullptr;
  // Only ERANGE, a buffer too small, leads to another try: 16384 doubles up to 16777216, eleven
  // sizes in all.
  for (size_t size = kFirstBuffer; size <= kLargestBuffer; size *= 2) {
    buffer.resize(size);
    int error = getgrgid_r(static_cast<gid_t>(gid), &entry, buffer.data(), buffer.size(), &found);
    if (error != ERANGE) return error == 0 ? found : nullptr;
  }
  return nullptr;
}
}  // namespace

bool malUserMayLogIn(uint32_t uid, int meterGroup) {
  if (uid == 0 || uid == geteuid()) return true;
  if (meterGroup < 0) return false;
  std::vector<char> buffer(kFirstBuffer);
  passwd user{};
  passwd* foundUser = nullptr;
  if (getpwuid_r(uid, &user, buffer.data(), buffer.size(), &foundUser) != 0 || foundUser == nullptr) return false;
  // A group's member list usually omits those who have it as primary group, so that is compared
  // first.
  if (static_cast<int>(user.pw_gid) == meterGroup) return true;
  const std::string name = user.pw_name;
  std::vector<char> groupBuffer;
  group entry{};
  if (groupEntry(meterGroup, entry, groupBuffer) == nullptr) return false;
  // The list holds names, not numbers, and ends with a null pointer.
  for (char** member = entry.gr_mem; member != nullptr && *member != nullptr; ++member) {
    if (name == *member) return true;
  }
  return false;
}

std::string malGroupName(int gid) {
  if (gid < 0) return "none";
  std::vector<char> buffer;
  group entry{};
  if (groupEntry(gid, entry, buffer) != nullptr) return entry.gr_name;
  return "gid " + std::to_string(gid);
}
