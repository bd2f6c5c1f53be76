#pragma once
// Reads the document at an address, over http or https with the server's certificate checked;
// redirects are followed, but only to http and https. The bytes go to a sink as they come, so a
// large document never sits whole in memory.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class GuideAddress;

class GuideDownload {
 public:
  // Guides are documents of a few megabytes; a larger answer is refused.
  static constexpr size_t kMaximumSize = 512u * 1024u * 1024u;

  // The whole download, however slowly the server sends, ends after this time unless the
  // setting (the environment variable below, whole seconds) gives another.
  static constexpr long kTimeLimitSeconds = 180;
  static constexpr const char* kTimeLimitVariable = "GUIDEFETCH_TIME_LIMIT";
  // The time limit in force: the setting when it is a positive number, else kTimeLimitSeconds.
  static long configuredTimeLimit();

  // Takes the next bytes; false ends the transfer as failed.
  using Sink = std::function<bool(std::string_view)>;

  // True when the whole document went to `sink`; false when the server cannot be reached,
  // answers with an error status, the transfer breaks off, takes longer than
  // `timeLimitSeconds`, the document is larger than kMaximumSize or the sink refused bytes.
  static bool fetch(const GuideAddress& address, const Sink& sink, long timeLimitSeconds = configuredTimeLimit());
  // The same into memory (`bytes` is empty after a failure).
  static bool fetch(const GuideAddress& address, std::string& bytes, long timeLimitSeconds = configuredTimeLimit());
  // The same straight into the file `path`: written under a temporary name in its folder and
  // renamed when complete, so a failed download leaves nothing and an older copy stays.
  enum class Saved { kSaved, kNoData, kNotWritten };
  static Saved save(const GuideAddress& address, const std::string& path, long timeLimitSeconds = configuredTimeLimit());
};
