/*
 * Gives out the build's paths as strings, each made on the first call and kept for later ones. The
 * environment is therefore read once: a variable changed after the first call has no effect, and
 * an empty one counts as unset.
 */
#include "BuildPaths.h"

#include <cstdlib>

#include "VantrelBuildPaths.h"

namespace vantrel_test {

const std::string& buildDir() {
  static const std::string dir = VANTREL_BINARY_DIR;
  return dir;
}

const std::string& bundleDir() {
  static const std::string dir = [] {
    const char* chosen = std::getenv("VANTREL_TEST_BUNDLE");
    return chosen != nullptr && *chosen != '\0' ? std::string(chosen) : buildDir() + "/Vantrel Obrixa.app";
  }();
  return dir;
}

const std::string& artefactsDir() {
  static const std::string dir = [] {
    const char* chosen = std::getenv("VANTREL_TEST_ARTEFACTS");
    return chosen != nullptr && *chosen != '\0' ? std::string(chosen) : buildDir() + "/artefacts";
  }();
  return dir;
}

const std::string& sourceDir() {
  static const std::string dir = VANTREL_SOURCE_DIR;
  return dir;
}

}  // namespace vantrel_test
