#include "malKeys.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "VantrelPath.h"
#include "fileio.h"
#include "malprefs.h"

namespace {
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 16 hex digits into 8 bytes; false for anything else.
bool parseKey(const std::string& value, MalKey& key) {
  if (value.size() != 2 * kMalKeyLength) return false;
  for (size_t i = 0; i < kMalKeyLength; ++i) {
    int high = hexValue(value[2 * i]);
    int low = hexValue(value[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    key.bytes[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return true;
}

struct NamedKey {
  const char* name;
  MalKey MalLoginKeys::*key;
};
constexpr NamedKey kNames[] = {{"readWriteKey", &MalLoginKeys::readWrite},
                               {"readOnlyKey", &MalLoginKeys::readOnly},
                               {"launchKey", &MalLoginKeys::launch}};

bool fail(std::string* reason, const std::string& why) {
  if (reason != nullptr) *reason = why;
  return false;
}

MalKeyFileStatus refuse(std::string* reason, const std::string& why, MalKeyFileStatus status) {
  fail(reason, why);
  return status;
}

std::string groupName(gid_t gid) {
  group entry {};
  group* found = nullptr;
  char names[4096];
  getgrgid_r(gid, &entry, names, sizeof names, &found);
  return found != nullptr ? found->gr_name : std::to_string(gid);
}

// The meters' group: the one the device server's prefs name, else (or when no such group is
// known) the key file's own, which the server gives the group of the meters' devices then.
gid_t metersGroup(gid_t fileGroup) {
  long size = 0;
  char* prefs = getMalPrefsFile("mal", &size);
  std::string name;
  const bool named = prefs != nullptr && getMalPrefsWord(prefs, size, "keyGroup", &name);
  MalFree(prefs);
  group entry {};
  group* found = nullptr;
  char names[4096];
  if (named) getgrnam_r(name.c_str(), &entry, names, sizeof names, &found);
  return found != nullptr ? found->gr_gid : fileGroup;
}

// Whether this process holds the group `gid` (a member who has not logged in again since she
// joined it does not).
bool inGroup(gid_t gid) {
  if (getegid() == gid) return true;
  std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
  const int count = getgroups(static_cast<int>(groups.size()), groups.data());
  groups.resize(static_cast<size_t>(std::max(count, 0)));
  return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// A key file this user may not open: denied when joining the meters' group lets her read it,
// else damaged to her (what an administrator left cannot be mended by joining a group).
MalKeyFileStatus denied(const struct stat& st, std::string why, std::string* reason, std::string* group) {
  const gid_t meters = metersGroup(st.st_gid);
  const std::string fileGroup = groupName(st.st_gid);
  if (st.st_uid == geteuid()) {
    why += " by its owner";
  } else if (st.st_gid == 0 || st.st_gid != meters) {
    why += ": its group " + fileGroup + " is not the meters' group " + groupName(meters);
  } else if (inGroup(st.st_gid)) {
    why += " though this user is in its group " + fileGroup;
  } else if ((st.st_mode & S_IRGRP) == 0) {
    why += ": its group " + fileGroup + " may not read it";
  } else {
    if (group != nullptr) *group = fileGroup;
    return refuse(reason, why + ": only members of the group " + fileGroup + " may use the meters",
                  MalKeyFileStatus::kDenied);
  }
  return refuse(reason, why, MalKeyFileStatus::kRefused);
}

// What stands at the key file's path when it cannot be opened: missing, denied to this user
// or damaged.
MalKeyFileStatus unopened(int error, std::string* reason, std::string* group) {
  struct stat st {};
  const bool there = lstat(malKeyFilePath().c_str(), &st) == 0;
  std::string why = std::string("cannot be read (") + strerror(error) + ")";
  if (!there && errno == ENOENT) return refuse(reason, why, MalKeyFileStatus::kMissing);
  if (error == ELOOP) return refuse(reason, "is a link", MalKeyFileStatus::kRefused);
  if (error != EACCES || !there || !S_ISREG(st.st_mode)) return refuse(reason, why, MalKeyFileStatus::kRefused);
  return denied(st, why, reason, group);
}

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Why what the key file's folder holds cannot be relied on: a user other than the device
// server's (the folder's owner, `server`) and root could have changed the folder, one above it
// (this user's own folders aside: she would only fool herself) or the port record in it. ""
// when no one could. A link that this comes through (the folder itself, or one on the way) goes
// to `link`.
std::string folderDistrust(std::optional<uint32_t>& server, std::string& link) {
  const std::string folder = folderOf(malKeyFilePath());
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) return {};  // then there is no key file either
  const std::string told = "is not trusted: its folder [" + folder + "] ";
  if (S_ISLNK(st.st_mode)) link = folder;
  if (!S_ISDIR(st.st_mode)) return told + (S_ISLNK(st.st_mode) ? "is a link" : "is not a folder");
  server = static_cast<uint32_t>(st.st_uid);
  const uid_t owner = st.st_uid;
  const vantrel::WayFault fault = vantrel::wayFault(folder, {owner, getuid()});
  std::string why = fault.why;
  link = fault.link;
  if (fault.othersOwn && owner != 0 && owner != getuid()) {
    // The folder is not the user's whose folders lead to it (installed: the device server's
    // state folder is above it): the folder is what is refused, unless something further on the
    // way is at fault whoever the device server is (a folder open to all where a link leads).
    const vantrel::WayFault past = vantrel::wayFault(folder, {owner, getuid(), fault.owner});
    struct stat above {};
    if (!past.why.empty()) {
      why = past.why;
      link = past.link;
    } else if (lstat(fault.entry.c_str(), &above) == 0) {
      why = "belongs to another user (" + vantrel::ownerAndMode(st) + ") than [" + fault.entry + "] on the way to it (" +
            vantrel::ownerAndMode(above) + ")";
    }
  }
  if (why.empty()) why = vantrel::changeableByOthers(st, {st.st_uid});
  if (!why.empty()) return told + why;
  const std::string record = malPrefsPath("mal");
  if (lstat(record.c_str(), &st) == 0) why = vantrel::changeableByOthers(st, {*server});
  return why.empty() ? why : "is not trusted: the port record [" + record + "] beside it " + why;
}

// Reads the whole key file, in the folder of the device server's user `server`: kRead with its
// text, else what stands there, with the reason.
MalKeyFileStatus readKeyFile(std::string& text, uint32_t server, std::string* reason, std::string* group) {
  int fd = open(malKeyFilePath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return unopened(errno, reason, group);
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  const std::string changeable = ok ? vantrel::changeableByOthers(st, {server}) : std::string();
  if (!ok || !S_ISREG(st.st_mode)) {
    ok = fail(reason, "is not a regular file");
  } else if (!changeable.empty()) {
    close(fd);
    return refuse(reason, "is not trusted: it " + changeable, MalKeyFileStatus::kUntrusted);
  } else if (static_cast<size_t>(st.st_size) > kMalKeyFileMaxBytes) {
    ok = fail(reason, "is longer than " + std::to_string(kMalKeyFileMaxBytes) + " bytes");
  } else {
    char buffer[kMalKeyFileMaxBytes + 1];
    ssize_t n = 0;
    do n = read(fd, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    if (n < 0) ok = fail(reason, "cannot be read");
    else if (static_cast<size_t>(n) > kMalKeyFileMaxBytes) ok = fail(reason, "is too long");
    else text.assign(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return ok ? MalKeyFileStatus::kRead : MalKeyFileStatus::kRefused;
}
}  // namespace

std::string malKeyFilePath() { return vantrel::rootPath("/Library/Preferences/com.merinth.mal.keys"); }

bool malParseLoginKeys(const std::string& text, MalLoginKeys& keys, std::string* reason) {
  MalLoginKeys parsed;
  bool seen[3] = {};
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string where = "line " + std::to_string(number);
    size_t blank = line.find(' ');
    std::string name = line.substr(0, blank);
    size_t index = 0;
    while (index < 3 && name != kNames[index].name) ++index;
    if (index == 3) return fail(reason, "is malformed: " + where + " holds no key name");
    if (seen[index]) return fail(reason, "is malformed: " + name + " is given twice");
    if (blank == std::string::npos || !parseKey(line.substr(blank + 1), parsed.*kNames[index].key)) {
      return fail(reason, "is malformed: " + name + " is not 16 hexadecimal digits");
    }
    seen[index] = true;
  }
  for (size_t i = 0; i < 3; ++i) {
    if (!seen[i]) return fail(reason, std::string("is malformed: ") + kNames[i].name + " is missing");
  }
  if (parsed.readWrite == parsed.readOnly || parsed.readWrite == parsed.launch || parsed.readOnly == parsed.launch) {
    return fail(reason, "is malformed: two keys are the same");
  }
  keys = parsed;
  return true;
}

std::string malLoginKeysText(const MalLoginKeys& keys) {
  std::string text;
  for (const NamedKey& named : kNames) {
    text += named.name;
    text += ' ';
    for (uint8_t byte : (keys.*named.key).bytes) {
      static const char kDigits[] = "0123456789abcdef";
      text += kDigits[byte >> 4];
      text += kDigits[byte & 0xF];
    }
    text += "\r\n";
  }
  return text;
}

std::string malRepairCommand(const std::string& link) {
  if (link.empty()) return kMalRepairCommand;
  std::string command = "sudo rm ";
  if (link.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-") == std::string::npos) {
    command += link;
  } else {
    // Single quotes for the shell, each quote in the name written as '\'' (appended one by one:
    // GCC 12's optimizer takes a one-character string assigned for an overlapping copy).
    command += '\'';
    for (char c : link) {
      if (c == '\'') command.append("'\\''");
      else command += c;
    }
    command += '\'';
  }
  return command + " && " + kMalRepairCommand;
}

std::optional<uint32_t> malKeyFolderOwner() {
  struct stat st {};
  if (lstat(folderOf(malKeyFilePath()).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return static_cast<uint32_t>(st.st_uid);
}

MalKeyFileStatus malReadLoginKeys(MalLoginKeys& keys, std::string* reason, std::string* group, std::string* link) {
  std::optional<uint32_t> server;
  std::string through;
  const std::string distrust = folderDistrust(server, through);
  if (link != nullptr) *link = distrust.empty() ? std::string() : through;
  if (!distrust.empty()) return refuse(reason, distrust, MalKeyFileStatus::kUntrusted);
  std::string text;
  const MalKeyFileStatus status = readKeyFile(text, server.value_or(0), reason, group);
  if (status != MalKeyFileStatus::kRead) return status;
  return malParseLoginKeys(text, keys, reason) ? MalKeyFileStatus::kRead : MalKeyFileStatus::kRefused;
}
