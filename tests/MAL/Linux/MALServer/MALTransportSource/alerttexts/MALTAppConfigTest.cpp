// The device server's alert texts: the string table chosen by the user's first preferred
// language in a small bundle of test tables, English where a language has no text, the alert in
// the server's log (letters outside ASCII intact), and the alert of a meter pulled out during an
// update on the fake HID bus.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "CapturedLog.h"
#include "FakeHidBus.h"
#include "MALTAppConfig.h"
#include "MALTprogaccess.h"
#include "MALTransSerialHid.h"
#include "MalClock.h"
#include "MalRunLoop.h"

using vantrel::usb::FakeHidBus;
using vantrel::usb::HidDeviceInfo;
using vantrel::usb::HidReport;

namespace {

// Exercises the alert texts in two ways: by reading small string tables from a temporary bundle
// through MALTAppConfig, and by pulling a fake meter out of a running transport. In the second way
// the bundle and the language reach the code under test only through VANTREL_BUNDLE and LANGUAGE,
// so both are set before the meter is pulled, and the captured log is where the alert shows. The
// texts of id 1853 differ from table to table, so the one that comes back tells which table was
// read.
const std::string kUs = "The meter was unplugged during its update.";
const std::string kGb = "The meter was unplugged during its update (GB).";
const std::string kFrCa = "Le lecteur a été débranché pendant la mise à jour. Rebranchez-le.";
const std::string kFrFr = "Le glucomètre a été déconnecté pendant la mise à jour.";
const std::string kDe = "Das Messgerät wurde während der Aktualisierung getrennt. Schließen Sie es erneut an.";
const std::string kEsEs = "El medidor se desconectó durante la actualización.";

// A bundle folder with the given string tables (name -> id -> text) that is removed afterwards.
class TestBundle {
 public:
  // The texts go into the XML unescaped, so a table must not contain an ampersand or an angle
  // bracket. If the temporary folder cannot be made, both paths stay empty.
  explicit TestBundle(const std::map<std::string, std::map<std::string, std::string>>& tables) {
    std::string pattern = (std::filesystem::temp_directory_path() / "alert-bundle-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs the string's own writable buffer, and the
    // finished name is then read back from pattern.
    if (mkdtemp(pattern.data()) == nullptr) return;
    root_ = pattern;
    path_ = root_ + "/Vantrel Obrixa.app";
    std::filesystem::create_directories(path_ + "/Contents/Resources/lang");
    for (const auto& [name, texts] : tables) {
      // The stream closes at the end of each round, so every table is flushed before the
      // constructor returns and a config can read it.
      std::ofstream out(path_ + "/Contents/Resources/lang/" + name + ".xml");
      out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Strings>\n";
      for (const auto& [id, text] : texts) out << "  <String><Id>" << id << "</Id><Value>" << text << "</Value></String>\n";
      out << "</Strings>\n";
    }
  }
  ~TestBundle() {
    std::error_code ignored;
    // The error_code overload reports a failed removal instead of throwing out of a destructor.
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string root_;
  std::string path_;
};

// ES_US, NL_NL and IT_IT have no table here, so those languages must fall back. Id 1000 stands in
// the US table alone, which lets a test see the fallback of a single id.
std::map<std::string, std::map<std::string, std::string>> fullTables() {
  return {
      {"EN_US_App_Strings", {{"1853", kUs}, {"1000", "EN_US"}}},
      {"EN_GB_App_Strings", {{"1853", kGb}}},
      {"FR_CA_App_Strings", {{"1853", kFrCa}}},
      {"FR_FR_App_Strings", {{"1853", kFrFr}}},
      {"DE_DE_App_Strings", {{"1853", kDe}}},
      {"ES_ES_App_Strings", {{"1853", kEsEs}}},
  };
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // Only the pointer to the name is kept, so pass a literal or another string that outlives the
  // object.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv runs, since the pointer from getenv may not survive
    // the change.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  // Empty optional means the variable was not set at all; the destructor then unsets it rather
  // than leaving an empty value behind.
  std::optional<std::string> old_;
};

// Each search resumes behind the last match, so matches do not overlap. The part must not be
// empty, or the search would stay at the same place for ever.
size_t count(const std::string& text, const std::string& part) {
  size_t found = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++found;
  return found;
}

// Only the name is chosen here, without looking at a bundle: nl gives NL_NL_App_Strings whether or
// not such a table exists. Falling back to a table that is present happens later, when the texts
// are read.
TEST(MALTAppConfigTest, StringTableByFirstPreferredLanguage) {
  const struct {
    const char* language;
    const char* table;
  } cases[] = {
      {"en", "EN_US_App_Strings"},    {"en-GB", "EN_GB_App_Strings"}, {"fr", "FR_FR_App_Strings"},
      {"fr-CA", "FR_CA_App_Strings"}, {"de", "DE_DE_App_Strings"},    {"nl", "NL_NL_App_Strings"},
      {"it", "IT_IT_App_Strings"},    {"es", "ES_US_App_Strings"},    {"es-ES", "ES_ES_App_Strings"},
      {"pt", "EN_US_App_Strings"},    {"pt-BR", "EN_US_App_Strings"}, {"ja", "EN_US_App_Strings"},
      // A region the table does not name falls back to the language alone.
      {"en-US", "EN_US_App_Strings"}, {"de-AT", "DE_DE_App_Strings"}, {"es-MX", "ES_US_App_Strings"},
      {"fr-BE", "FR_FR_App_Strings"}, {"", "EN_US_App_Strings"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.table, MALTAppConfig::stringTableFor(c.language)) << c.language;
}

TEST(MALTAppConfigTest, TextOf1853ComesFromTheUsersTableOrElseInEnglish) {
  TestBundle bundle(fullTables());
  const struct {
    const char* language;
    const std::string& text;
  } cases[] = {
      {"fr-CA", kFrCa}, {"fr", kFrFr},   {"fr-FR", kFrFr}, {"de", kDe},  {"de-CH", kDe}, {"en-GB", kGb},
      {"en", kUs},      {"en-US", kUs},  {"es-ES", kEsEs}, {"pt", kUs},  {"pt-BR", kUs},
      {"es", kUs},     // ES_US is not in this bundle: English
      {"nl", kUs},
  };
  for (const auto& c : cases) {
    MALTAppConfig config(bundle.path(), c.language);
    // A missing text becomes a visible mismatch in the failure message instead of an access to an
    // empty optional.
    EXPECT_EQ(c.text, config.getValueOfKey("1853").value_or("<none>")) << c.language;
  }
  // The French table exists and has 1853 but not 1000, so the fallback has to work for each id and
  // not just for a whole missing table.
  MALTAppConfig french(bundle.path(), "fr-CA");
  EXPECT_EQ("EN_US", french.getValueOfKey("1000").value_or("<none>")) << "a text the table lacks is English";
  EXPECT_FALSE(french.getValueOfKey("9999")) << "an id no table has gives nothing, not a placeholder";
}

// A European bundle ships British English and no US English table: a language without a table
// of its own reads the British texts rather than none.
TEST(MALTAppConfigTest, EuropeanBundleFallsBackToBritishEnglish) {
  auto tables = fullTables();
  tables.erase("EN_US_App_Strings");
  TestBundle bundle(tables);
  const struct {
    const char* language;
    const std::string& text;
  } cases[] = {{"en", kGb}, {"es", kGb}, {"nl", kGb}, {"pt", kGb}, {"en-GB", kGb}, {"de", kDe}, {"fr-CA", kFrCa}};
  // For en the chosen table is EN_US_App_Strings, which was erased above, so the text comes from
  // EN_GB. German and Canadian French still find their own tables.
  for (const auto& c : cases) {
    MALTAppConfig config(bundle.path(), c.language);
    EXPECT_EQ(c.text, config.getValueOfKey("1853").value_or("<none>")) << c.language;
  }
}

TEST(MALTAppConfigTest, WithoutTextsEveryKeyGivesNothing) {
  TestBundle empty({});
  TestBundle only1000({{"EN_US_App_Strings", {{"1000", "EN_US"}}}, {"DE_DE_App_Strings", {{"1001", "x"}}}});
  // The log is read back before any lookup, so the message about the missing bundle has to come
  // from the constructor itself.
  vantrel_test::captureLog();
  MALTAppConfig noBundle(empty.path() + "-missing", "en");
  std::string log = vantrel_test::capturedLog();
  EXPECT_NE(std::string::npos, log.find("Could not find the application bundle")) << log;
  EXPECT_FALSE(noBundle.configValuesDictionary());
  EXPECT_FALSE(noBundle.getValueOfKey("1853"));

  // This bundle has its lang folder but no table in it, unlike the path above, which does not
  // exist.
  MALTAppConfig noTables(empty.path(), "de");
  EXPECT_FALSE(noTables.configValuesDictionary()) << "no table found: no texts at all";
  MALTAppConfig noLanguage(only1000.path(), "");
  EXPECT_FALSE(noLanguage.configValuesDictionary());

  // The German table was found, so there is a dictionary, yet neither it nor the US table has
  // 1853.
  MALTAppConfig without1853(only1000.path(), "de");
  ASSERT_TRUE(without1853.configValuesDictionary());
  EXPECT_EQ("x", without1853.getValueOfKey("1001").value_or(""));
  EXPECT_FALSE(without1853.getValueOfKey("1853"));
}

TEST(MALTAppConfigTest, BundleIsTheConfiguredOneElseTheInstalledApplication) {
  {
    ScopedEnv bundle("VANTREL_BUNDLE", "/opt/somewhere/Vantrel Obrixa.app//");
    EXPECT_EQ("/opt/somewhere/Vantrel Obrixa.app", MALTAppConfig::applicationBundlePath());
  }
  ScopedEnv none("VANTREL_BUNDLE", "");
  ScopedEnv root("VANTREL_ROOT", "/tmp/root-x");
  EXPECT_EQ("/tmp/root-x/Applications/Vantrel Obrixa/Vantrel Obrixa.app", MALTAppConfig::applicationBundlePath());
}

// A title of one space or a null title adds nothing, a real one is put before the message with a
// colon. A newline and a carriage return each become a space, so an alert stays on one log line.
// Percent signs come out unchanged, so the message must not be used as a format string.
TEST(MALTAppConfigTest, DisplayErrorLogsTheTextAsItStands) {
  const struct {
    const char* title;
    const char* message;
    const char* logged;  // nullptr: nothing is logged
  } cases[] = {
      {" ", "Das Messgerät wurde getrennt. Schließen Sie es an.", "Alert: Das Messgerät wurde getrennt. Schließen Sie es an.\n"},
      {" ", "Le lecteur a été débranché.", "Alert: Le lecteur a été débranché.\n"},
      {"Mise à jour", "Échec", "Alert: Mise à jour: Échec\n"},
      {" ", "100% of %s %n done", "Alert: 100% of %s %n done\n"},
      {nullptr, "two\nlines\r", "Alert: two lines \n"},
      {" ", "", nullptr},
      {"Title", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // The whole log is compared, not searched, so each case needs a capture of its own.
    vantrel_test::captureLog();
    displayError(c.title, c.message);
    std::string log = vantrel_test::capturedLog();
    if (c.logged == nullptr) {
      EXPECT_EQ("", log) << "an empty message raises nothing";
    } else {
      EXPECT_EQ(c.logged, log);
    }
  }
}

// A meter pulled out of the fake HID bus: the removal raises the alert in the user's language
// through the transport's own removal hook.
class RemovalAlertTest : public ::testing::Test {
 protected:
  static constexpr uint16_t kVid = 0x3A5E;
  static constexpr uint32_t kLocation = 0x14100000;

  void SetUp() override {
    clock_ = std::make_shared<MalVirtualClock>();
    MalClock::setInstance(clock_);
    auto bus = std::make_unique<FakeHidBus>(MalRunLoop::current().context());
    // The raw pointer is taken before the bus is moved away; MALTprogaccess owns it from then on,
    // and bus_ is not to be used after TearDown has set the bus to null.
    bus_ = bus.get();
    MALTprogaccess::shared().setBus(std::move(bus));
    transport_.setCallbacks([this](uint32_t, eventCode code, uint32_t, uint32_t) {
      if (code == kTMDetach) detaches_++;
      return 1;
    });
    matchTable table{};
    // Vendor, 0x3450 and 0xFFA7 are the same values the meter is plugged in with below; change
    // them together or the transport will not match it.
    table.rows[0] = {kVid, 0x3450, 0xFFA7, 0};
    transport_.start(&table);
  }
  // The transport stops while its bus still exists, and work left in the loop runs while the
  // virtual clock is still installed.
  void TearDown() override {
    transport_.stop();
    MALTprogaccess::shared().setBus(nullptr);
    run();
    MalClock::setInstance(nullptr);
  }
  void run() { MalRunLoop::current().runUntilIdle(); }
  // The loop is drained after each report, so the transport has handled one before the next
  // arrives.
  void input(HidReport report) {
    bus_->sendInput(kLocation, {report});
    run();
  }
  // Byte 0 is the code, byte 1 the payload's length, and the payload starts at byte 2 with zeros
  // behind it: code 0x31 with payload {1} gives 31 01 01 00 and so on. The copy checks no bounds,
  // so the payload must be at least two bytes shorter than the report.
  static HidReport report(uint8_t code, std::vector<uint8_t> payload = {}) {
    HidReport raw{};
    raw[0] = code;
    raw[1] = static_cast<uint8_t>(payload.size());
    std::copy(payload.begin(), payload.end(), raw.begin() + 2);
    return raw;
  }
  // Plugs a meter, opens it, lets `replies` of an update arrive and pulls it out; the log of it
  // all once every alert asked for has been raised.
  std::string plugUpdateAndPull(std::vector<uint8_t> replies) {
    vantrel_test::captureLog();
    bus_->plug(HidDeviceInfo{kLocation, kVid, 0x3450, 0x0100}, 0xFFA7, true);
    run();
    input(report(0x35, {1, 0, 0, 0, 'V', '1', 2}));
    input(report(0x31, {1}));
    // These codes decide whether an update is running at the pull: after 0x37 and 0x38 it is, a
    // following 0x39 ends it, and 0x3A starts an image update.
    for (uint8_t code : replies) input(report(code));
    bus_->unplug(kLocation);
    run();
    // Without this wait a count of zero alerts would prove little, as one could still be on its
    // way.
    waitForRemovalAlerts();
    return vantrel_test::capturedLog();
  }

  std::shared_ptr<MalVirtualClock> clock_;
  FakeHidBus* bus_ = nullptr;
  MALTransSerialHid transport_;
  // Grows over all pulls of one test, so compare it with its value before the pull.
  int detaches_ = 0;
};

TEST_F(RemovalAlertTest, MeterPulledOutDuringAnUpdateLogsTheLocalisedTextOnce) {
  TestBundle bundle(fullTables());
  ScopedEnv where("VANTREL_BUNDLE", bundle.path());
  const struct {
    const char* language;
    const std::string& text;
  } cases[] = {{"fr_CA", kFrCa}, {"de_DE", kDe}, {"pt_BR", kUs}, {"en_GB", kGb}};
  for (const auto& c : cases) {
    // One transport serves all the rounds, so the language has to be looked up afresh for each
    // alert. pt_BR has no table and ends in English.
    ScopedEnv language("LANGUAGE", c.language);
    int detachesBefore = detaches_;
    std::string log = plugUpdateAndPull({0x37, 0x38});
    EXPECT_EQ(1u, count(log, "Alert: " + c.text + "\n")) << c.language << "\n" << log;
    // Together with the check above this rules out a second alert in another language.
    EXPECT_EQ(1u, count(log, "Alert: ")) << log;
    EXPECT_EQ(detachesBefore + 1, detaches_) << "the removal went on";
  }
}

TEST_F(RemovalAlertTest, NoAlertOutsideAnUpdateOrWithoutText1853) {
  TestBundle bundle(fullTables());
  // Both the user's table and the English one exist but lack 1853, so the fallback finds nothing
  // either.
  TestBundle without1853({{"EN_US_App_Strings", {{"1000", "EN_US"}}}, {"FR_CA_App_Strings", {{"1000", "FR"}}}});
  ScopedEnv language("LANGUAGE", "fr_CA");
  {
    ScopedEnv where("VANTREL_BUNDLE", bundle.path());
    EXPECT_EQ(0u, count(plugUpdateAndPull({}), "Alert: ")) << "no update ran";
    EXPECT_EQ(0u, count(plugUpdateAndPull({0x37, 0x38, 0x39}), "Alert: ")) << "the update had ended";
    EXPECT_EQ(1u, count(plugUpdateAndPull({0x3A}), "Alert: ")) << "an image update runs";
  }
  ScopedEnv where("VANTREL_BUNDLE", without1853.path());
  std::string log = plugUpdateAndPull({0x37});
  EXPECT_EQ(0u, count(log, "Alert: ")) << log;
  // Shows that the update was noticed, so the alert is absent for want of a text and not because
  // no update was seen.
  EXPECT_NE(std::string::npos, log.find("meter removed during an update")) << "the removal itself is logged";
}

}  // namespace
