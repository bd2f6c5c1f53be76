/*
 * Checks an address or a document path, then passes it as a URL to one replaceable handler, by
 * default GIO's launcher.
 */
#include "URLOpener.h"

#include <gio/gio.h>

#include <sys/stat.h>

#include <cstdio>

namespace kit {
namespace {
bool desktopOpen(const std::string& url) {
  GError* error = nullptr;
  gboolean ok = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
  if (error) {
    std::fprintf(stderr, "kit: cannot open the address: %s\n", error->message);
    g_error_free(error);
  }
  return ok;
}

URLOpener::Handler& handler() {
  static URLOpener::Handler h = desktopOpen;
  return h;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
}  // namespace

bool URLOpener::isAcceptable(const std::string& url) {
  std::string lower;
  for (char c : url) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  size_t hostStart = startsWith(lower, "https://") ? 8 : startsWith(lower, "http://") ? 7 : 0;
  if (hostStart == 0 || url.size() <= hostStart) return false;
  // Read as unsigned, bytes from 0x80 up pass instead of comparing as negative.
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return url[hostStart] != '/';
}

bool URLOpener::open(const std::string& url) {
  if (!isAcceptable(url)) {
    std::fprintf(stderr, "kit: refused to open an address that is not a plain http(s) address\n");
    return false;
  }
  return handler()(url);
}

bool URLOpener::openDocument(const std::string& path) {
  struct stat info {};
  // lstat does not follow a symbolic link, so a path whose last part is a link is refused.
  if (path.empty() || path[0] != '/' || lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fprintf(stderr, "kit: no document to open at %s\n", path.c_str());
    return false;
  }
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) return false;
  std::string address(uri);
  g_free(uri);
  return handler()(address);
}

void URLOpener::setHandler(Handler h) { handler() = h ? std::move(h) : Handler(desktopOpen); }

}  // namespace kit
