#pragma once
// Reads the whole document at an address into memory, over http or https with the server's
// certificate checked; redirects are followed, but only to http and https.
#include <cstddef>
#include <string>

class GuideAddress;

class GuideDownload {
 public:
  // Guides are documents of a few megabytes; a larger answer is refused rather than held.
  static constexpr size_t kMaximumSize = 512u * 1024u * 1024u;

  // The whole download, however slowly the server sends, ends after this time.
  static constexpr long kTimeLimitSeconds = 600;

  // True with the document's bytes; false when the server cannot be reached, answers with an
  // error status, the transfer breaks off, takes longer than `timeLimitSeconds` or the document
  // is larger than kMaximumSize.
  static bool fetch(const GuideAddress& address, std::string& bytes, long timeLimitSeconds = kTimeLimitSeconds);
};
