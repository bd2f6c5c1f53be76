#include "UpdateHttps.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>

#include "UpdateServiceForm.h"

namespace {

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

Easy newEasy() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return Easy(curl_easy_init());
}

// The settings every update transfer shares: https only, certificates checked, no redirects,
// no signals (the transfers run on worker threads).
void secure(CURL* handle, const std::string& url, const std::string& certificateAuthorities,
            bool acceptErrorStatus = false) {
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!certificateAuthorities.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, certificateAuthorities.c_str());
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, acceptErrorStatus ? 0L : 1L);
}

size_t appendAnswer(char* data, size_t size, size_t count, void* user) {
  auto* answer = static_cast<std::string*>(user);
  size_t length = size * count;
  if (answer->size() + length > UpdateHttps::kMaxAnswerBytes) return 0;  // ends the transfer
  answer->append(data, length);
  return length;
}

bool finish(CURL* handle, std::string& answer, std::string* error) {
  CURLcode code = curl_easy_perform(handle);
  if (code == CURLE_OK) return true;
  if (error != nullptr) *error = curl_easy_strerror(code);
  answer.clear();
  return false;
}

int abortCheck(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

bool exchange(const std::string& url, const std::string* body, const UpdateHttps::Options& options,
              std::string& answer, std::string* error) {
  Easy curl = newEasy();
  if (!curl) return false;
  CURL* handle = curl.get();
  answer.clear();
  secure(handle, url, options.certificateAuthorities, options.acceptErrorStatus);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(options.timeoutSeconds));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendAnswer);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
  if (options.abort != nullptr) {
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, abortCheck);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(options.abort));
  }
  HeaderList headers;
  if (body != nullptr) {
    headers.reset(curl_slist_append(nullptr, UpdateServiceForm::kContentType));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
  }
  return finish(handle, answer, error);
}

struct DownloadState {
  int fd;
  uint64_t maxBytes;
  uint64_t received = 0;
  bool tooLarge = false;
  bool writeFailed = false;
  const std::function<bool(uint64_t)>* keepGoing;
};

size_t writeToFile(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<DownloadState*>(user);
  size_t length = size * count;
  if (state->received + length > state->maxBytes) {
    state->tooLarge = true;
    return 0;
  }
  size_t done = 0;
  while (done < length) {
    ssize_t n = write(state->fd, data + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      state->writeFailed = true;
      return 0;
    }
    done += static_cast<size_t>(n);
  }
  state->received += length;
  return length;
}

int downloadProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* state = static_cast<DownloadState*>(user);
  return (*state->keepGoing)(state->received) ? 0 : 1;
}

}  // namespace

bool UpdateHttps::post(const std::string& url, const std::string& body, const Options& options, std::string& answer,
                       std::string* error) {
  return exchange(url, &body, options, answer, error);
}

bool UpdateHttps::get(const std::string& url, const Options& options, std::string& answer, std::string* error) {
  return exchange(url, nullptr, options, answer, error);
}

UpdateHttps::DownloadResult UpdateHttps::download(const std::string& url, const std::string& certificateAuthorities,
                                                  int fd, uint64_t maxBytes, int idleSeconds,
                                                  const std::function<bool(uint64_t)>& keepGoing, std::string* error) {
  Easy curl = newEasy();
  if (!curl) return DownloadResult::Failed;
  CURL* handle = curl.get();
  secure(handle, url, certificateAuthorities);
  DownloadState state{fd, maxBytes, 0, false, false, &keepGoing};
  HeaderList headers(curl_slist_append(nullptr, UpdateServiceForm::kContentType));
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "");
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, 0L);
  // A package may take long to come; only a stalled transfer ends.
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(idleSeconds));
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(idleSeconds));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, writeToFile);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, downloadProgress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &state);
  CURLcode code = curl_easy_perform(handle);
  if (code == CURLE_OK) return DownloadResult::Done;
  if (error != nullptr) *error = curl_easy_strerror(code);
  if (code == CURLE_ABORTED_BY_CALLBACK) return DownloadResult::Cancelled;
  if (state.tooLarge) return DownloadResult::TooLarge;
  return DownloadResult::Failed;
}
