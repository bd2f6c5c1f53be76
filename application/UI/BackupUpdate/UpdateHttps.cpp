/*
 * Makes the https transfers with libcurl, reached through a call table, using a fresh handle for
 * each one. post() and get() share exchange(), which gathers the answer in a string of limited
 * size; download() streams into a file descriptor of the caller instead. All of them take a handle
 * from newEasy(), apply secure(), add their own callbacks and then block in easyPerform(). The
 * callbacks run inside that call, so the locals they point to must live until it returns.
 */
#include "UpdateHttps.h"

#include <unistd.h>

#include <cerrno>
#include <memory>

#include "UpdateLibraries.h"
#include "UpdateServiceForm.h"

namespace {

// The table travels with the handle. Without a loaded library both are null, and unique_ptr does
// not call the deleter for a null handle.
struct EasyDeleter {
  const CurlCalls* curl;
  void operator()(CURL* handle) const { curl->easyCleanup(handle); }
};
// libcurl does not copy a header list, so its owner must stay alive until the transfer is over.
struct ListDeleter {
  const CurlCalls* curl;
  void operator()(curl_slist* list) const { curl->slistFreeAll(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// A transfer handle; none (with the reason in `error`) when the library cannot be loaded.
Easy newEasy(const CurlCalls*& curl, std::string* error) {
  std::string why;
  curl = curlCalls(why);
  if (!curl) {
    if (error != nullptr) *error = why;
    return Easy(nullptr, EasyDeleter{nullptr});
  }
  return Easy(curl->easyInit(), EasyDeleter{curl});
}

// The settings every update transfer shares: https only, certificates checked, no redirects,
// no signals (the transfers run on worker threads).
void secure(const CurlCalls& curl, CURL* handle, const std::string& url, const std::string& certificateAuthorities,
            bool acceptErrorStatus = false) {
  // libcurl copies string options such as this one, but not the POSTFIELDS data set further down.
  curl.easySetopt(handle, CURLOPT_URL, url.c_str());
  curl.easySetopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  // The host was settled before the request; following a redirect could lead to another one.
  curl.easySetopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl.easySetopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 demands that the certificate names the host asked for; VERIFYPEER alone checks
  // only who issued it.
  curl.easySetopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // With an empty path libcurl keeps its default authorities.
  if (!certificateAuthorities.empty()) curl.easySetopt(handle, CURLOPT_CAINFO, certificateAuthorities.c_str());
  curl.easySetopt(handle, CURLOPT_NOSIGNAL, 1L);
  // Makes a status of 400 or above a failed transfer, so that an error page is not taken for an
  // answer or written out as a package.
  curl.easySetopt(handle, CURLOPT_FAILONERROR, acceptErrorStatus ? 0L : 1L);
}

// Called once for each piece that arrives, so the limit is checked against the sum. An answer of
// exactly kMaxAnswerBytes passes; one byte more makes the whole transfer fail.
size_t appendAnswer(char* data, size_t size, size_t count, void* user) {
  auto* answer = static_cast<std::string*>(user);
  size_t length = size * count;
  if (answer->size() + length > UpdateHttps::kMaxAnswerBytes) return 0;  // ends the transfer
  answer->append(data, length);
  return length;
}

bool finish(const CurlCalls& curl, CURL* handle, std::string& answer, std::string* error) {
  CURLcode code = curl.easyPerform(handle);
  if (code == CURLE_OK) return true;
  if (error != nullptr) *error = curl.easyStrerror(code);
  // Pieces may have arrived before the failure; the caller must not see half an answer.
  answer.clear();
  return false;
}

int abortCheck(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// A null `body` makes this a GET; an empty one is still a POST. The answer is emptied first
// because the callback only appends.
bool exchange(const std::string& url, const std::string* body, const UpdateHttps::Options& options,
              std::string& answer, std::string* error) {
  const CurlCalls* curl = nullptr;
  Easy easy = newEasy(curl, error);
  if (!easy) return false;
  CURL* handle = easy.get();
  answer.clear();
  secure(*curl, handle, url, options.certificateAuthorities, options.acceptErrorStatus);
  // Limits the whole transfer, connecting included, unlike the idle limit of download().
  curl->easySetopt(handle, CURLOPT_TIMEOUT, static_cast<long>(options.timeoutSeconds));
  curl->easySetopt(handle, CURLOPT_WRITEFUNCTION, appendAnswer);
  curl->easySetopt(handle, CURLOPT_WRITEDATA, &answer);
  if (options.abort != nullptr) {
    // libcurl calls the progress function only when NOPROGRESS is off. The const_cast is there
    // because the option takes a plain pointer; abortCheck() only reads the flag.
    curl->easySetopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl->easySetopt(handle, CURLOPT_XFERINFOFUNCTION, abortCheck);
    curl->easySetopt(handle, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(options.abort));
  }
  HeaderList headers(nullptr, ListDeleter{curl});
  if (body != nullptr) {
    headers.reset(curl->slistAppend(nullptr, UpdateServiceForm::kContentType));
    curl->easySetopt(handle, CURLOPT_HTTPHEADER, headers.get());
    // libcurl keeps this pointer, so the body must outlive the transfer. The size is given below
    // so that it is not measured up to a zero byte.
    curl->easySetopt(handle, CURLOPT_POSTFIELDS, body->data());
    curl->easySetopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
  }
  return finish(*curl, handle, answer, error);
}

// Shared by the two callbacks of one download. libcurl reports a refused piece merely as a write
// error, so the size limit is remembered here.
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
  // Checked before writing, so the file gets no more than maxBytes; a piece that would cross the
  // limit is dropped whole.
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
  // Raised only when the whole piece is written, so the progress reported does not run ahead of
  // the file.
  state->received += length;
  return length;
}

// libcurl also calls this while no data comes, which lets a stalled download be cancelled.
// `keepGoing` must hold a function, as calling an empty one throws.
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

// Writes from the descriptor's current position and neither closes nor rewinds it. After any
// result but Done the bytes already written stay there, for the caller to discard.
UpdateHttps::DownloadResult UpdateHttps::download(const std::string& url, const std::string& certificateAuthorities,
                                                  int fd, uint64_t maxBytes, int idleSeconds,
                                                  const std::function<bool(uint64_t)>& keepGoing, std::string* error) {
  const CurlCalls* curl = nullptr;
  Easy easy = newEasy(curl, error);
  if (!easy) return DownloadResult::Failed;
  CURL* handle = easy.get();
  secure(*curl, handle, url, certificateAuthorities);
  DownloadState state{fd, maxBytes, 0, false, false, &keepGoing};
  HeaderList headers(curl->slistAppend(nullptr, UpdateServiceForm::kContentType), ListDeleter{curl});
  curl->easySetopt(handle, CURLOPT_HTTPHEADER, headers.get());
  // An empty body makes the request a POST without contents.
  curl->easySetopt(handle, CURLOPT_POSTFIELDS, "");
  curl->easySetopt(handle, CURLOPT_POSTFIELDSIZE, 0L);
  // A package may take long to come; only a stalled transfer ends.
  curl->easySetopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(idleSeconds));
  // The two options work together: with idleSeconds 30, a transfer slower than 1 byte per second
  // for 30 seconds ends.
  curl->easySetopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl->easySetopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(idleSeconds));
  curl->easySetopt(handle, CURLOPT_WRITEFUNCTION, writeToFile);
  curl->easySetopt(handle, CURLOPT_WRITEDATA, &state);
  curl->easySetopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl->easySetopt(handle, CURLOPT_XFERINFOFUNCTION, downloadProgress);
  curl->easySetopt(handle, CURLOPT_XFERINFODATA, &state);
  CURLcode code = curl->easyPerform(handle);
  if (code == CURLE_OK) return DownloadResult::Done;
  if (error != nullptr) *error = curl->easyStrerror(code);
  // A cancel has a libcurl code of its own, while the size limit is known only from the state;
  // whatever is left counts as Failed.
  if (code == CURLE_ABORTED_BY_CALLBACK) return DownloadResult::Cancelled;
  if (state.tooLarge) return DownloadResult::TooLarge;
  return DownloadResult::Failed;
}
