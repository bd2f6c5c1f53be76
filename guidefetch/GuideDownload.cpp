#include "GuideDownload.h"

#include <curl/curl.h>
#include <memory>

#include "GuideAddress.h"

namespace {

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

size_t appendBody(char* data, size_t size, size_t count, void* user) {
  auto* bytes = static_cast<std::string*>(user);
  size_t length = size * count;
  if (bytes->size() + length > GuideDownload::kMaximumSize) return 0;  // ends the transfer
  bytes->append(data, length);
  return length;
}

}  // namespace

bool GuideDownload::fetch(const GuideAddress& address, std::string& bytes, long timeLimitSeconds) {
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) return false;
  bytes.clear();
  CURL* handle = curl.get();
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
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &bytes);
  if (curl_easy_perform(handle) != CURLE_OK) {
    bytes.clear();
    return false;
  }
  return true;
}
