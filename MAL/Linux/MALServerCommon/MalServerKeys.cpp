/*
 * Supplies the three login keys, from the key file when it can be read and otherwise freshly
 * drawn. A file that is there but unusable is moved away first, then new keys are written under a
 * group that may read them. The caller gets new keys only after the file holding them is written,
 * so clients can read the same ones.
 */
#include "MalServerKeys.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <glob.h>
#include <grp.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "DamagedFile.h"
#include "VantrelPath.h"
#include "fileio.h"

namespace {
// One draw is cut into three equal parts, one per key. The keys must differ pairwise, so a draw
// with two equal ones is thrown away whole, up to eight times; a failed or short read ends it at
// once.
bool randomKeys(MalLoginKeys& keys) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    uint8_t bytes[3 * kMalKeyLength];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return false;
    memcpy(keys.readWrite.bytes, bytes, kMalKeyLength);
    memcpy(keys.readOnly.bytes, bytes + kMalKeyLength, kMalKeyLength);
    memcpy(keys.launch.bytes, bytes + 2 * kMalKeyLength, kMalKeyLength);
    if (!(keys.readWrite == keys.readOnly) && !(keys.readWrite == keys.launch) && !(keys.readOnly == keys.launch)) {
      return true;
    }
  }
  return false;
}

int groupNamed(const std::string& name) {
  std::vector<char> buffer(16384);
  struct group entry {};
  struct group* found = nullptr;
  // An unknown name is no error to getgrnam_r: it returns 0 and leaves `found` null, so both are
  // checked.
  if (getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return -1;
  return static_cast<int>(found->gr_gid);
}

// A key file that cannot be used is kept beside itself (a link as the link), so that new keys
// take its place; false when it cannot be moved.
bool setKeyFileAside(const std::string& path, const std::string& reason) {
  const std::string kept = DamagedFile::setAside(path);
  if (kept.empty()) {
    eprintf(1, "Key file [%s] refused: it %s and cannot be set aside (%s); no client can log in\n", path.c_str(),
            reason.c_str(), strerror(errno));
    return false;
  }
  eprintf(1, "Key file [%s] %s: it is kept as [%s] and new keys are made\n", path.c_str(), reason.c_str(), kept.c_str());
  return true;
}

int groupOf(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 ? static_cast<int>(st.st_gid) : -1;
}
}  // namespace

int malDefaultKeyGroup() {
  const char* socketBus = getenv("VANTREL_USB_BUS");
  if (socketBus != nullptr && *socketBus != '\0') {
    // A path that cannot be examined gives -1 and the search goes on to the device nodes.
    int group = groupOf(socketBus);
    if (group >= 0) return group;
  }
  glob_t nodes {};
  int group = -1;
  // glob sorts by name, not number: with hidraw2 and hidraw10 present, hidraw10 comes first.
  if (glob("/dev/hidraw*", 0, nullptr, &nodes) == 0 && nodes.gl_pathc > 0) group = groupOf(nodes.gl_pathv[0]);
  globfree(&nodes);
  return group >= 0 ? group : static_cast<int>(getegid());
}

int malKeyFileGroup() {
  struct stat st {};
  // lstat does not follow a link, so a link in the key file's place gives -1, not its target's
  // group.
  if (lstat(malKeyFilePath().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int>(st.st_gid);
}

bool malServerLoginKeys(MalLoginKeys& keys, const std::string& groupName, bool* refused) {
  std::string path = malKeyFilePath();
  std::string reason;
  switch (malReadLoginKeys(keys, &reason)) {
    case MalKeyFileStatus::kRead: return true;
    case MalKeyFileStatus::kDenied:
    case MalKeyFileStatus::kRefused:
    case MalKeyFileStatus::kUntrusted:
      if (!setKeyFileAside(path, reason)) {
        if (refused != nullptr) *refused = true;
        return false;
      }
      break;
    case MalKeyFileStatus::kMissing: break;
  }
  int group = groupName.empty() ? malDefaultKeyGroup() : groupNamed(groupName);
  // The default group ends at the server's own, so it is a configured name not found that leads
  // here.
  if (group < 0) {
    eprintf(1, "Key file group [%s] unknown; the key file gets the server's own group\n", groupName.c_str());
    group = static_cast<int>(getegid());
  }
  MalLoginKeys made;
  if (!randomKeys(made)) {
    eprintf(1, "Key file [%s] not made: no random bytes\n", path.c_str());
    return false;
  }
  std::string text = malLoginKeysText(made);
  bool written = vantrel::writeFileAtomically(path, text, 0640, group);
  // EPERM is what a server gets that may not give files to that group. Only this failure is
  // retried, without a group; the mode stays 0640, so other users still cannot read the keys.
  if (!written && errno == EPERM) {
    eprintf(1, "Key file [%s]: the group %d cannot be given, the server's own is kept\n", path.c_str(), group);
    written = vantrel::writeFileAtomically(path, text, 0640);
  }
  if (!written) {
    eprintf(1, "Key file [%s] not made (errno %d); no client can log in\n", path.c_str(), errno);
    return false;
  }
  eprintf(1, "Key file [%s] made with new keys\n", path.c_str());
  keys = made;
  return true;
}
