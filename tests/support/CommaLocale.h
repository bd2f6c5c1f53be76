#pragma once
// Real decimal-comma locales, as a German and a French desktop have them: de_DE.UTF-8 and
// fr_FR.UTF-8, made by localedef from the locale sources that the `locales` package brings, into
// a folder of the test process's own (a fresh machine has no locale generated, and the machine's
// own are left alone). A program that a test starts finds them through LOCPATH; a
// CommaLocaleScope puts this process into de_DE.UTF-8 the way the toolkit does at start:
// setlocale(LC_ALL, "") from LANG, with ICU's default locale beside it.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel_test {

class CommaLocale {
 public:
  static constexpr const char* kLang = "de_DE.UTF-8";
  // A French desktop's comma locale, made into the same folder.
  static constexpr const char* kFrenchLang = "fr_FR.UTF-8";
  // A Turkish desktop's locale (its own rules for i and I), made into the same folder.
  static constexpr const char* kTurkishLang = "tr_TR.UTF-8";
  // The folder for LOCPATH, made at the first call and removed when the process ends; "" when
  // the locale could not be made, with the reason in `error`.
  static std::string folder(std::string& error);
  // A folder for LOCPATH that holds the locale `locale` ("el_GR") alone, made as folder() makes
  // its own: a program a test starts in that locale meets it as a desktop of that country has it.
  static std::string folderWith(const std::string& locale, std::string& error);
};

// For its life: LANG `locale`.UTF-8 (one of the locales made, "de_DE" or "tr_TR"), LC_ALL and the
// `cleared` categories unset, LOCPATH the made folder, the C library's locale and ICU's default
// locale set from them, as a desktop of that locale starts the program. Then everything as it was.
class MadeLocaleScope {
 public:
  explicit MadeLocaleScope(const std::string& locale, const std::vector<std::string>& cleared = {"LC_CTYPE"});
  ~MadeLocaleScope();
  MadeLocaleScope(const MadeLocaleScope&) = delete;
  MadeLocaleScope& operator=(const MadeLocaleScope&) = delete;

  // "" when the process is in the locale, else why not.
  const std::string& error() const { return error_; }

 private:
  std::string error_;
  std::map<std::string, std::optional<std::string>> savedEnvironment_;
  std::string savedCLocale_;
  std::string savedIcuLocale_;
};

// For its life: the made de_DE locale with LC_NUMERIC unset too, so that the C library's decimal
// point is a comma, and ICU's default locale de_DE. Then everything as it was.
class CommaLocaleScope {
 public:
  CommaLocaleScope();
  CommaLocaleScope(const CommaLocaleScope&) = delete;
  CommaLocaleScope& operator=(const CommaLocaleScope&) = delete;

  // "" when the process is in the comma locale, else why not.
  const std::string& error() const { return error_; }

 private:
  MadeLocaleScope locale_;
  std::string error_;
};


// A parameterised test's parameter: the user's decimal character, '.' (the test's own locale) or
// ','; with ',' the test runs in the comma locale from before its fixture's SetUp to after its
// TearDown.
//   class MyDecimalTest : public vantrel_test::InUsersLocale<MyTest> {};
//   INSTANTIATE_TEST_SUITE_P(UsersDecimal, MyDecimalTest, vantrel_test::kBothDecimals, vantrel_test::decimalName);
template <class Fixture>
class InUsersLocale : public Fixture, public ::testing::WithParamInterface<char> {
 protected:
  void SetUp() override {
    if (decimal() == ',') {
      locale_.emplace();
      ASSERT_EQ(locale_->error(), "");
    }
    Fixture::SetUp();
  }
  void TearDown() override {
    Fixture::TearDown();
    locale_.reset();
  }
  static char decimal() { return ::testing::WithParamInterface<char>::GetParam(); }
  // `text` with its points written in the user's decimal character ("3.9" -> "3,9").
  static std::string local(std::string text) {
    for (char& c : text)
      if (c == '.') c = decimal();
    return text;
  }

 private:
  std::optional<CommaLocaleScope> locale_;
};

inline const auto kBothDecimals = ::testing::Values('.', ',');
inline std::string decimalName(const ::testing::TestParamInfo<char>& info) { return info.param == ',' ? "comma" : "point"; }

}  // namespace vantrel_test
