/*
 * Places paths under an optional root, makes and checks folders, and reads and writes whole files
 * with plain system calls. The root is read from the environment at each call and nothing is
 * cached. The atomic writer and the test for its leftovers share one suffix, so a change to its
 * form must suit both. The folder check relies on the folder maker for the parents, while the
 * file-name cleaner works on text alone.
 */
#include "VantrelPath.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace vantrel {

std::string rootPrefix() {
  const char* root = std::getenv("VANTREL_ROOT");
  if (root == nullptr) return {};
  // A root of "/" becomes "", and "/tmp/r/" becomes "/tmp/r", so that an appended "/x" does not
  // double the slash.
  std::string prefix(root);
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  return prefix;
}

std::string rootPath(std::string_view absolute) {
  std::string path = rootPrefix();
  if (!absolute.empty() && absolute.front() != '/') path += '/';
  path += absolute;
  return path;
}

bool makeFolders(const std::string& folder, unsigned mode) {
  if (folder.empty()) return false;
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 steps over a leading '/': "/a/b" gives "/a", then npos, which makes
    // substr return the whole path.
    pos = folder.find('/', pos + 1);
    partial = folder.substr(0, pos);
    if (partial.empty()) continue;
    // EEXIST also comes back for a plain file of that name; the stat after the loop tells the two
    // apart.
    if (mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static bool writeAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 counts as a failure, since retrying it could loop forever.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

namespace {
constexpr const char kTemporarySuffix[] = ".XXXXXX";
constexpr size_t kTemporarySuffixLength = sizeof kTemporarySuffix - 1;
}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view bytes, unsigned mode, int group) {
  std::string temp = path + kTemporarySuffix;
  // mkstemp replaces the X's inside `temp` itself, so the rename and unlink below use the real
  // name.
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  // mkstemp creates the file for its owner alone, so the group is set before the mode opens it to
  // others. The fsync comes before the rename so that the new name does not reach the disk ahead
  // of its contents.
  bool ok = writeAll(fd, bytes) && (group < 0 || fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(group)) == 0) &&
            fchmod(fd, mode) == 0 && fsync(fd) == 0;
  int savedErrno = errno;
  if (close(fd) != 0) ok = false;
  if (ok && rename(temp.c_str(), path.c_str()) == 0) return true;
  if (ok) savedErrno = errno;
  unlink(temp.c_str());
  // unlink may overwrite errno, and the caller needs the cause of the failure.
  errno = savedErrno;
  return false;
}

bool isAtomicWriteLeftover(std::string_view name, std::string* target) {
  // Judged by shape alone: "a.txt.Ab3dE9" has 12 characters, the '.' stands at 12 - 7 = 5, and the
  // target is "a.txt".
  if (name.size() <= kTemporarySuffixLength || name[name.size() - kTemporarySuffixLength] != '.') return false;
  for (char c : name.substr(name.size() - kTemporarySuffixLength + 1)) {
    bool random = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!random) return false;
  }
  if (target != nullptr) *target = std::string(name.substr(0, name.size() - kTemporarySuffixLength));
  return true;
}

bool trustedFolder(const std::string& path, bool keepPrivate, std::string* reason) {
  auto refuse = [reason](const char* why) {
    if (reason != nullptr) *reason = why;
    return false;
  };
  // A final '/' would make lstat follow a link.
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  size_t slash = folder.rfind('/');
  if (slash != std::string::npos && slash > 0) makeFolders(folder.substr(0, slash), 0755);
  // An existing folder passes on to the same checks as a new one.
  if (mkdir(folder.c_str(), keepPrivate ? 0700 : 0755) != 0 && errno != EEXIST) return refuse("cannot be made");
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) return refuse("cannot be read");
  if (S_ISLNK(st.st_mode)) return refuse("is a link");
  if (!S_ISDIR(st.st_mode)) return refuse("is not a folder");
  if (st.st_uid != geteuid() && st.st_uid != 0) return refuse("belongs to another user");
  if (keepPrivate && (st.st_mode & 077) != 0) {
    // Mode 0750 leaves 050 under the mask, so the folder is set to 0700; one owned by root is
    // refused when the process runs as another user.
    if (st.st_uid != geteuid() || chmod(folder.c_str(), 0700) != 0) return refuse("is open to others");
  }
  return true;
}

bool readSmallFile(const std::string& path, std::string& bytes, size_t maxBytes) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= maxBytes;
  bytes.clear();
  char chunk[65536];
  while (ok) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
    // Counted again while reading, because the file may grow after fstat. On false, `bytes` may
    // hold a part of it.
    if (bytes.size() > maxBytes) ok = false;
  }
  close(fd);
  return ok;
}

std::string sanitizeFileName(std::string_view name) {
  std::string safe;
  safe.reserve(name.size());
  bool afterLetter = false;
  // ICU indexes with int32_t, so a longer text is cut there.
  const int32_t length = static_cast<int32_t>(std::min<size_t>(name.size(), INT32_MAX));
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(name.data(), i, length, c);  // a malformed sequence gives c < 0
    bool keep;
    if (c >= 0 && c < 0x80) {
      keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
             c == '_' || c == '.';
      afterLetter = keep && ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    } else {
      // Letters and digits of any script stay, and the accents written after a letter.
      const int8_t type = c < 0 ? static_cast<int8_t>(U_UNASSIGNED) : u_charType(c);
      const bool mark = type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK;
      keep = c >= 0 && (u_isalpha(c) || type == U_DECIMAL_DIGIT_NUMBER || (mark && afterLetter));
      // A mark keeps the flag set, so several accents can follow one letter; after a digit or
      // blank a mark becomes '_'.
      afterLetter = keep && (u_isalpha(c) || mark);
    }
    if (keep) {
      safe.append(name.data() + start, static_cast<size_t>(i - start));
    } else {
      safe += '_';
    }
  }
  // ".." becomes "_.", while an empty name stays empty.
  if (!safe.empty() && safe.front() == '.') safe.front() = '_';
  return safe;
}

}  // namespace vantrel
