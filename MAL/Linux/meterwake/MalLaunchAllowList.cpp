/*
 * Collects the paths the drivers' prefs files name and answers whether a given path is among them.
 * load reads each driver's file, takes the quoted value out with launchPathnameOf and has
 * addLaunchPathname split it into paths_, which allows searches.
 */
#include "MalLaunchAllowList.h"

#include <algorithm>

#include "fileio.h"
#include "malprefs.h"

namespace {
// The drivers keep the path in a 1024-byte buffer.
constexpr size_t kMaxLaunchPathname = 1023;
}  // namespace

const std::vector<std::string>& MalLaunchAllowList::driverNames() {
  static const std::vector<std::string> names{"dosalto", "vantrel", "zentry"};
  return names;
}

MalLaunchAllowList MalLaunchAllowList::load() {
  MalLaunchAllowList list;
  for (const std::string& name : driverNames()) {
    long size = 0;
    // `own` stays false, so a damaged file of a driver is left where it is. A driver whose file
    // gives no buffer adds nothing, and the others are still read.
    char* prefs = getMalPrefsFile(name.c_str(), &size);
    if (prefs == nullptr) continue;
    std::string value;
    if (launchPathnameOf(prefs, size, value)) list.addLaunchPathname(value);
    MalFree(prefs);
  }
  return list;
}

void MalLaunchAllowList::addLaunchPathname(const std::string& value) {
  size_t start = 0;
  // `<=` lets start equal the size after a trailing ';': "/a;" gives "/a", then an empty piece
  // that is dropped. "/a;b;/c" keeps "/a" and "/c".
  while (start <= value.size()) {
    size_t cut = value.find(';', start);
    std::string path = value.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    // Only full paths name a program; anything else could never be started anyway.
    if (!path.empty() && path.front() == '/') paths_.push_back(path);
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
}

bool MalLaunchAllowList::allows(const std::string& path) const {
  return !path.empty() && std::find(paths_.begin(), paths_.end(), path) != paths_.end();
}

bool MalLaunchAllowList::launchPathnameOf(const char* prefs, long size, std::string& value) {
  return getMalPrefsLaunchPathname(prefs, size, kMaxLaunchPathname, &value);
}
