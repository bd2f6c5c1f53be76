/*
 * Collects the processor name, system version, time zone region and language into a map of
 * strings. fill is the entry point: it reads the system files and the ICU defaults and passes the
 * raw text through small parsing functions. Those work on plain strings, so each can be used
 * without the files.
 */
#include "ComputerDetails.h"

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "VantrelPath.h"

namespace ComputerDetails {
namespace {

void eraseFirst(std::string& text, const std::string& part) {
  size_t at = text.find(part);
  if (at != std::string::npos) text.erase(at, part.size());
}

std::string valueAfter(const std::string& line, char separator) {
  size_t at = line.find(separator);
  if (at == std::string::npos) return "";
  std::string value = line.substr(at + 1);
  size_t first = value.find_first_not_of(" \t\"");
  // A carriage return is trimmed only at the end. For a value of just "\r", first is 0 and last is
  // npos, so the length wraps to 0 and the result is empty.
  size_t last = value.find_last_not_of(" \t\"\r");
  return first == std::string::npos ? "" : value.substr(first, last - first + 1);
}

// The value of the first line that starts with `key` followed by blanks or `separator`.
std::string field(const std::string& text, const std::string& key, char separator) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (line.compare(0, key.size(), key) == 0) {
      const size_t rest = line.find_first_not_of(" \t", key.size());
      // The separator must come right after the key and its blanks. So "cpu" does not match "cpu
      // MHz : 2400", and "VERSION" does not match "VERSION_ID=12". The first match decides, even
      // when its value is empty.
      if (rest != std::string::npos && line[rest] == separator) return valueAfter(line, separator);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::string processorNameFromBrand(const std::string& brand) {
  // Without " CPU" the find gives npos and the whole brand is kept. "Fast(R) Chip(TM) 7 CPU @
  // 3.20GHz" becomes "Fast Chip 7".
  std::string name = brand.substr(0, brand.find(" CPU"));
  eraseFirst(name, "(R)");
  eraseFirst(name, "(TM)");
  return name;
}

// "model name" on x86; other processors name themselves in one of the later fields.
std::string brandFromCpuInfo(const std::string& cpuinfo) {
  for (const char* key : {"model name", "Processor", "cpu model", "cpu"}) {
    std::string brand = field(cpuinfo, key, ':');
    if (!brand.empty()) return brand;
  }
  return "";
}

std::string versionFromOsRelease(const std::string& osRelease) {
  std::string version = field(osRelease, "VERSION_ID", '=');
  return version.empty() ? field(osRelease, "VERSION", '=') : version;
}

// The first bytes of a system file, through a link (the release file is one on Debian) but never
// waiting on a FIFO or a device; "" when it is no regular file.
std::string systemFileStart(const std::string& path, size_t maxBytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return "";
  std::string text;
  struct stat st {};
  // The type is checked on the open descriptor, so the file that was checked is the one that is
  // read.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    text.resize(maxBytes);
    ssize_t n = 0;
    // A read interrupted by a signal is repeated; any other error leaves the text empty.
    do n = read(fd, text.data(), text.size());
    while (n < 0 && errno == EINTR);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  }
  close(fd);
  return text;
}

std::string osVersionFromFiles(const std::vector<std::string>& paths) {
  constexpr size_t kMaxBytes = 64 * 1024;
  for (const std::string& path : paths) {
    std::string version = versionFromOsRelease(systemFileStart(path, kMaxBytes));
    // The first file that yields a version wins; a missing file or one without the field just
    // leads to the next path.
    if (!version.empty()) return version;
  }
  return "";
}

// "Europe/Berlin" gives "Europe"; a name without a slash, such as "UTC", is kept whole.
std::string timeZoneRegion(const std::string& zoneName) { return zoneName.substr(0, zoneName.find('/')); }

// "English (United States)" gives "English".
std::string languageFirstWord(const std::string& displayName) { return displayName.substr(0, displayName.find(' ')); }

void fill(std::map<std::string, std::string>& details) {
  std::string text;
  if (vantrel::readSmallFile("/proc/cpuinfo", text, 4 * 1024 * 1024)) {
    // Set whenever the file could be read, even to an empty name. The other three keys are written
    // only when a value was found, and otherwise the map keeps what it had.
    details["ProcessorName"] = processorNameFromBrand(brandFromCpuInfo(text));
  }
  std::string version = osVersionFromFiles({"/etc/os-release", "/usr/lib/os-release"});
  if (!version.empty()) details["OSVersion"] = version;
  // createDefault hands over ownership of the zone, so the unique_ptr frees it.
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  icu::UnicodeString id;
  if (zone) zone->getID(id);
  if (!id.isEmpty()) details["TimeZone"] = timeZoneRegion(utf8(id));
  icu::UnicodeString name;
  icu::Locale::getDefault().getDisplayName(name);
  if (!name.isEmpty()) details["Language"] = languageFirstWord(utf8(name));
}

}  // namespace ComputerDetails
