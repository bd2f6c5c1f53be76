/*
 * Checks the text of a web address and takes from it the URL to fetch and a file name. parse()
 * lets libcurl's URL parser split the text, accepts only http and https with a host, and derives
 * the name from the path by cutting first and decoding afterwards. The handle and the strings
 * libcurl hands out are owned by smart pointers, so each early return frees them.
 */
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

// `value` is changed only on success. The string from libcurl is the caller's to free, hence the
// CurlText around it while it is copied.
bool getPart(CURLU* url, CURLUPart part, std::string& value) {
  char* raw = nullptr;
  if (curl_url_get(url, part, &raw, 0) != CURLUE_OK || raw == nullptr) return false;
  CurlText owned(raw);
  value = raw;
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%20" and the like become their bytes; a '%' without two hexadecimal digits stays.
std::string percentDecoded(const std::string& text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    // "%20" gives 2 * 16 + 0 = 32, a space, and both digits are skipped. In "%4" there is no
    // second digit, so the '%' is kept as it is.
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// The last component of a URL path as a file name: a final "/" names the folder before it
// ("/en/" -> "en"), and escapes are decoded ("guide%20en.pdf" -> "guide en.pdf").
std::string lastComponentOf(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  size_t slash = path.rfind('/');
  // Decoding comes after the cut, so an escaped slash does not split the path: "/en/a%2Fb" gives
  // "a/b", a name that GuideTarget::form then refuses.
  return percentDecoded(slash == std::string::npos ? path : path.substr(slash + 1));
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
  // The last step that can fail: until here `address` is untouched, so a false return leaves it as
  // it was.
  if (!getPart(url.get(), CURLUPART_URL, address.url_)) return false;
  address.lastComponent_ = lastComponentOf(path);
  return true;
}
