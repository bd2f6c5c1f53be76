#pragma once
// The addresses of the update service and of the product web site: the request addresses built
// from the configured update host, the check of a package address the service hands out, and
// the learn-more link of the meter-updated screen.
#include <optional>
#include <string>
#include <string_view>

class UpdateAddress {
 public:
  // "https://<host>/USSFinal2/<servlet>".
  static std::string servletAddress(std::string_view host, std::string_view servlet);
  // "https://<host>/": the address the online test reads.
  static std::string rootAddress(std::string_view host);

  // The package address from a GetURLServlet answer, accepted only as an https address on the
  // update service's own host and port, without user name, password or fragment; blanks and
  // line ends around it are dropped. Nothing (with the reason in `why`) for anything else.
  static std::optional<std::string> checkedDownloadAddress(std::string_view answer, std::string_view host,
                                                           std::string* why = nullptr);

  // The learn page link: "http://<productHost>/learn?pcapplanguage=...&pcappversion=...
  // &meterlanguage=...&meterswversion=...", each value percent-encoded.
  static std::string learnMoreAddress(std::string_view productHost, std::string_view appLanguage,
                                      std::string_view appVersion, std::string_view meterLanguage,
                                      std::string_view meterSoftwareVersion);

  // RFC 3986 percent-encoding: letters, digits, '-', '.', '_' and '~' stay, every other byte
  // becomes "%XX" (upper-case hexadecimal).
  static std::string percentEncode(std::string_view value);
};
