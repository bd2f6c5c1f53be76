#pragma once
// Opens a web address with the desktop's handler (through GIO, never through a shell). Only
// http and https addresses without spaces or control characters are opened. Local documents
// (the user's guide, the licence) open the same way as file addresses.
#include <functional>
#include <string>

namespace kit {

class URLOpener {
 public:
  using Handler = std::function<bool(const std::string& url)>;

  // True when the address was handed to the handler and it accepted it.
  static bool open(const std::string& url);
  static bool isAcceptable(const std::string& url);
  // Opens an existing regular file, named by an absolute path, with the desktop's default
  // application for it (the handler gets its "file://" address); false for anything else.
  static bool openDocument(const std::string& path);
  // Replaces the desktop handler (tests record the addresses); an empty handler restores it.
  static void setHandler(Handler handler);
};

}  // namespace kit
