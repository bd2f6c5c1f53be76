#pragma once
// Texts joined into one string, each appended in turn: joined("(", unit, ")").
// Code builds short texts this way rather than as a chain of "literal" + std::string: GCC 12,
// optimising, inlines such a chain into an insert at the front of a temporary and then warns,
// wrongly, that the copy may overlap itself (-Wrestrict). Appending leaves it nothing to misread.
#include <string>
#include <string_view>

namespace vantrel {

template <typename... Parts>
std::string joined(const Parts&... parts) {
  std::string text;
  text.reserve((std::string_view(parts).size() + ... + 0));
  (text.append(std::string_view(parts)), ...);
  return text;
}

}  // namespace vantrel
