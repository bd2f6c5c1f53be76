#include "GuideAddress.h"

#include <curl/curl.h>
#include <memory>

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;
using CurlText = std::unique_ptr<char, TextDeleter>;

bool isPrintableAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c <= 0x20 || c >= 0x7F) return false;
  return !text.empty();
}

bool getPart(CURLU* url, CURLUPart part, std::string& value) {
  char* raw = nullptr;
  if (curl_url_get(url, part, &raw, 0) != CURLUE_OK || raw == nullptr) return false;
  CurlText owned(raw);
  value = raw;
  return true;
}

}  // namespace

bool GuideAddress::parse(const std::string& text, GuideAddress& address) {
  if (!isPrintableAscii(text)) return false;
  UrlHandle url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return false;
  std::string scheme, host, path;
  if (!getPart(url.get(), CURLUPART_SCHEME, scheme) || (scheme != "http" && scheme != "https"))
    return false;
  if (!getPart(url.get(), CURLUPART_HOST, host) || host.empty()) return false;
  if (!getPart(url.get(), CURLUPART_PATH, path)) path.clear();
  if (!getPart(url.get(), CURLUPART_URL, address.url_)) return false;
  size_t slash = path.rfind('/');
  address.lastComponent_ = slash == std::string::npos ? path : path.substr(slash + 1);
  return true;
}
