#include "GlucoseRangeTitles.h"

#include <cstddef>
#include <sstream>
#include <vector>

namespace {

std::vector<std::string> wordsOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string joined(const std::vector<std::string>& words, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) out += (i == from ? "" : " ") + words[i];
  return out;
}

// The words on two lines, `firstLine` of them on the first.
std::string twoLines(const std::vector<std::string>& words, size_t firstLine) {
  return joined(words, 0, firstLine) + "\n" + joined(words, firstLine, words.size());
}

// Where the first line of many words ends: the blank that makes the two lines closest in length.
size_t balancedBreak(const std::vector<std::string>& words) {
  size_t total = 0;
  for (const std::string& w : words) total += w.size() + 1;
  size_t best = 1, bestDifference = total, first = 0;
  for (size_t i = 1; i < words.size(); ++i) {
    first += words[i - 1].size() + 1;
    const size_t difference = first * 2 > total ? first * 2 - total : total - first * 2;
    if (difference < bestDifference) bestDifference = difference, best = i;
  }
  return best;
}

// A compound word on two lines, broken after the hyphen nearest its middle ("Messgerät-" and
// "Bereich"); "" for a word without an inner hyphen.
std::string afterHyphen(const std::string& word) {
  size_t best = std::string::npos;
  for (size_t at = word.find('-', 1); at != std::string::npos && at + 1 < word.size(); at = word.find('-', at + 1)) {
    const auto distance = [&](size_t i) { return i * 2 > word.size() ? i * 2 - word.size() : word.size() - i * 2; };
    if (best == std::string::npos || distance(at + 1) < distance(best + 1)) best = at;
  }
  return best == std::string::npos ? "" : word.substr(0, best + 1) + "\n" + word.substr(best + 1);
}

// Splits a title of `minLength` characters or more; three words break after `threeWordBreak`.
// "" for a title that stays on one line.
std::string split(const std::string& text, size_t minLength, size_t threeWordBreak) {
  if (text.size() < minLength) return "";
  const std::vector<std::string> words = wordsOf(text);
  switch (words.size()) {
    case 0:
      return "";
    case 1:
      return afterHyphen(words[0]);  // one word is never cut, a compound breaks after its hyphen
    case 2:
      return twoLines(words, 1);
    case 3:
      return twoLines(words, threeWordBreak);
    case 4:
      return twoLines(words, 2);
    default:
      return twoLines(words, balancedBreak(words));
  }
}

}  // namespace

namespace GlucoseRangeTitles {

std::string customRange(const std::string& text) {
  const std::string lines = split(text, 16, 2);
  return lines.empty() ? " " + text : lines;
}

std::string meterRange(const std::string& text) {
  const std::string lines = split(text, 14, 1);
  return lines.empty() ? text : lines;
}

}  // namespace GlucoseRangeTitles
