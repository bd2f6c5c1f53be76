#pragma once
// This build's folders for the test support code that many tests compile: looked up in one small
// library, so that those objects read the same in every checkout and come from the compiler
// cache. Linked into every test and benchmark.
#include <string>

namespace vantrel_test {

// The build folder: the programs under bin/, the application bundle, artefacts/.
const std::string& buildDir();
// The application bundle tests run the program with: $VANTREL_TEST_BUNDLE when set (a bundle of
// the other region's string tables), else the build's own.
const std::string& bundleDir();
// Where tests keep what they drew and saved: $VANTREL_TEST_ARTEFACTS when set (runs of one build
// side by side each keep their own), else <build>/artefacts.
const std::string& artefactsDir();
// The source tree.
const std::string& sourceDir();

}  // namespace vantrel_test
