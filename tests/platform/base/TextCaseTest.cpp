// Case in a Turkish session (the C library's and ICU's locale tr_TR, whose rules turn "i" into "İ"
// and "I" into "ı"): names and codes keep ASCII's rules, a text takes its own language's.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

#include "CommaLocale.h"
#include "TextCase.h"

namespace {

class TextCaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    turkish_.emplace("tr_TR");
    ASSERT_EQ(turkish_->error(), "");
    // The session really is Turkish: its own rules would fold "I" to "ı", not "i".
    ASSERT_NE(std::tolower(static_cast<unsigned char>('I')), 'i');
  }
  void TearDown() override { turkish_.reset(); }
  std::optional<vantrel_test::MadeLocaleScope> turkish_;
};

TEST_F(TextCaseTest, NamesAndCodesAreComparedInAscii) {
  struct Case {
    const char* text;
    const char* lower;
    const char* upper;
  } cases[] = {
      {"UPDATE.ZIP", "update.zip", "UPDATE.ZIP"},
      {"Report.PDF", "report.pdf", "REPORT.PDF"},
      {"it", "it", "IT"},
      {"fi_FI", "fi_fi", "FI_FI"},
      // Only ASCII letters change: a name's other letters keep their bytes.
      {"İzmir-Iğdır.zip", "İzmir-iğdır.zip", "İZMIR-IğDıR.ZIP"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textcase::asciiLower(c.text), c.lower) << c.text;
    EXPECT_EQ(textcase::asciiUpper(c.text), c.upper) << c.text;
  }
  EXPECT_TRUE(textcase::asciiEndsWithNoCase("UPDATE.ZIP", ".zip"));
  EXPECT_TRUE(textcase::asciiEndsWithNoCase("report.Pdf", ".PDF"));
  EXPECT_FALSE(textcase::asciiEndsWithNoCase("update.zıp", ".zip"));
  EXPECT_FALSE(textcase::asciiEndsWithNoCase("zip", ".zip"));
  EXPECT_TRUE(textcase::asciiEqualNoCase("CANCEL", "Cancel"));
  EXPECT_TRUE(textcase::asciiEqualNoCase("LIST", "list"));
  EXPECT_FALSE(textcase::asciiEqualNoCase("Cancel", "Cancels"));
}

TEST_F(TextCaseTest, ATextIsCasedByItsOwnLanguage) {
  struct Case {
    const char* text;
    const char* language;
    const char* upper;
    const char* lower;
  } cases[] = {
      {"Report period", "EN_GB", "REPORT PERIOD", "report period"},
      {"Printed: Vantrel Obrixa", "EN_US", "PRINTED: VANTREL OBRIXA", "printed: vantrel obrixa"},
      {"Rapor dönemi: iki hafta", "TR_TR", "RAPOR DÖNEMİ: İKİ HAFTA", "rapor dönemi: iki hafta"},
      {"IĞDIR", "tr", "IĞDIR", "ığdır"},
      {"Straße", "DE_DE", "STRASSE", "straße"},
      {"Οδηγίες", "EL_EL", "ΟΔΗΓΙΕΣ", "οδηγίες"},
      // A table without its language code: no language's own rules.
      {"list", "ID:1000", "LIST", "list"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textcase::upper(c.text, c.language), c.upper) << c.text << " in " << c.language;
    EXPECT_EQ(textcase::lower(c.text, c.language), c.lower) << c.text << " in " << c.language;
  }
  EXPECT_EQ(textcase::upperFirst("istanbul", "TR_TR"), "İstanbul");
  EXPECT_EQ(textcase::upperFirst("image too large", "EN_US"), "Image too large");
  EXPECT_EQ(textcase::upperFirst("ölçü", "TR_TR"), "Ölçü");
  EXPECT_EQ(textcase::upperFirst("", "EN_US"), "");
}

}  // namespace
