// What the update service says and what is sent to it, without a network: the answer parser,
// version order, the package address check, the request bodies, the learn-more link and the
// descriptions as plain text.
#include <gtest/gtest.h>

#include "CheckConfigAnswer.h"
#include "UpdateAddress.h"
#include "UpdateDescriptionText.h"
#include "UpdateServiceForm.h"
#include "VersionNumber.h"

namespace {

const char* const kBoth =
    "<html><body><DIV>application<p>New reports</p></DIV><DIV>firmware<p>Faster meter</p></DIV></body></html>";

TEST(CheckConfigAnswerTest, FieldsAndSections) {
  struct Case {
    const char* text;
    bool parsed;
    bool describes;
    std::optional<std::string> sw, mt;
    int fileSize;
  } cases[] = {
      {"2.0;x;1.0;0;0", false, false, std::nullopt, std::nullopt, 0},  // fewer than seven fields
      {"", false, false, std::nullopt, std::nullopt, 0},
      // Four parts: the second is the application section, the third the firmware section.
      {"2.0;headDIVapplication<p>New</p>DIVfirmware<p>Fast</p>DIVtail;1.2;1;3;5000000;F1;extra", true, true,
       "headDIVapplication<p>New</p>DIVtail", "headDIVfirmware<p>Fast</p>DIVtail", 5000000},
      // Sections in DIV elements come back as documents of their own.
      {"2.0;<html><body><DIV>application<p>New</p></DIV><DIV>firmware<p>Fast</p></DIV></body></html>;1;0;0;1;F",
       true, true, "<html><body><DIV>application<p>New</p></DIV></body></html>",
       "<html><body><DIV>firmware<p>Fast</p></DIV></body></html>", 1},
      // An application section without "<p>" gives no software label.
      {"2.0;headDIVapplication onlyDIVfirmware<p>x</p>DIVtail;1.2;0;0;12;F", true, true, std::nullopt,
       "headDIVfirmware<p>x</p>DIVtail", 12},
      // Neither section.
      {"2.0;nothing to see;1.2;0;0; 42abc;F", true, false, std::nullopt, std::nullopt, 42},
      // A later part naming a section replaces an earlier one.
      {"2.0;aDIVfirmware<p>1</p>DIVfirmware<p>2</p>DIVz;1;0;0;x;F", true, true, std::nullopt, "aDIVfirmware<p>2</p>DIVz",
       0},
      // Case matters: "Firmware" is not a section.
      {"2.0;aDIVFirmware<p>1</p>DIVz;1;0;0;-5;F", true, false, std::nullopt, std::nullopt, -5},
  };
  for (const Case& c : cases) {
    std::optional<CheckConfigAnswer> answer = CheckConfigAnswer::parse(c.text);
    ASSERT_EQ(answer.has_value(), c.parsed) << c.text;
    if (!answer) continue;
    EXPECT_EQ(answer->avlVersion, "2.0");
    EXPECT_EQ(answer->describesUpdate, c.describes) << c.text;
    EXPECT_EQ(answer->swUpdateLabel, c.sw) << c.text;
    EXPECT_EQ(answer->mtUpdateLabel, c.mt) << c.text;
    EXPECT_EQ(answer->fileSize, c.fileSize) << c.text;
  }
  std::optional<CheckConfigAnswer> full = CheckConfigAnswer::parse("3.1;d;2.4; 7;9 ;100;F7;more;fields");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->reqdSoftVersion, "2.4");
  EXPECT_EQ(full->reqdRestart, 7);
  EXPECT_EQ(full->importance, 9);
  EXPECT_EQ(full->reqdFarmware, "F7");
}

TEST(CheckConfigAnswerTest, NumbersAreClampedToInt) {
  EXPECT_EQ(CheckConfigAnswer::leadingInteger("99999999999999999999"), INT_MAX);
  EXPECT_EQ(CheckConfigAnswer::leadingInteger("-99999999999999999999"), INT_MIN);
  EXPECT_EQ(CheckConfigAnswer::leadingInteger("  12MB"), 12);
  EXPECT_EQ(CheckConfigAnswer::leadingInteger("MB"), 0);
}

TEST(VersionNumberTest, ComparesAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"1.9", "1.10", -1},  {"1.10", "1.9", 1},   {"2.1", "2.1", 0},     {"02.1", "2.1", 0},
      {"2.1", "2.1.0", 0},  {"2.1", "2.1.1", -1}, {"V1.2", "V1.12", -1}, {"1.0.beta", "1.0.1", -1},
      {" 3.0 ", "3.0", 0},  {"", "1", -1},        {"10", "9", 1},        {"123456789012345678901", "2", 1},
  };
  for (const Case& c : cases) {
    int order = VersionNumber::compare(c.a, c.b);
    EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " vs " << c.b;
  }
}

TEST(UpdateAddressTest, OnlyHttpsAddressesOnTheServiceHostAreAccepted) {
  const std::string host = "update.example:8443";
  struct Case {
    const char* answer;
    std::optional<std::string> accepted;
  } cases[] = {
      {"https://update.example:8443/packages/p.zip", "https://update.example:8443/packages/p.zip"},
      {"  https://UPDATE.example:8443/p.zip\r\n", "https://UPDATE.example:8443/p.zip"},
      {"http://update.example:8443/p.zip", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"https://elsewhere.example:8443/p.zip", std::nullopt},
      {"https://update.example/p.zip", std::nullopt},  // another port
      {"https://user:pw@update.example:8443/p.zip", std::nullopt},
      {"https://update.example:8443/p.zip#x", std::nullopt},
      {"https://update.example:8443/p zip", std::nullopt},
      {"https://update.example:8443/p\x01.zip", std::nullopt},
      {"", std::nullopt},
      {"p.zip", std::nullopt},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(UpdateAddress::checkedDownloadAddress(c.answer, host, &why), c.accepted) << c.answer;
    if (!c.accepted) { EXPECT_FALSE(why.empty()) << c.answer; }
  }
  EXPECT_TRUE(UpdateAddress::checkedDownloadAddress("https://u.example/p", "u.example"));
  EXPECT_TRUE(UpdateAddress::checkedDownloadAddress("https://u.example:443/p", "u.example"));
  EXPECT_EQ(UpdateAddress::servletAddress("u.example", "GetURLServlet"), "https://u.example/USSFinal2/GetURLServlet");
}

TEST(UpdateAddressTest, LearnMoreLinkEncodesMeterText) {
  EXPECT_EQ(UpdateAddress::learnMoreAddress("www.example", "EN_US", "1.0.0", "", "01.2 beta&x=1"),
            "http://www.example/learn?pcapplanguage=EN_US&pcappversion=1.0.0&meterlanguage="
            "&meterswversion=01.2%20beta%26x%3D1");
}

UpdateRequestDetails sampleDetails() {
  UpdateRequestDetails d;
  d.requestKey = "k%25AB_1";
  d.legacyMeter = true;
  d.softVer = "01.02";
  d.recoveryFlagVersion = ".0";
  d.currentVersion = "1.0.0";
  d.osVersion = "12.5";
  d.processorVersion = "Intel Core i5";
  d.pcAppName = "vantrel-obrixa";
  d.pcAppTimeZone = "Europe";
  d.pcAppLanguage = "English";
  d.serialNo = "DOS&seckey=x";
  d.meterLang = "en_GB";
  d.meterHardwareVersion = 3;
  d.ipAddress = "10.0.0.5";
  d.dateTime = "20260314 09:26";
  return d;
}

TEST(UpdateServiceFormTest, BodiesInTheServicesOrderWithEveryValueEncoded) {
  UpdateRequestDetails d = sampleDetails();
  EXPECT_EQ(UpdateServiceForm::checkConfig(d).body(),
            "appID=0002&seckey=k%25AB_1&frmVersion=NI_01.02.0&appVersion=1.0.0&osName=Linux&osVersion=12.5"
            "&processorVersion=Intel%20Core%20i5&servicePackVer=NA&pcAppName=vantrel-obrixa&pcAppTimeZone=Europe"
            "&pcAppLanguage=English&meterID=DOS%26seckey%3Dx&meterMode=NA&meterVersion=NA&meterLang=en_GB"
            "&meterHardwareVersion=3");
  EXPECT_EQ(UpdateServiceForm::getURL(d, "2.0").body(),
            "appID=0002&seckey=k%25AB_1&version=2.0&dateTime=20260314%2009%3A26&userID=001"
            "&meterID=DOS%26seckey%3Dx&ip=10.0.0.5");
  EXPECT_EQ(UpdateServiceForm::statusUpdate(d, 2).body(),
            "appID=0001&seckey=k%25AB_1&userID=001&dateTime=20260314%2009%3A26&currentVersion=1.0.0"
            "&downloadStatus=2&ip=10.0.0.5&meterID=100&osName=Linux&osVersion=12.5"
            "&processorVersion=Intel%20Core%20i5&servicePackVer=NA&pcAppName=vantrel-obrixa"
            "&pcAppTimeZone=Europe&pcAppLanguage=English&meterID=DOS%26seckey%3Dx&meterModel=NA&meterVersion=NA"
            "&meterLang=en_GB&meterHardwareVersion=3");
  std::string logged = UpdateServiceForm::checkConfig(d).loggableBody();
  EXPECT_EQ(logged.find("seckey="), std::string::npos);
  EXPECT_EQ(logged.find("k%25AB_1"), std::string::npos);
  EXPECT_EQ(logged.rfind("appID=0002&frmVersion=", 0), 0u);
}

TEST(UpdateDescriptionTextTest, HtmlBecomesPlainText) {
  struct Case {
    const char* html;
    const char* text;
  } cases[] = {
      {kBoth, "application\n\nNew reports\n\nfirmware\n\nFaster meter"},
      {"<p>Fixes:</p><ul><li>Clock&nbsp;sync</li><li>Tags &amp; notes</li></ul>",
       "Fixes:\n\n- Clock sync\n- Tags & notes"},
      {"Line one<br>Line   two<BR/>&lt;b&gt; &#233;t&#xE9; &bogus; &#x110000;",
       "Line one\nLine two\n<b> \xC3\xA9t\xC3\xA9 &bogus; \xEF\xBF\xBD"},
      {"<script>alert('x')</script>Safe<style>p{}</style> text<!-- hidden -->", "Safe text"},
      {"Unfinished <b", "Unfinished"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(UpdateDescriptionText::plainText(c.html), c.text) << c.html;
}

}  // namespace
