#pragma once
// The update service's transfers, over https only, with the server's certificate checked for
// the address's host (against the system's certificates, or the file of certificate
// authorities the settings name). Redirects are not followed. Neither bodies nor answers are
// logged here, so the request key never reaches the log.
//
// Calls block: the update classes make them on a worker thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class UpdateHttps {
 public:
  struct Options {
    std::string certificateAuthorities;  // PEM file; "" for the system's store
    int timeoutSeconds = 12;             // the whole exchange
    const std::atomic<bool>* abort = nullptr;  // when it turns true, the exchange ends at once
    bool acceptErrorStatus = false;            // an error status still counts as an answer
  };

  // Answers of the form requests are small; anything larger is refused.
  static constexpr size_t kMaxAnswerBytes = 1024 * 1024;

  // POSTs `body` as a form; true with the answer's bytes when the server answered with a
  // success status. False on any failure (no connection, certificate refused, time-out, error
  // status, oversized answer), with a short reason in `error`.
  static bool post(const std::string& url, const std::string& body, const Options& options, std::string& answer,
                   std::string* error = nullptr);
  // GETs the address; true with the answer as for post() (or, with acceptErrorStatus, whenever
  // the server answered at all).
  static bool get(const std::string& url, const Options& options, std::string& answer, std::string* error = nullptr);

  enum class DownloadResult { Done, Failed, Cancelled, TooLarge };
  // POSTs an empty body and streams the answer into the open file `fd`; at most `maxBytes`.
  // `keepGoing(received)` is called as data come and at least once a second; false cancels the
  // transfer at once. A transfer that stalls for `idleSeconds` fails.
  static DownloadResult download(const std::string& url, const std::string& certificateAuthorities, int fd,
                                 uint64_t maxBytes, int idleSeconds,
                                 const std::function<bool(uint64_t received)>& keepGoing,
                                 std::string* error = nullptr);
};
