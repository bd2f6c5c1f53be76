#include "ImageCache.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "fileio.h"

namespace kit {

std::shared_ptr<Image> ImageCache::image(const std::string& path) {
  static std::mutex lock;
  static std::map<std::string, std::shared_ptr<Image>> kept;
  static std::set<std::string> told;
  // "folder//name.png" and "folder/name.png" are one picture.
  const std::string key = std::filesystem::path(path).lexically_normal().string();
  std::lock_guard<std::mutex> guard(lock);
  std::shared_ptr<Image>& picture = kept[key];
  if (picture) return picture;
  std::string reason;
  picture = Image::load(key, &reason);
  // A picture of the installation that is missing or damaged: the screen is drawn without it,
  // and the log says which once a run.
  if (!picture && told.insert(key).second)
    eprintf(1, "The picture %s cannot be used (%s): it is drawn without it\n", key.c_str(), reason.c_str());
  return picture;
}

}  // namespace kit
