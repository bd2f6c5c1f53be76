// Libraries opened on first use: a system library's functions are found and called; a library or
// a function that is not there is told by name, and the answer stays the same.
#include "SharedLibrary.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SharedLibraryTest, FindsASystemLibrarysFunctionsByTheirNames) {
  SharedLibrary library("libm.so.6");
  ASSERT_TRUE(library.open()) << library.error();
  double (*cosine)(double) = nullptr;
  ASSERT_TRUE(library.bind(cosine, "cos")) << library.error();
  EXPECT_DOUBLE_EQ(std::cos(0.5), cosine(0.5));
  EXPECT_TRUE(library.open()) << "opened once, open for good";
}

TEST(SharedLibraryTest, AMissingLibraryOrFunctionIsToldByName) {
  SharedLibrary missing("libvantrel-no-such-library.so.1");
  EXPECT_FALSE(missing.open());
  EXPECT_NE(missing.error().find("libvantrel-no-such-library.so.1 could not be loaded"), std::string::npos)
      << missing.error();
  void (*call)() = nullptr;
  EXPECT_FALSE(missing.bind(call, "anything"));
  EXPECT_EQ(nullptr, call);
  EXPECT_FALSE(missing.open()) << "the first answer stays";

  SharedLibrary library("libm.so.6");
  ASSERT_TRUE(library.open()) << library.error();
  EXPECT_FALSE(library.bind(call, "vantrel_no_such_function"));
  EXPECT_EQ(nullptr, call);
  EXPECT_EQ("libm.so.6 has no function vantrel_no_such_function", library.error());
}

}  // namespace
