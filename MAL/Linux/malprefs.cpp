/*
 * Finds, reads, writes and searches the prefs files. Every file access starts from malPrefsPath,
 * whose empty result ends the call. getMalPrefsFile hands the caller a buffer and its size, and
 * the lookups work on that pair without touching the disk. findMalPrefsValue does the line search;
 * getMalPrefsText trims its result, and the word and number readers build on that.
 * getMalPrefsLaunchPathname scans for itself because its key need not start a line.
 */
#include "malprefs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/stat.h>

#include <glib.h>

#include "DamagedFile.h"
#include "VantrelPath.h"
#include "fileio.h"

namespace {

constexpr const char* kPrefsPrefix = "/Library/Preferences/com.merinth.mal.";

// NUL counts as a line end, so the NUL that may close a file never becomes part of the last value.
bool isLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }

bool isKeyCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A failure to create the file (as opposed to one while writing it).
bool isOpenError(int error) {
  // These codes make saveMalPrefsFile answer -2; any other, such as ENOSPC on a full disk, gives
  // -1.
  return error == EACCES || error == EPERM || error == ENOENT || error == ENOTDIR ||
         error == EROFS || error == EISDIR || error == ELOOP || error == ENAMETOOLONG;
}

// Text as the prefs are written: UTF-8, with at most one NUL, at the end.
bool isPrefsText(std::string_view bytes) {
  // g_utf8_validate with a length rejects a NUL among the bytes, so the one allowed comes off
  // first: "a 1\0" passes, "a\0b\0" fails.
  if (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  return g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
}

DamagedFile::Kind prefsKind(const char* name, bool own) {
  return {std::string("MAL prefs file [") + name + "]", "", kMaxMalPrefsFileSize, false, own};
}

}  // namespace

void reportDamagedMalPrefs(const char* name, const std::string& reason, bool own) {
  const std::string path = malPrefsPath(name);
  if (!path.empty()) DamagedFile::report(path, reason, prefsKind(name, own));
}

std::string malPrefsPath(const char* name) {
  if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr) return {};
  return vantrel::rootPath(kPrefsPrefix) + name;
}

char* getMalPrefsFile(const char* name, long* size, bool own) {
  // Set before the first return, so that each failing exit leaves -1; the real size is stored only
  // once the buffer is filled.
  if (size != nullptr) *size = -1;
  std::string path = malPrefsPath(name);
  if (path.empty()) return nullptr;
  eprintf(0, "reading [%s] as MAL prefs file\n", path.c_str());
  // Must follow the path check: prefsKind appends `name` to a string, which a null name would
  // break.
  const DamagedFile::Kind kind = prefsKind(name, own);
  std::string bytes;
  if (!DamagedFile::read(path, bytes, kind)) {
    eprintf(0, "Unable to open [%s]\n", path.c_str());
    return nullptr;
  }
  if (!isPrefsText(bytes)) {
    DamagedFile::report(path, "holds no text", kind);
    return nullptr;
  }
  long length = static_cast<long>(bytes.size());
  auto* buffer = static_cast<char*>(MalAlloc(length + 1));  // zeroed: the extra NUL is there
  if (buffer == nullptr) {
    eprintf(1, "malloc(%ld) failed\n", length + 1);
    return nullptr;
  }
  std::memcpy(buffer, bytes.data(), bytes.size());
  if (size != nullptr) *size = length;
  return buffer;
}

bool malPrefsFileExists(const char* name) {
  std::string path = malPrefsPath(name);
  struct stat st {};
  // lstat looks at a link itself, so a dangling link counts. A failure other than ENOENT, such as
  // EACCES on the folder, also counts as there.
  return !path.empty() && (lstat(path.c_str(), &st) == 0 || errno != ENOENT);
}

int saveMalPrefsFile(const char* name, const void* data, long length) {
  std::string path = malPrefsPath(name);
  // Null data with length 0 is accepted and writes an empty file. A negative length must stop
  // here, since the cast to size_t below would make it huge.
  if (path.empty() || length < 0 || (data == nullptr && length > 0)) return -3;
  eprintf(0, "writing [%s] as MAL prefs file\n", path.c_str());
  vantrel::makeFolders(path.substr(0, path.rfind('/')), 0755);
  std::string_view bytes(static_cast<const char*>(data), static_cast<size_t>(length));
  if (vantrel::writeFileAtomically(path, bytes, 0644)) return 0;
  // Kept at once, because the logging below may change errno.
  int error = errno;
  if (isOpenError(error)) {
    eprintf(1, "Unable to open [%s] (errno %d)\n", path.c_str(), error);
    return -2;
  }
  eprintf(1, "write len error\n");
  return -1;
}

const char* findMalPrefsValue(const char* prefs, long size, const char* key, size_t* length) {
  if (prefs == nullptr || size <= 0 || key == nullptr || key[0] == '\0') return nullptr;
  std::string_view text(prefs, static_cast<size_t>(size));
  std::string_view wanted(key);
  for (size_t pos = 0; pos < text.size();) {
    // With "tcpPort" (7 characters) at least 8 bytes must be left, so reading text[pos + 7] stays
    // inside the buffer.
    bool fits = text.size() - pos > wanted.size();  // room for the separator too
    if (fits && text.compare(pos, wanted.size(), wanted) == 0) {
      char separator = text[pos + wanted.size()];
      if (!isKeyCharacter(separator) && !isLineEnd(separator)) {
        // In "tcpPort 5327\r\n" the separator is at 7, start is 8 and end stops at 12, giving
        // length 4. A bare "tcpPort\r\n" never gets here and counts as absent, while "tcpPort
        // \r\n" is found with length 0.
        size_t start = pos + wanted.size() + 1;
        size_t end = start;
        while (end < text.size() && !isLineEnd(text[end])) ++end;
        if (length != nullptr) *length = end - start;
        return prefs + start;
      }
    }
    // On to the start of the next line.
    while (pos < text.size() && !isLineEnd(text[pos])) ++pos;
    while (pos < text.size() && isLineEnd(text[pos])) ++pos;
  }
  return nullptr;
}

bool getMalPrefsText(const char* prefs, long size, const char* key, std::string* value) {
  size_t length = 0;
  const char* start = findMalPrefsValue(prefs, size, key, &length);
  if (start == nullptr) return false;
  if (value != nullptr) *value = std::string(trimBlanks(std::string_view(start, length)));
  return true;
}

bool getMalPrefsWord(const char* prefs, long size, const char* key, std::string* word) {
  std::string text;
  if (!getMalPrefsText(prefs, size, key, &text)) return false;
  text = text.substr(0, text.find_first_of(" \t"));
  // The text is already trimmed, so the word is empty only when the whole value is blank.
  if (text.empty()) return false;
  if (word != nullptr) *word = text;
  return true;
}

bool getMalPrefsInt(const char* prefs, long size, const char* key, long* value, int base) {
  std::string text;
  if (!getMalPrefsText(prefs, size, key, &text) || text.empty()) return false;
  // Looks past one sign. Hex digits pass whatever the base: "abc" in base 10 gets through here and
  // fails below, where strtol leaves `end` at the start.
  char first = text[0] == '-' || text[0] == '+' ? (text.size() > 1 ? text[1] : '\0') : text[0];
  if (std::isxdigit(static_cast<unsigned char>(first)) == 0) return false;
  // strtol sets errno only on failure, so an ERANGE left from an earlier call would reject a good
  // number.
  errno = 0;
  char* end = nullptr;
  // What follows the number is ignored: "12 ms" gives 12.
  long number = std::strtol(text.c_str(), &end, base);
  if (end == text.c_str() || errno == ERANGE) return false;
  if (value != nullptr) *value = number;
  return true;
}

bool getMalPrefsLaunchPathname(const char* prefs, long size, size_t maxLength, std::string* value) {
  if (prefs == nullptr || size <= 0) return false;
  std::string_view text(prefs, strnlen(prefs, static_cast<size_t>(size)));
  constexpr std::string_view kKey = "launchPathname";
  // Only the first occurrence is tried; when no quote follows it, a later one is not looked for.
  size_t key = text.find(kKey);
  if (key == std::string_view::npos) return false;
  // For `launchPathname "/x/y"` the key is at 0 and 14 long, so `at` is 15, the quote, and the
  // value starts at 16. With the key at the very end `at` lies past the text, which the bounds
  // tests below catch.
  size_t at = key + kKey.size() + 1;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (at >= text.size() || text[at] != '"') return false;
  std::string_view rest = text.substr(at + 1);
  // Without a closing quote find gives npos, so min picks maxLength and substr stops at the end of
  // the text.
  rest = rest.substr(0, std::min(rest.find('"'), maxLength));
  if (value != nullptr) value->assign(rest);
  return true;
}
