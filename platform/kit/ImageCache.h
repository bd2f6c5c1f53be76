#pragma once
// Pictures that stay the same while the program runs (those of the application's bundle),
// decoded once and shared by every view and page that shows them: a screen made again, or a
// report page drawn again, finds its pictures decoded. A picture's twin for twice the scale is
// decoded only where a screen draws at that scale (see Image). Safe on any thread.
#include <memory>
#include <string>

#include "Image.h"

namespace kit {

class ImageCache {
 public:
  // The picture at `path`, decoded on the first call and kept for the run; null when it cannot
  // be read (and tried again on the next call; the log says so on the first).
  static std::shared_ptr<Image> image(const std::string& path);
};

}  // namespace kit
