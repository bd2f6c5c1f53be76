#pragma once
// Pictures of the application's image folder (the app-wide state's imageFolderPath), and the
// character count of UTF-8 texts that layout rules count in characters.
#include <memory>
#include <string>

#include "Image.h"

// The picture `name` of the image folder; null when it is missing or not a picture. The folder
// does not change while the program runs: each picture is decoded once and shared.
std::shared_ptr<kit::Image> loadBundleImage(const std::string& name);

// The picture at `path`: shared as loadBundleImage's when it lies in the image folder, decoded
// afresh otherwise (the user's own pictures may change).
std::shared_ptr<kit::Image> loadPicture(const std::string& path);

// Characters (code points) of a UTF-8 text.
size_t characterCount(const std::string& text);

// The first `count` characters of a UTF-8 text.
std::string firstCharacters(const std::string& text, size_t count);
