// Texts of the simulated insulin-calculator meter: scenarios hold UTF-8, the "$" commands carry
// Windows-1252 bytes both ways, and what the meter cannot hold is refused (a scenario naming the
// field, a set command with "CMD Fail!" and no change).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DosaltoCommandLayer.h"
#include "DosaltoScenario.h"

namespace {

// The data lines of a reply whose byte-sum checksum is right; its status in `ok`.
std::vector<std::string> replyLines(const std::string& reply, bool& ok) {
  size_t cksm = reply.find("CKSM:");
  EXPECT_NE(cksm, std::string::npos) << reply;
  unsigned sum = 0;
  for (size_t i = 0; i < cksm; ++i) sum += static_cast<unsigned char>(reply[i]);
  size_t end = reply.find("\r\n", cksm);
  EXPECT_EQ(std::stoul(reply.substr(cksm + 5, end - cksm - 5), nullptr, 16), sum) << reply;
  ok = reply.substr(end + 2) == "CMD OK\r\n";
  std::vector<std::string> lines;
  for (size_t at = 0; at < cksm;) {
    size_t lf = reply.find("\r\n", at);
    lines.push_back(reply.substr(at, lf - at));
    at = lf + 2;
  }
  return lines;
}

// "Aino Mäkinen" with the note "Café" and the reminder text "Übung".
DosaltoMeterModel finnishMeter() {
  DosaltoMeterModel m;
  m.firstName = "Aino", m.lastName = "M\xC3\xA4kinen", m.middleName = "\xC3\x96", m.patientId = "\xE2\x82\xAC-12";
  m.reminderTexts[0] = {0, "\xC3\x9C" "bung"};
  m.tagTable = 1, m.tagOrder = {1};
  m.tagTables[1].tags[0] = {1, "Caf\xC3\xA9"};
  return m;
}

struct Sent {
  bool ok = false;
  std::vector<std::string> lines;
};

Sent send(DosaltoCommandLayer& layer, const std::vector<std::string>& lines) {
  std::string reply;
  for (const std::string& line : lines) {
    if (auto part = layer.onLine(line + "\r\n")) reply += *part;
  }
  if (auto rest = layer.flushPending()) reply += *rest;
  Sent sent;
  sent.lines = replyLines(reply, sent.ok);
  return sent;
}

TEST(DosaltoMeterText, QueriesSendWindows1252WithTheChecksumOfThoseBytes) {
  DosaltoMeterModel model = finnishMeter();
  DosaltoCommandLayer layer(model);
  struct Case {
    const char* command;
    std::string line;
  } cases[] = {
      {"$ptname?", "Aino,M\xE4kinen,\xD6"},
      {"$ptid?", "\x80-12"},
      {"$getrmndrst,0", "0,\xDC" "bung"},
      {"$gettags,1,1", "T1=1,Caf\xE9"},
  };
  for (const Case& c : cases) {
    Sent sent = send(layer, {c.command});
    EXPECT_TRUE(sent.ok) << c.command;
    ASSERT_FALSE(sent.lines.empty()) << c.command;
    size_t at = std::string(c.command) == "$gettags,1,1" ? 2 : 0;  // after the table's two header lines
    EXPECT_EQ(sent.lines[at], c.line) << c.command;
  }
  // Twenty characters of a reminder text are twenty bytes, however long their UTF-8 is.
  model.reminderTexts[1] = {0, "\xC3\x9C" "bungs\xC3\xBC" "berwachungszeit"};  // 22 characters
  EXPECT_EQ(send(layer, {"$getrmndrst,0"}).lines[1], "0,\xDC" "bungs\xFC" "berwachungsze");
}

TEST(DosaltoMeterText, SetCommandsTakeWindows1252AndTheModelKeepsUtf8) {
  DosaltoMeterModel model = finnishMeter();
  DosaltoCommandLayer layer(model);
  EXPECT_TRUE(send(layer, {"$ptname,Aino,J\xE4\xE4skel\xE4inen,\xD6"}).ok);
  EXPECT_EQ(model.lastName, "J\xC3\xA4\xC3\xA4skel\xC3\xA4inen");
  EXPECT_TRUE(send(layer, {"$ptid,\x80-99"}).ok);
  EXPECT_EQ(model.patientId, "\xE2\x82\xAC-99");
  std::vector<std::string> texts = {"$rmndrstr,0", "0,\xC4ly"};
  for (int i = 1; i < 9; ++i) texts.push_back("0,");
  EXPECT_TRUE(send(layer, texts).ok);
  EXPECT_EQ(model.reminderTexts[0].text, "\xC3\x84ly");
  EXPECT_TRUE(send(layer, {"$settag,1,2,S\xFC\xDF, sp\xE4t"}).ok);
  EXPECT_EQ(model.tagTables[1].tags[1].text, "S\xC3\xBC\xC3\x9F, sp\xC3\xA4t");

  // The model's dump is UTF-8 and loads again as the same texts.
  DosaltoMeterModel back;
  std::string error;
  ASSERT_TRUE(parseDosaltoScenario(dosaltoScenarioJson(model), back, error)) << error;
  EXPECT_EQ(back.lastName, model.lastName);
  EXPECT_EQ(back.tagTables[1].tags[1].text, model.tagTables[1].tags[1].text);
}

TEST(DosaltoMeterText, BytesTheMeterCannotHoldFailTheCommandAndChangeNothing) {
  DosaltoMeterModel model = finnishMeter();
  DosaltoCommandLayer layer(model);
  const std::string before = dosaltoScenarioJson(model);
  std::vector<std::string> texts = {"$rmndrstr,0", "0,Fine"};
  texts.push_back("0,\xC5\x81ukasz");  // UTF-8 sent as it stands: 0x81 is no Windows-1252 character
  for (int i = 3; i < 9; ++i) texts.push_back("0,");
  const std::vector<std::vector<std::string>> commands = {
      {"$ptname,\xC5\x81ukasz,Nowak,A"},
      {"$ptname,Anna,No\x9Dwak,A"},
      {"$ptid,A\x7F"},
      texts,
      {"$settag,1,1,Caf\x8D"},
  };
  for (const auto& command : commands) {
    Sent sent = send(layer, command);
    EXPECT_FALSE(sent.ok) << command[0];
    EXPECT_TRUE(sent.lines.empty()) << command[0];
  }
  EXPECT_EQ(dosaltoScenarioJson(model), before) << "a refused text changes nothing, not even the texts before it";
}

// A scenario file of the small meter with one text changed.
std::string withText(void (*change)(DosaltoMeterModel&)) {
  DosaltoMeterModel model = finnishMeter();
  change(model);
  return dosaltoScenarioJson(model);
}

TEST(DosaltoMeterText, ScenarioTextsTheMeterCannotHoldAreRefusedNamingTheField) {
  struct Case {
    std::string json;
    std::vector<std::string> inError;
  } cases[] = {
      {R"({"lastName": "Łukasz"})", {"lastName", "U+0141"}},
      {R"({"firstName": "Anna,Maria"})", {"firstName", "\",\""}},
      {R"({"patientId": "A\u0081"})", {"patientId", "U+0081"}},
      {withText([](DosaltoMeterModel& m) { m.reminderTexts[1].text = "Walk\n"; }), {"reminderTexts[1].text", "U+000A"}},
      {withText([](DosaltoMeterModel& m) { m.tagTables[4].tags[1].text = "\xCE\xA3"; }),
       {"tagTables[4].tags[1].text", "U+03A3"}},
      {R"({"serialNumber": "DOS☃"})", {"serialNumber", "U+2603"}},
      // A scenario file is UTF-8: a raw Windows-1252 byte is no text of it.
      {"{\"lastName\": \"M\xE4kinen\"}", {"UTF-8"}},
  };
  for (const Case& c : cases) {
    DosaltoMeterModel model;
    model.lastName = "untouched";
    std::string error;
    EXPECT_FALSE(parseDosaltoScenario(c.json, model, error)) << c.json;
    for (const std::string& part : c.inError) EXPECT_NE(error.find(part), std::string::npos) << c.json << ": " << error;
    EXPECT_EQ(model.lastName, "untouched") << "a refused file changes nothing";
  }
  DosaltoMeterModel model;
  std::string error;
  ASSERT_TRUE(parseDosaltoScenario(dosaltoScenarioJson(finnishMeter()), model, error)) << error;
  EXPECT_EQ(model.lastName, "M\xC3\xA4kinen");
}

}  // namespace
