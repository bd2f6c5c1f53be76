/*
 * Checks, without a server or any download, the steps that turn an address and a folder into the
 * path of the saved file. GuideAddress::parse accepts or refuses the address and lastComponent()
 * gives the decoded name; GuideTarget::expandTilde resolves the folder and GuideTarget::form joins
 * the two. Decoding does not judge the name: ".." comes out of lastComponent() unchanged, and
 * form() is the step that refuses it.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "GuideAddress.h"
#include "GuideTarget.h"

namespace {

TEST(GuideTargetTest, TheNameMustBeOnePlainComponent) {
  struct NameCase {
    const char* folder;
    // A plain literal would end at the NUL and turn that case into the acceptable name "a"; the
    // explicit length 3 keeps the byte.
    std::string name;  // may hold a NUL byte
    bool formed;
    const char* path;
  };
  const NameCase cases[] = {
      {"/srv/guides/", "guide.pdf", true, "/srv/guides/guide.pdf"},
      {"/srv/guides", "guide.pdf", true, "/srv/guides/guide.pdf"},
      {"/", "guide.pdf", true, "/guide.pdf"},
      {"/srv/guides/", "..", false, ""},
      {"/srv/guides/", ".", false, ""},
      {"/srv/guides/", "", false, ""},
      {"/srv/guides/", "a/b", false, ""},
      {"/srv/guides/", "../escape", false, ""},
      {"/srv/guides/", std::string("a\0b", 3), false, ""},
      {"", "guide.pdf", false, ""},
  };
  for (const auto& c : cases) {
    std::string path;
    EXPECT_EQ(GuideTarget::form(c.folder, c.name, path), c.formed) << c.folder << " + " << c.name;
    // The path is compared only on success, so what a refusal leaves in it is not fixed here.
    if (c.formed) {
      EXPECT_EQ(path, c.path);
    }
  }
}

TEST(GuideTargetTest, TildeStandsForAHomeFolder) {
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  std::string expanded;
  ASSERT_TRUE(GuideTarget::expandTilde("~/docs/", expanded));
  EXPECT_EQ(expanded, std::string(home) + "/docs/");
  ASSERT_TRUE(GuideTarget::expandTilde("~root/x", expanded));
  // The home folder of root differs between systems, so only the kept rest and the vanished tilde
  // are checked.
  EXPECT_EQ(expanded.substr(expanded.size() - 2), "/x");
  EXPECT_NE(expanded.front(), '~');
  ASSERT_TRUE(GuideTarget::expandTilde("/abs/~x", expanded));
  EXPECT_EQ(expanded, "/abs/~x");
  EXPECT_FALSE(GuideTarget::expandTilde("~no-such-user-here/x", expanded));
}

TEST(GuideTargetTest, AddressesGiveTheirLastPathComponent) {
  struct AddressCase {
    const char* text;
    bool valid;
    const char* lastComponent;
  };
  // The path is split before its escapes are decoded: "..%2Fescape" is one component and becomes
  // "../escape". Dot segments written plainly are resolved instead, so "/en/../.." leaves no name.
  // In "50%.pdf" no two hex digits follow the percent sign, and it stays.
  const AddressCase cases[] = {
      {"https://guides.example/en/User_Guide.pdf", true, "User_Guide.pdf"},
      {"http://guides.example/en/a.pdf?lang=en#top", true, "a.pdf"},
      {"HTTP://guides.example/x.pdf", true, "x.pdf"},
      {"http://guides.example/en/", true, "en"},  // a final "/" names the folder before it
      {"http://guides.example/en//", true, "en"},
      {"http://guides.example", true, ""},
      {"http://guides.example/", true, ""},
      {"http://guides.example/en/../..", true, ""},
      {"http://guides.example/en/User%20Guide%2Epdf", true, "User Guide.pdf"},  // escapes decoded
      {"http://guides.example/100%25.pdf", true, "100%.pdf"},
      {"http://guides.example/50%.pdf", true, "50%.pdf"},  // not an escape
      {"http://guides.example/%2e%2e", true, ".."},         // refused as a name later
      {"http://guides.example/x/..%2Fescape", true, "../escape"},
      {"https://", false, ""},
      {"mailto:someone@example.org", false, ""},
      {"file:///etc/hostname", false, ""},
      {"/local/path.pdf", false, ""},
      {"http://guides.example/a\tb", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    GuideAddress address;
    EXPECT_EQ(GuideAddress::parse(c.text, address), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(address.lastComponent(), c.lastComponent) << c.text;
    }
  }
}

}  // namespace
