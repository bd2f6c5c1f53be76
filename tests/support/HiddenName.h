#pragma once
// Report pages whose patient's name is hidden (the hide box on Create Reports): the pages show
// the initials, and no part of the name nor the patient ID.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vantrel_test {

// Whether the pages' text (as pdftotext gives it) shows `initials` ("MEL"; the side column's
// letters come out with or without blanks between them) and none of `hidden` (the name's parts,
// the ID and its "ID#").
inline ::testing::AssertionResult showsOnlyInitials(const std::string& text, const std::string& initials,
                                                    const std::vector<std::string>& hidden) {
  std::string letters = text;
  std::erase_if(letters, [](char c) { return c == ' '; });
  if (letters.find(initials) == std::string::npos) {
    return ::testing::AssertionFailure() << "no initials " << initials << " in:\n" << text;
  }
  for (const std::string& part : hidden) {
    if (text.find(part) != std::string::npos) return ::testing::AssertionFailure() << "\"" << part << "\" shown in:\n" << text;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace vantrel_test
