/*
 * Finds the bundle folder and reads text values from its Info.plist. Every path given out here is
 * built on bundlePath(), which searches afresh at each call, so a changed environment variable or
 * folder counts from the next call on. A property list that cannot be read or parsed gives an
 * empty value and a log line, not an error. The only state kept between calls is the set of
 * messages already logged, guarded by a mutex.
 */
#include "AppBundle.h"

#include <plist/plist.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

#include "VantrelPath.h"
#include "fileio.h"

namespace {

// readlink() writes no closing NUL, so the string is built from the returned length. Where the
// link cannot be read, the working folder stands in for the program's folder.
std::filesystem::path programFolder() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return std::filesystem::current_path();
  return std::filesystem::path(std::string(buffer, static_cast<size_t>(length))).parent_path();
}

// The installation's property list that cannot be used is said in the log once a run; the
// program goes on without the version and names it holds.
void tellOnce(const std::string& what) {
  static std::mutex lock;
  static std::set<std::string> told;
  std::lock_guard<std::mutex> guard(lock);
  // insert().second is true only for a text not seen before. The whole text is the key, so the
  // same path with another reason is logged again.
  if (told.insert(what).second) eprintf(1, "The property list %s: the program's version is not known\n", what.c_str());
}

}  // namespace

std::string AppBundle::bundlePath() {
  // A variable that is set but empty counts as not set. The folder it names is taken as it is,
  // without a test that it exists.
  if (const char* configured = std::getenv("VANTREL_BUNDLE"); configured && *configured) {
    // Callers append "/Contents/...", so closing slashes go: "/opt/v.app//" becomes "/opt/v.app".
    // The size test below keeps a lone "/" from becoming empty.
    std::string path = configured;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  }
  const std::filesystem::path folder = programFolder();
  // With an error code, is_directory() answers false for a folder it cannot look into instead of
  // throwing.
  std::error_code error;
  // Beside the program, or one folder up as the build tree has it (bin/ beside the bundle).
  for (const std::filesystem::path& near : {folder, folder.parent_path()}) {
    const std::filesystem::path bundle = near / "Vantrel Obrixa.app";
    if (std::filesystem::is_directory(bundle, error)) return bundle.string();
  }
  // For a program in X.app/Contents/MacOS, two steps up from its folder give X.app, whatever the
  // bundle is called.
  if (folder.filename() == "MacOS" && folder.parent_path().filename() == "Contents")
    return folder.parent_path().parent_path().string();
  return vantrel::installedBundlePath();
}

std::string AppBundle::resourcePath() { return bundlePath() + "/Contents/Resources"; }

std::string AppBundle::pathForResource(const std::string& name, const std::string& type) {
  // An empty type adds no dot, so a name that already has its ending can be passed whole.
  return resourcePath() + "/" + name + (type.empty() ? "" : "." + type);
}

std::string AppBundle::infoDictionaryValue(const std::string& key) {
  constexpr size_t kMaxInfoBytes = 256 * 1024;
  const std::string path = bundlePath() + "/Contents/Info.plist";
  std::string bytes, why;
  // Must start as null: the tests below take a null root as "nothing was parsed".
  plist_t root = nullptr;
  if (!vantrel::readSmallFile(path, bytes, kMaxInfoBytes, &why)) {
    tellOnce(path + " " + why);
    return {};
  }
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  // Only logs and does not return; the same test below leaves the node null, so the flow still
  // reaches the release of the root.
  if (root == nullptr || plist_get_node_type(root) != PLIST_DICT) tellOnce(path + " is no property list");
  std::string value;
  plist_t node = root != nullptr && plist_get_node_type(root) == PLIST_DICT ? plist_dict_get_item(root, key.c_str())
                                                                             : nullptr;
  // A value of another type, such as a number or a date, reads as "".
  if (node != nullptr && plist_get_node_type(node) == PLIST_STRING) {
    char* text = nullptr;
    // libplist hands out an allocated copy of the text, which is freed here once it is in the
    // result.
    plist_get_string_val(node, &text);
    if (text != nullptr) value = text;
    free(text);
  }
  // The node belongs to the root and goes with it, so it is not freed by itself and must not be
  // used after this.
  if (root != nullptr) plist_free(root);
  return value;
}
