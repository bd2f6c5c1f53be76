#pragma once
// A string table's texts as its fragments in the source tree hold them, read without the
// program's own table loader: what a test compares the program's screens and pages with.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vantrel_test {

// The texts of resources/strings/<code>, by id, entities decoded.
std::map<int, std::string> fragmentTexts(const std::string& code);

// The words of `text` made of ASCII letters alone, four or more of them.
std::set<std::string> plainWords(const std::string& text);

// `word` without the sentence's punctuation after it ("period." gives "period").
std::string withoutPunctuation(std::string word);
// The words of `text` between blanks, each without the punctuation after it.
std::vector<std::string> wordsOf(const std::string& text);

// The English words (US table: letters only, four or more) that no text of table `code` holds:
// a page of that table that shows one of them shows a text left in English.
std::set<std::string> englishOnlyWords(const std::string& code);

}  // namespace vantrel_test
