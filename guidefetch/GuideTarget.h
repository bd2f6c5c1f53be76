#pragma once
// The path a downloaded document is saved under: inside the given folder, under the last
// component of its address.
#include <string>

class GuideTarget {
 public:
  // `folder` may begin with "~" or "~user" (a home folder). The name must be one plain path
  // component: not empty, not "." or "..", without "/". A "/" is put between folder and name
  // when the folder does not end with one, so the file always lands inside the folder.
  // False when no such path can be formed.
  static bool form(const std::string& folder, const std::string& name, std::string& path);

  // `path` with a leading "~" or "~user" replaced by that home folder; false when it is unknown.
  static bool expandTilde(const std::string& path, std::string& expanded);
};
