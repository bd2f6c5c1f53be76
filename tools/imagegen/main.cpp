// imagegen FOLDER: draws every registered picture into FOLDER (the bundle's image folder).
#include <cstdio>
#include <filesystem>
#include <set>

#include "Picture.h"

// Exit status 2 means a wrong command line and 1 means that at least one picture failed. A failure
// doesn't stop the loop, so one run reports them all.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: imagegen FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  std::set<std::string> names;
  int failed = 0;
  for (const imagegen::Picture& picture : imagegen::Registry::shared().pictures()) {
    // The second member is false when the name was already in the set; skipping the repeat keeps
    // it from being written over the first.
    if (!names.insert(picture.name).second) {
      std::fprintf(stderr, "imagegen: picture %s is registered twice\n", picture.name.c_str());
      ++failed;
      continue;
    }
    std::string error;
    if (!imagegen::writePicture(picture, folder, error)) {
      std::fprintf(stderr, "imagegen: %s: %s\n", picture.name.c_str(), error.c_str());
      ++failed;
    }
  }
  return failed ? 1 : 0;
}
