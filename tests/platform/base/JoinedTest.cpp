// Joining texts: literals, strings and views in any mix, nothing, empties, and a text joined
// with itself or with a view into itself (the join must copy, never read what it writes).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "Joined.h"

namespace {

using vantrel::joined;

TEST(Joined, PartsOfEveryKindInTheirOrder) {
  const std::string unit = "mmol/L";
  const std::string_view view = "abc";
  struct Case {
    std::string got, want;
  };
  const Case cases[] = {
      {joined(), ""},
      {joined("(", unit, ")"), "(mmol/L)"},
      {joined(" ", unit), " mmol/L"},
      {joined(unit, "\t"), "mmol/L\t"},
      {joined("", unit, std::string(), ""), "mmol/L"},
      {joined(view, ",", std::to_string(12), ",", view.substr(1)), "abc,12,bc"},
      {joined("0", std::to_string(7)), "07"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Joined, ATextJoinedWithItselfOrAViewIntoItself) {
  std::string text = "0123456789";
  EXPECT_EQ(joined(text, text), "01234567890123456789");
  const std::string_view middle = std::string_view(text).substr(3, 4);
  EXPECT_EQ(joined(middle, "-", text, "-", middle), "3456-0123456789-3456");
  EXPECT_EQ(text, "0123456789");
}

}  // namespace
