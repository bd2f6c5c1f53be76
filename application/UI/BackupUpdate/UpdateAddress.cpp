/*
 * Builds the addresses used for updates and decides whether a download address taken from an
 * answer is accepted. The check trims the answer, refuses inner blanks, loads the transfer
 * library, then parses both the answer and the configured host with it and compares them as
 * lower-case host and port. The helpers that read address parts use the library without testing
 * that it loaded, so they may run only after that step.
 */
#include "UpdateAddress.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "TextCase.h"
#include "UpdateLibraries.h"

namespace {

// The transfer library, loaded by the address check before anything here runs.
const CurlCalls& loadedCurl() {
  std::string error;
  return *curlCalls(error);
}

struct UrlDeleter {
  void operator()(CURLU* url) const { loadedCurl().urlCleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

// One part of a parsed address, or "" when it has none.
std::string part(CURLU* url, CURLUPart which) {
  char* text = nullptr;
  // With no flags set, the library reports a port that is not written out as an error, which
  // becomes "" here like any absent part. The text is the library's allocation, so it is copied
  // and then returned through the library's own free.
  if (loadedCurl().urlGet(url, which, &text, 0) != CURLUE_OK || text == nullptr) return {};
  std::string value(text);
  loadedCurl().free(text);
  return value;
}

std::string lower(const std::string& text) { return textcase::asciiLower(text); }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Host and port (the default 443 written out) of an https address; empty when it is not one.
std::string hostAndPort(CURLU* url) {
  if (lower(part(url, CURLUPART_SCHEME)) != "https") return {};
  std::string host = lower(part(url, CURLUPART_HOST));
  std::string port = part(url, CURLUPART_PORT);
  if (host.empty()) return {};
  // Writing out the default makes an address with port 443 and one without a port compare equal:
  // host Abc with no port gives abc:443.
  return host + ":" + (port.empty() ? "443" : port);
}

std::optional<std::string> refuse(std::string* why, const char* reason) {
  if (why != nullptr) *why = reason;
  return std::nullopt;
}

bool isUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string UpdateAddress::servletAddress(std::string_view host, std::string_view servlet) {
  return "https://" + std::string(host) + "/USSFinal2/" + std::string(servlet);
}

std::string UpdateAddress::rootAddress(std::string_view host) { return "https://" + std::string(host) + "/"; }

std::optional<std::string> UpdateAddress::checkedDownloadAddress(std::string_view answer, std::string_view host,
                                                                 std::string* why) {
  std::string address(trimmed(answer));
  if (address.empty()) return refuse(why, "empty");
  // The ends are already trimmed, so this catches blanks inside the address. The unsigned
  // parameter matters: as negative chars, bytes from 0x80 up would also count as below the space.
  if (std::any_of(address.begin(), address.end(), [](unsigned char c) { return c <= ' ' || c == 0x7F; }))
    return refuse(why, "blank or control character");
  std::string unloaded;
  const CurlCalls* curl = curlCalls(unloaded);
  if (!curl) {
    if (why != nullptr) *why = unloaded;
    return std::nullopt;
  }
  Url given(curl->url()), service(curl->url());
  if (!given || !service) return refuse(why, "out of memory");
  if (curl->urlSet(given.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK)
    return refuse(why, "not an address");
  // The configured host goes through the same parser as the answer, so both sides of the
  // comparison below are normalised alike.
  if (curl->urlSet(service.get(), CURLUPART_URL, rootAddress(host).c_str(), 0) != CURLUE_OK)
    return refuse(why, "update host setting is not a host name");
  std::string target = hostAndPort(given.get());
  if (target.empty()) return refuse(why, "not https");
  if (!part(given.get(), CURLUPART_USER).empty() || !part(given.get(), CURLUPART_PASSWORD).empty())
    return refuse(why, "carries a user name");
  if (!part(given.get(), CURLUPART_FRAGMENT).empty()) return refuse(why, "carries a fragment");
  // The port counts too: the right host on port 8443 is refused when the setting names no port,
  // since that stands for 443.
  if (target != hostAndPort(service.get())) return refuse(why, "not on the update service's host");
  return address;
}

std::string UpdateAddress::learnMoreAddress(std::string_view productHost, std::string_view appLanguage,
                                            std::string_view appVersion, std::string_view meterLanguage,
                                            std::string_view meterSoftwareVersion) {
  return "http://" + std::string(productHost) + "/learn?pcapplanguage=" + percentEncode(appLanguage) +
         "&pcappversion=" + percentEncode(appVersion) + "&meterlanguage=" + percentEncode(meterLanguage) +
         "&meterswversion=" + percentEncode(meterSoftwareVersion);
}

std::string UpdateAddress::percentEncode(std::string_view value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (unsigned char c : value) {
    // Works byte by byte, so a multi-byte character becomes several escapes: a space gives %20,
    // and the UTF-8 bytes C3 A9 give %C3%A9.
    if (isUnreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 0x0F];
    }
  }
  return out;
}
