#include "BuildPaths.h"

#include "VantrelBuildPaths.h"

namespace vantrel_test {

const std::string& buildDir() {
  static const std::string dir = VANTREL_BINARY_DIR;
  return dir;
}

const std::string& sourceDir() {
  static const std::string dir = VANTREL_SOURCE_DIR;
  return dir;
}

}  // namespace vantrel_test
