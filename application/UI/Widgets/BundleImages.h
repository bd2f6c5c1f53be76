#pragma once
// Pictures of the application's image folder (the app-wide state's imageFolderPath), and the
// character count of UTF-8 texts that layout rules count in characters.
#include <memory>
#include <string>

#include "Image.h"

// The picture `name` of the image folder; null when it is missing or not a picture.
std::shared_ptr<kit::Image> loadBundleImage(const std::string& name);

// Characters (code points) of a UTF-8 text.
size_t characterCount(const std::string& text);

// The first `count` characters of a UTF-8 text.
std::string firstCharacters(const std::string& text, size_t count);
