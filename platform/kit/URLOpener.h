#pragma once
// Opens a web address with the desktop's handler (through GIO, never through a shell). Only
// http and https addresses without spaces or control characters are opened.
#include <functional>
#include <string>

namespace kit {

class URLOpener {
 public:
  using Handler = std::function<bool(const std::string& url)>;

  // True when the address was handed to the handler and it accepted it.
  static bool open(const std::string& url);
  static bool isAcceptable(const std::string& url);
  // Replaces the desktop handler (tests record the addresses); an empty handler restores it.
  static void setHandler(Handler handler);
};

}  // namespace kit
