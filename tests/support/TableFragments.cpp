/*
 * Reads the string fragments straight from the source folder into a map from id to text, and cuts
 * texts into words. englishOnlyWords() joins the two: it takes the US words and drops those the
 * other table also holds.
 */
#include "TableFragments.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <utility>

#include "BuildPaths.h"

namespace vantrel_test {

std::map<int, std::string> fragmentTexts(const std::string& code) {
  // Id and value must stand on one line, since the files are matched line by line; other lines are
  // passed over.
  static const std::regex line("<String><Id>([0-9]+)</Id><Value>(.*)</Value></String>");
  // "&amp;" comes last so that nothing is decoded twice: "&amp;lt;" ends as "&lt;", not as "<".
  static const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  std::map<int, std::string> texts;
  for (const auto& entry : std::filesystem::directory_iterator(sourceDir() + "/resources/strings/" + code)) {
    std::ifstream in(entry.path());
    for (std::string text; std::getline(in, text);) {
      std::smatch m;
      if (!std::regex_search(text, m, line)) continue;
      std::string value = m[2];
      for (const auto& [entity, character] : entities) {
        for (size_t at = value.find(entity); at != std::string::npos; at = value.find(entity, at + 1)) {
          value.replace(at, std::strlen(entity), character);
        }
      }
      texts[std::stoi(m[1])] = value;
    }
  }
  return texts;
}

std::set<std::string> plainWords(const std::string& text) {
  std::set<std::string> words;
  std::string word;
  const auto end = [&] {
    // Shorter runs are dropped: "meter's" gives "meter" but no "s".
    if (word.size() >= 4) words.insert(word);
    word.clear();
  };
  for (const char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      word += c;
    } else {
      end();
    }
  }
  // A word that reaches the end of the text has no character after it to close it.
  end();
  return words;
}

std::string withoutPunctuation(std::string word) {
  while (!word.empty() && std::strchr(".,:;()", word.back()) != nullptr) word.pop_back();
  return word;
}

std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(withoutPunctuation(word));
  return words;
}

std::set<std::string> englishOnlyWords(const std::string& code) {
  std::set<std::string> own;
  for (const auto& [id, text] : fragmentTexts(code)) {
    std::istringstream in(text);
    for (std::string word; in >> word;) own.insert(word);
    for (const std::string& word : plainWords(text)) own.insert(word);
  }
  std::set<std::string> english;
  for (const auto& [id, text] : fragmentTexts("EN_US")) {
    for (const std::string& word : plainWords(text)) {
      // The comparison minds case: "Meter" in the other table does not rule out the English
      // "meter".
      if (own.count(word) == 0) english.insert(word);
    }
  }
  return english;
}

}  // namespace vantrel_test
