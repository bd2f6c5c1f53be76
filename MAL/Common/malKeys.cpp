#include "malKeys.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "VantrelPath.h"
#include "fileio.h"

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

// What stands at the key file's path when it cannot be opened: missing, denied to this user
// (saying which group may read it) or damaged.
MalKeyFileStatus unopened(int error, std::string* reason) {
  struct stat st {};
  const bool there = lstat(malKeyFilePath().c_str(), &st) == 0;
  std::string why = std::string("cannot be read (") + strerror(error) + ")";
  if (!there && errno == ENOENT) return refuse(reason, why, MalKeyFileStatus::kMissing);
  if (error == ELOOP) return refuse(reason, "is a link", MalKeyFileStatus::kRefused);
  if (error != EACCES) return refuse(reason, why, MalKeyFileStatus::kRefused);
  // Who may use the meters is who may read this file: say which group that is.
  group entry {};
  group* owners = nullptr;
  char names[4096];
  if (there) getgrgid_r(st.st_gid, &entry, names, sizeof names, &owners);
  if (owners != nullptr) why += std::string(": only members of the group ") + owners->gr_name + " may use the meters";
  return refuse(reason, why, MalKeyFileStatus::kDenied);
}

// Reads the whole key file: kRead with its text, else what stands there, with the reason.
MalKeyFileStatus readKeyFile(std::string& text, std::string* reason) {
  int fd = open(malKeyFilePath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return unopened(errno, reason);
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  if (!ok || !S_ISREG(st.st_mode)) {
    ok = fail(reason, "is not a regular file");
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

std::optional<uint32_t> malKeyFileOwner() {
  struct stat st {};
  if (lstat(malKeyFilePath().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<uint32_t>(st.st_uid);
}

MalKeyFileStatus malReadLoginKeys(MalLoginKeys& keys, std::string* reason) {
  std::string text;
  const MalKeyFileStatus status = readKeyFile(text, reason);
  if (status != MalKeyFileStatus::kRead) return status;
  return malParseLoginKeys(text, keys, reason) ? MalKeyFileStatus::kRead : MalKeyFileStatus::kRefused;
}
