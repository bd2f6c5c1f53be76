/*
 * Turns the programs' absolute paths into places below a root, and makes, checks, writes and reads
 * the files there. Roots are worked out from the environment at each call, with nothing cached.
 * Writes go through stageFile and a rename; reads go through one descriptor that is checked before
 * its bytes are taken. The ownership checks build on each other: trustedFolder asks
 * replaceableByOthers, which asks wayFault, which walks the path entry by entry with walkWay.
 * Failures come back as a reason text or through errno, so cleanup steps take care to keep the
 * first errno.
 */
#include "VantrelPath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace vantrel {

std::string rootPrefix() {
  const char* root = std::getenv("VANTREL_ROOT");
  if (root == nullptr) return {};
  // Every final slash goes, so "/x//" gives "/x" and "/" gives "".
  std::string prefix(root);
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  return prefix;
}

namespace {

constexpr std::string_view kPackageFolder = "vantrel-obrixa";
// The device server's own files; clients read its prefs (the port) and its key file there.
constexpr std::string_view kServerPaths[] = {"/Library/Preferences/com.merinth.mal.", "/Library/Logs/MRXMAL"};

std::string withoutFinalSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// An absolute folder named by the environment variable `name`, else "" (the XDG base directory
// rule: a relative value is ignored).
std::string absoluteFolderOf(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return withoutFinalSlash(value);
}

// HOME counts only when it is absolute; otherwise the password entry of the effective user is
// asked. The result is "" when neither names a folder.
std::string homeFolder() {
  std::string home = absoluteFolderOf("HOME");
  if (!home.empty()) return home;
  passwd entry {};
  passwd* found = nullptr;
  char text[4096];
  getpwuid_r(geteuid(), &entry, text, sizeof text, &found);
  // The entry's strings lie in `text`, so the folder is copied out before the buffer goes.
  return found != nullptr && found->pw_dir != nullptr ? withoutFinalSlash(found->pw_dir) : std::string();
}

// Puts exactly one slash in when `rest` brings none: "/a" with "b" and "/a" with "/b" both give
// "/a/b". An empty `rest` adds nothing.
std::string joined(std::string base, std::string_view rest) {
  if (!rest.empty() && rest.front() != '/') base += '/';
  base += rest;
  return base;
}

bool isBelow(std::string_view absolute, std::string_view folder) {
  // The slash test keeps "/tmpfile" from counting as below "/tmp". The index is in range, as an
  // equal text was accepted before it.
  return absolute == folder || (absolute.substr(0, folder.size()) == folder && absolute[folder.size()] == '/');
}

}  // namespace

std::string serverRoot() { return withoutFinalSlash(VANTREL_SERVER_ROOT); }

std::string userDataRoot() {
  std::string data = absoluteFolderOf("XDG_DATA_HOME");
  if (data.empty()) data = homeFolder() + "/.local/share";
  return joined(data, kPackageFolder);
}

std::string userRuntimeRoot() {
  std::string runtime = absoluteFolderOf("XDG_RUNTIME_DIR");
  if (!runtime.empty()) return joined(runtime, kPackageFolder);
  // The cache folder may hold other files of the package, so the work files get a folder "runtime"
  // of their own in it.
  std::string cache = absoluteFolderOf("XDG_CACHE_HOME");
  if (cache.empty()) cache = homeFolder() + "/.cache";
  return joined(joined(cache, kPackageFolder), "runtime");
}

// Programs lie in <prefix>/bin or <prefix>/sbin, the bundle in <prefix>/share, so the package
// may be installed under any prefix.
std::string installedBundlePath() {
  char program[4096];
  // readlink writes no ending zero, so the text is built from the returned length. On failure the
  // made-up name leads to the prefix "/usr".
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  std::string folder = length > 0 ? std::string(program, static_cast<size_t>(length)) : std::string("/usr/bin/x");
  // Two parts are cut off: "/opt/p/bin/tool" becomes "/opt/p/bin" here and the prefix "/opt/p"
  // below.
  folder.erase(folder.rfind('/'));
  const size_t slash = folder.rfind('/');
  const std::string prefix = slash == std::string::npos ? std::string() : folder.substr(0, slash);
  return prefix + "/share/vantrel-obrixa/Vantrel Obrixa.app";
}

std::string rootPath(std::string_view absolute) {
  // Being set is what counts, not the value: with "" or "/" the prefix is empty and `absolute`
  // comes back as it was.
  if (std::getenv("VANTREL_ROOT") != nullptr) return joined(rootPrefix(), absolute);
  // These are compared as beginnings of the text, not as whole folders, so whatever follows the
  // final dot of the first one matches too. They must be tried before the user's roots, which take
  // all the rest.
  for (std::string_view server : kServerPaths)
    if (absolute.substr(0, server.size()) == server) return joined(serverRoot(), absolute);
  if (isBelow(absolute, "/tmp")) return joined(userRuntimeRoot(), absolute);
  return joined(userDataRoot(), absolute);
}

bool makeFolders(const std::string& folder, unsigned mode) {
  if (folder.empty()) return false;
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 steps over a leading slash: "/a/b" makes "/a", then, when no slash is
    // left, the whole "/a/b".
    pos = folder.find('/', pos + 1);
    partial = folder.substr(0, pos);
    if (partial.empty()) continue;
    // An entry that exists is passed over even if it is a file; the next mkdir or the final stat
    // then finds that out.
    if (mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static bool writeAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    // A signal before any byte was written is no failure. A short write only moves `done` on, and
    // the loop sends the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

namespace {
constexpr const char kTemporarySuffix[] = ".XXXXXX";
constexpr size_t kTemporarySuffixLength = sizeof kTemporarySuffix - 1;
}  // namespace

std::string stageFile(const std::string& path, std::string_view bytes, unsigned mode, int group) {
  std::string temp = path + kTemporarySuffix;
  // mkstemp puts the random characters into `temp` itself and creates the file for its owner
  // alone, so nobody else can read it while it is being filled.
  int fd = mkstemp(temp.data());
  if (fd < 0) return "";
  // The group is set before the mode, so group permissions never apply to the old group, and a
  // change of owner cannot clear bits that fchmod has set. The fsync comes last, so that the data
  // is on the disk before a caller renames the file.
  bool ok = writeAll(fd, bytes) && (group < 0 || fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(group)) == 0) &&
            fchmod(fd, mode) == 0 && fsync(fd) == 0;
  // close and unlink may change errno, so the first failure's value is kept for the caller.
  int savedErrno = errno;
  // A late write error may show only at close, so it counts as a failure, unless an earlier one is
  // already held.
  if (close(fd) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (ok) return temp;
  unlink(temp.c_str());
  errno = savedErrno;
  return "";
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, unsigned mode, int group) {
  const std::string temp = stageFile(path, bytes, mode, group);
  if (temp.empty()) return false;
  // The temporary file lies beside `path`, so the rename stays within one file system and replaces
  // the old file in one step.
  if (rename(temp.c_str(), path.c_str()) == 0) return true;
  const int savedErrno = errno;
  unlink(temp.c_str());
  errno = savedErrno;
  return false;
}

bool isAtomicWriteLeftover(std::string_view name, std::string* target) {
  // A name of only the suffix is refused, as no target would be left. "prefs.a1B2c3" has its dot 7
  // from the end and gives "prefs". The shape of the name alone decides; no file is looked at.
  if (name.size() <= kTemporarySuffixLength || name[name.size() - kTemporarySuffixLength] != '.') return false;
  for (char c : name.substr(name.size() - kTemporarySuffixLength + 1)) {
    bool random = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!random) return false;
  }
  if (target != nullptr) *target = std::string(name.substr(0, name.size() - kTemporarySuffixLength));
  return true;
}

std::string userName(uint32_t uid) {
  std::vector<char> buffer(16384);
  passwd entry {};
  passwd* found = nullptr;
  // A failed lookup and an unknown user give the same answer, so the result is never empty for
  // want of an entry.
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) return found->pw_name;
  return "uid " + std::to_string(uid);
}

namespace {
// "0755": permission bits as chmod takes them.
std::string modeText(unsigned mode) {
  char text[8];
  // The mask drops the file type bits of st_mode: 0100644 is told as "0644".
  snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
}
}  // namespace

std::string ownerAndMode(const struct stat& entry) {
  const std::string name = userName(entry.st_uid);
  const std::string id = "uid " + std::to_string(entry.st_uid);
  // When userName found no name it returned the id text itself, which is then not told twice.
  return "owner " + (name == id ? id : name + " (" + id + ")") + ", mode " + modeText(entry.st_mode);
}

namespace {
bool ownedByOneOf(const struct stat& entry, std::initializer_list<uid_t> users) {
  // Root passes whatever `users` holds, since root can change any entry anyway.
  return entry.st_uid == 0 || std::find(users.begin(), users.end(), entry.st_uid) != users.end();
}
// A link's own mode means nothing: only its owner (and its folder's) can change it.
bool othersMayWrite(const struct stat& entry) {
  return !S_ISLNK(entry.st_mode) && (entry.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}
}  // namespace

std::string changeableByOthers(const struct stat& entry, std::initializer_list<uid_t> users) {
  if (!ownedByOneOf(entry, users)) return "belongs to another user (" + ownerAndMode(entry) + ")";
  if (othersMayWrite(entry)) return "may be written by others (" + ownerAndMode(entry) + ")";
  return {};
}

namespace {
// Why a user other than root and `users` could change the entry `path` (lstat's `st`) on a way:
// it is another user's, or a folder (not sticky) others may write to. In a sticky folder (such as
// /tmp) each user may remove or rename only the entries of her own.
std::string onTheWay(const std::string& path, const struct stat& st, std::initializer_list<uid_t> users) {
  // The sticky bit excuses only write permission, not ownership: /tmp of root with mode 1777
  // passes, the same folder owned by a stranger does not.
  const bool sticky = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
  if (ownedByOneOf(st, users) && (!othersMayWrite(st) || sticky)) return {};
  return "lies in [" + path + "], which " + changeableByOthers(st, users);
}

// Walks `way` as the system does, from the real folder `walked` (no link in it), and leaves
// `walked` at the real folder reached: why someone else could change an entry it passes (each
// folder, each link, and the folders of where a link leads), in `fault`; false when it found
// one. `via` is the link being followed ("" when none): an entry at fault reached through it is
// told with it.
bool walkWay(std::string_view way, std::string& walked, std::initializer_list<uid_t> users, int& links,
             const std::string& via, WayFault& fault) {
  // Fills `fault` and returns false, so that a caller can return its result directly. A null `st`
  // means the entry could not be read, and then no owner is blamed.
  auto found = [&](std::string why, const std::string& entry, const struct stat* st) {
    const bool isLink = st != nullptr && S_ISLNK(st->st_mode);
    if (isLink || !via.empty()) fault.link = via.empty() ? entry : via;
    if (!via.empty()) why += ", where the link [" + via + "] leads";
    fault.why = std::move(why);
    fault.entry = entry;
    fault.othersOwn = st != nullptr && !ownedByOneOf(*st, users);
    fault.owner = st != nullptr ? st->st_uid : 0;
    return false;
  };
  if (way.starts_with('/')) walked.assign(1, '/');  // not = "/", which GCC 12 at -O3 takes for an overlapping copy
  while (!way.empty()) {
    const size_t end = std::min(way.find('/'), way.size());
    const std::string name(way.substr(0, end));
    way.remove_prefix(std::min(end + 1, way.size()));
    if (name.empty() || name == ".") continue;
    // `walked` holds no links, so cutting its last part gives the real parent. If /a/l leads to
    // /b/c, then "/a/l/.." is /b, not /a. At "/" it stays there.
    if (name == "..") {
      const size_t up = walked.find_last_of('/');
      walked = up == 0 ? std::string("/") : walked.substr(0, up);
      continue;
    }
    const std::string next = (walked == "/" ? "" : walked) + "/" + name;
    struct stat st {};
    if (lstat(next.c_str(), &st) != 0) return found("lies in [" + next + "], which cannot be read", next, nullptr);
    // A link is checked here, before it is followed, since its owner could point it elsewhere.
    if (std::string why = onTheWay(next, st, users); !why.empty()) return found(why, next, &st);
    if (!S_ISLNK(st.st_mode)) {
      walked = next;
      continue;
    }
    std::vector<char> target(PATH_MAX);
    const ssize_t length = readlink(next.c_str(), target.data(), target.size());
    // A target that fills the buffer may have been cut short, so it is refused. `links` is shared
    // by all levels of the recursion, so a ring of links ends at the 41st.
    if (length <= 0 || static_cast<size_t>(length) >= target.size() || ++links > 40) {
      return found("lies in [" + next + "], which cannot be followed", next, &st);
    }
    const std::string_view leads(target.data(), static_cast<size_t>(length));
    // `walked` is still the folder holding the link, which is where a relative target starts; an
    // absolute one resets it to "/". The outermost link is handed down as `via`, as that is the
    // one the caller's path names.
    if (!walkWay(leads, walked, users, links, via.empty() ? next : via, fault)) return false;
  }
  return true;
}
}  // namespace

WayFault wayFault(const std::string& folder, std::initializer_list<uid_t> users) {
  WayFault fault;
  if (folder.find('/') == std::string::npos) return fault;
  std::string full = folder;
  if (!folder.starts_with('/')) {
    char* here = getcwd(nullptr, 0);
    if (here == nullptr) {
      fault.why = std::string("lies in a folder that cannot be read (") + std::strerror(errno) + ")";
      return fault;
    }
    full = std::string(here) + "/" + folder;
    free(here);
  }
  struct stat st {};
  if (lstat("/", &st) != 0) {
    fault.why = "lies in [/], which cannot be read";
    return fault;
  }
  // The walk checks only what lies below its starting point, so "/" is looked at here first.
  if (std::string why = onTheWay("/", st, users); !why.empty()) {
    fault = {why, "/", !ownedByOneOf(st, users), st.st_uid, {}};
    return fault;
  }
  std::string walked = "/";
  int links = 0;
  // The last part is cut off, as only the way to it is asked about: "/a/b/c" walks "/a/b". The
  // entry itself is for the caller to check.
  walkWay(std::string_view(full).substr(0, full.find_last_of('/')), walked, users, links, {}, fault);
  return fault;
}

std::string replaceableByOthers(const std::string& folder, std::initializer_list<uid_t> users, std::string* link) {
  WayFault fault = wayFault(folder, users);
  if (link != nullptr && !fault.link.empty()) *link = fault.link;
  return fault.why;
}

bool trustedFolder(const std::string& path, bool keepPrivate, std::string* reason, std::string* narrowing,
                   std::string* link) {
  auto refuse = [reason](const std::string& why) {
    if (reason != nullptr) *reason = why;
    return false;
  };
  // A final '/' would make lstat follow a link.
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  size_t slash = folder.rfind('/');
  // The result is not looked at: if a parent is missing, the mkdir below fails and tells it.
  if (slash != std::string::npos && slash > 0) makeFolders(folder.substr(0, slash), 0755);
  // EEXIST says only that something has this name; the lstat checks below find out what it is.
  if (mkdir(folder.c_str(), keepPrivate ? 0700 : 0755) != 0 && errno != EEXIST) return refuse("cannot be made");
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) return refuse("cannot be read");
  if (S_ISLNK(st.st_mode)) return refuse("is a link");
  if (!S_ISDIR(st.st_mode)) return refuse("is not a folder");
  if (st.st_uid != geteuid() && st.st_uid != 0) return refuse("belongs to another user (" + ownerAndMode(st) + ")");
  // The way is checked before the chmod below, which goes by name and so relies on nobody else
  // being able to swap the folder.
  const std::string above = replaceableByOthers(folder, {geteuid()}, link);
  if (!above.empty()) return refuse(above);
  // Nobody but its owner (and root) writes in the folder; a private one nobody else enters.
  const unsigned mode = st.st_mode & 07777;
  // Bits are only taken away, never added: 0777 becomes 0700 when private, else 0755, and 0770
  // becomes 0750 when not private.
  const unsigned narrowed = keepPrivate ? (mode & ~077u) : (mode & ~022u);
  if (mode == narrowed) return true;
  const std::string was = ownerAndMode(st);
  // Only a folder of this user's own is narrowed. One of root's that is too open is refused when
  // another user runs the process.
  if (st.st_uid != geteuid() || chmod(folder.c_str(), narrowed) != 0) {
    return refuse((keepPrivate ? "is open to others (" : "may be written by others (") + was + ")");
  }
  if (narrowing != nullptr) *narrowing = "was open to others (" + was + "): narrowed to " + modeText(narrowed);
  return true;
}

namespace {

// Opens `path` for reading without following a link or waiting for a writer; -1 with the reason.
int openForReading(const std::string& path, std::string* reason) {
  // O_NOFOLLOW covers the last part of the path only; links among the folders above are still
  // followed.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd >= 0 || reason == nullptr) return fd;
  if (errno == ELOOP) {
    *reason = "is a link";
  } else if (errno == ENOENT) {
    *reason = "does not exist";
  } else {
    *reason = std::string("cannot be opened (") + std::strerror(errno) + ")";
  }
  return -1;
}

bool readFile(const std::string& path, std::string& bytes, size_t maxBytes, bool usersOwn, std::string* reason) {
  bytes.clear();
  const int fd = openForReading(path, reason);
  if (fd < 0) return false;
  // Closes the descriptor and empties `bytes`, so a refused file never leaves half its content.
  // The reason text is built before the call, while errno still belongs to the failed step.
  auto refuse = [&](std::string why) {
    if (reason != nullptr) *reason = std::move(why);
    close(fd);
    bytes.clear();
    return false;
  };
  struct stat st {};
  // The open descriptor is asked, not the name, so the file checked is the one read even if the
  // name is given to another meanwhile.
  if (fstat(fd, &st) != 0) return refuse("cannot be read");
  if (!S_ISREG(st.st_mode)) return refuse("is not a regular file");
  if (usersOwn && st.st_uid != geteuid()) return refuse("belongs to another user");
  const std::string tooLarge = "is larger than " + std::to_string(maxBytes) + " bytes";
  // Refuses a large file before any of it is read; one of exactly `maxBytes` passes.
  if (static_cast<size_t>(st.st_size) > maxBytes) return refuse(tooLarge);
  char chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse(std::string("cannot be read (") + std::strerror(errno) + ")");
    if (n == 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
    // Checked again while reading, because a file may grow after the fstat or report a size
    // smaller than what it yields.
    if (bytes.size() > maxBytes) return refuse(tooLarge);
  }
  close(fd);
  return true;
}

}  // namespace

bool readSmallFile(const std::string& path, std::string& bytes, size_t maxBytes, std::string* reason) {
  return readFile(path, bytes, maxBytes, false, reason);
}

// The owner must be the effective user exactly: a file of root's is refused here too, unless root
// runs the process.
bool readOwnFile(const std::string& path, std::string& bytes, size_t maxBytes, std::string* reason) {
  return readFile(path, bytes, maxBytes, true, reason);
}

std::string sanitizeFileName(std::string_view name) {
  std::string safe;
  safe.reserve(name.size());
  bool afterLetter = false;
  // ICU's macros count in int32_t, so a longer text is taken only up to that limit.
  const int32_t length = static_cast<int32_t>(std::min<size_t>(name.size(), INT32_MAX));
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(name.data(), i, length, c);  // a malformed sequence gives c < 0
    bool keep;
    if (c >= 0 && c < 0x80) {
      keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
             c == '_' || c == '.';
      // OR with 0x20 folds 'A' to 'a', so one range test covers both cases. A digit or a blank
      // ends the run, and an accent right after it becomes '_'.
      afterLetter = keep && ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    } else {
      // Letters and digits of any script stay, and the accents written after a letter.
      const int8_t type = c < 0 ? static_cast<int8_t>(U_UNASSIGNED) : u_charType(c);
      const bool mark = type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK;
      // A kept mark leaves `afterLetter` true, so several accents on one letter all stay.
      keep = c >= 0 && (u_isalpha(c) || type == U_DECIMAL_DIGIT_NUMBER || (mark && afterLetter));
      afterLetter = keep && (u_isalpha(c) || mark);
    }
    if (keep) {
      safe.append(name.data() + start, static_cast<size_t>(i - start));
    } else {
      safe += '_';
    }
  }
  // With the slash already replaced, "../a" ends as "_._a": no hidden file and no way to the
  // parent folder. An empty name stays empty.
  if (!safe.empty() && safe.front() == '.') safe.front() = '_';
  return safe;
}

}  // namespace vantrel
