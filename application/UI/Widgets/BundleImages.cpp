/*
 * Loads pictures through the shared cache or straight from disk, and counts or cuts UTF-8 text
 * without splitting a character.
 */
#include "BundleImages.h"

#include "GlobalVariableClass.h"
#include "ImageCache.h"

std::shared_ptr<kit::Image> loadBundleImage(const std::string& name) {
  // The name is appended as it is, so the separator must already be in one of the two strings.
  return kit::ImageCache::image(GlobalVariableClass::sharedGlobalVariableClass().imageFolderPath() + name);
}

std::shared_ptr<kit::Image> loadPicture(const std::string& path) {
  const std::string& folder = GlobalVariableClass::sharedGlobalVariableClass().imageFolderPath();
  // A path that starts with the folder but may climb out of it through ".." is decoded afresh.
  if (!folder.empty() && path.compare(0, folder.size(), folder) == 0 && path.find("/..") == std::string::npos) {
    return kit::ImageCache::image(path);
  }
  return kit::Image::load(path);
}

namespace {
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

size_t characterCount(const std::string& text) {
  size_t count = 0;
  for (char c : text) {
    if (!isContinuationByte(c)) ++count;
  }
  return count;
}

std::string firstCharacters(const std::string& text, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (isContinuationByte(text[i])) continue;
    // Cuts where the next character starts: two characters of "aéb" end at byte 3, as é takes two
    // bytes.
    if (seen == count) return text.substr(0, i);
    ++seen;
  }
  return text;
}
