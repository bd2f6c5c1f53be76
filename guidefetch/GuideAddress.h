#pragma once
// A document address given on the command line: an http or https URL in plain ASCII.
#include <string>

class GuideAddress {
 public:
  // False when `text` is not a usable address: not ASCII, not a well-formed URL, no host, or a
  // scheme other than http and https (other schemes could read local files or other services).
  static bool parse(const std::string& text, GuideAddress& address);

  const std::string& url() const { return url_; }
  // The last component of the address's path with its escapes decoded ("guide.pdf" of
  // "https://host/en/guide.pdf?v=2", "en" of "https://host/en/", "a b.pdf" of ".../a%20b.pdf");
  // empty when the path has none.
  const std::string& lastComponent() const { return lastComponent_; }

 private:
  std::string url_;
  std::string lastComponent_;
};
