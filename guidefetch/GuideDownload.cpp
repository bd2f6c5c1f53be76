#include "GuideDownload.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <random>

#include "GuideAddress.h"

namespace {

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

struct Transfer {
  const GuideDownload::Sink& sink;
  size_t received = 0;
};

size_t passOn(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t length = size * count;
  transfer->received += length;
  if (transfer->received > GuideDownload::kMaximumSize) return 0;  // ends the transfer
  return transfer->sink(std::string_view(data, length)) ? length : 0;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Links the unnamed file `fd` in under a free temporary name beside `path`, then renames it over
// `path` (an older copy is replaced whole).
bool giveName(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  std::mt19937 random(std::random_device{}());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = path + "." + std::to_string(random() % 1000000);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (rename(temporary.c_str(), path.c_str()) == 0) return true;
    unlink(temporary.c_str());
    return false;
  }
  return false;
}

}  // namespace

long GuideDownload::configuredTimeLimit() {
  const char* setting = std::getenv(kTimeLimitVariable);
  if (setting == nullptr || *setting == '\0') return kTimeLimitSeconds;
  char* end = nullptr;
  long seconds = std::strtol(setting, &end, 10);
  return (*end == '\0' && seconds > 0) ? seconds : kTimeLimitSeconds;
}

bool GuideDownload::fetch(const GuideAddress& address, const Sink& sink, long timeLimitSeconds) {
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) return false;
  CURL* handle = curl.get();
  Transfer transfer{sink};
  curl_easy_setopt(handle, CURLOPT_URL, address.url().c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);  // an error page is not the document
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 30L);
  // A stalled transfer ends after a minute without a byte; a slow one may take its time.
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 60L);
  // A server that drips a byte now and then passes the speed check: the whole transfer is bounded.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, timeLimitSeconds);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, passOn);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  return curl_easy_perform(handle) == CURLE_OK;
}

bool GuideDownload::fetch(const GuideAddress& address, std::string& bytes, long timeLimitSeconds) {
  bytes.clear();
  const bool whole = fetch(
      address,
      [&bytes](std::string_view part) {
        bytes.append(part);
        return true;
      },
      timeLimitSeconds);
  if (!whole) bytes.clear();
  return whole;
}

GuideDownload::Saved GuideDownload::save(const GuideAddress& address, const std::string& path, long timeLimitSeconds) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, std::max<size_t>(slash, 1));
  // A file without a name until it is complete: a run that is stopped or killed leaves nothing.
  const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return Saved::kNotWritten;
  bool written = true;
  const bool fetched = fetch(
      address, [fd, &written](std::string_view part) { return written = writeAll(fd, part); }, timeLimitSeconds);
  written = written && fchmod(fd, 0644) == 0 && fsync(fd) == 0 && fetched && giveName(fd, path);
  close(fd);
  if (written) return Saved::kSaved;
  return fetched ? Saved::kNotWritten : Saved::kNoData;
}
