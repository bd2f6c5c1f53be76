// The small glucose panel's range titles: long ones on two lines, split at a blank, never inside
// a word but after the hyphen of a compound; short ones and other single words on one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "GlucoseRangeTitles.h"

namespace {

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

struct Case {
  bool custom;
  const char* text;
  const char* shown;
};

TEST(GlucoseRangeTitlesTest, LongTitlesGoOnTwoLinesBetweenWords) {
  const Case cases[] = {
      {true, "Custom range", " Custom range"},                      // under 16 characters
      {true, "Benutzerdefiniert", " Benutzerdefiniert"},            // one word is never cut
      {true, "Intervalo personalizado", "Intervalo\npersonalizado"},
      {true, "Eigener Ziel Bereich", "Eigener Ziel\nBereich"},
      {true, "Own target range here", "Own target\nrange here"},
      {true, "Use a range of your own", "Use a range\nof your own"},  // more words: the halves balanced
      {true, "Gamma  personalizzata", "Gamma\npersonalizzata"},      // blanks in a row make no empty word
      {false, "Meter range", "Meter range"},                        // under 14 characters
      {false, "Rango del medidor", "Rango\ndel medidor"},
      {false, "Plage du lecteur ici", "Plage du\nlecteur ici"},
      {false, "Range set on the meter", "Range set\non the meter"},
      {false, "Messgerätebereich", "Messgerätebereich"},
      {false, "Messgerät-Bereich", "Messgerät-\nBereich"},              // a compound after its hyphen
      {true, "Ziel-Bereich-selbst-gewählt", "Ziel-Bereich-\nselbst-gewählt"},  // the hyphen nearest the middle
      {false, "-Bereich", "-Bereich"},                                  // no hyphen inside the word
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string shown = c.custom ? GlucoseRangeTitles::customRange(c.text) : GlucoseRangeTitles::meterRange(c.text);
    EXPECT_EQ(shown, c.shown);
    EXPECT_LE(std::count(shown.begin(), shown.end(), '\n'), 1);
    std::string joined = shown;
    for (size_t at = joined.find("-\n"); at != std::string::npos; at = joined.find("-\n")) joined.erase(at + 1, 1);
    EXPECT_EQ(words(joined), words(c.text)) << "every word whole and in its place";
  }
}

}  // namespace
