#include "ImageCache.h"

#include <filesystem>
#include <map>
#include <mutex>

namespace kit {

std::shared_ptr<Image> ImageCache::image(const std::string& path) {
  static std::mutex lock;
  static std::map<std::string, std::shared_ptr<Image>> kept;
  // "folder//name.png" and "folder/name.png" are one picture.
  const std::string key = std::filesystem::path(path).lexically_normal().string();
  std::lock_guard<std::mutex> guard(lock);
  std::shared_ptr<Image>& picture = kept[key];
  if (!picture) picture = Image::load(key);
  return picture;
}

}  // namespace kit
