/*
 * Feeds "$" command lines to a DosaltoCommandLayer and checks both the framed replies and the
 * DosaltoMeterModel behind them. The layer works on the test's own model, so a set command shows
 * up in the model's fields, and a field changed by the test shows up in the next query. A line
 * that ends a command yields a reply, while one that leaves it waiting for more yields none; a
 * quiet gap, an end marker or a further command can then finish it. Replies go through one helper
 * that checks the checksum and status before the data lines are compared.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "DosaltoCommandLayer.h"
#include "DosaltoScenario.h"

namespace {

// The data lines of a reply, after checking its frame: byte-sum checksum and status line.
std::vector<std::string> dataLines(const std::string& reply, bool expectOk = true) {
  size_t cksm = reply.find("CKSM:");
  EXPECT_NE(cksm, std::string::npos) << reply;
  // The sum covers every byte before "CKSM:", line ends included. The cast matters for
  // Windows-1252 letters: where char is signed, 0xE4 would otherwise count as a negative number.
  unsigned sum = 0;
  for (size_t i = 0; i < cksm; ++i) sum += static_cast<unsigned char>(reply[i]);
  size_t end = reply.find("\r\n", cksm);
  // The 5 skips "CKSM:", and the digits up to the line end are read as hexadecimal.
  EXPECT_EQ(std::stoul(reply.substr(cksm + 5, end - cksm - 5), nullptr, 16), sum) << reply;
  // The status must be all that is left, so a second reply or stray bytes behind it fail here.
  // Joined replies have to be split before they are passed in.
  EXPECT_EQ(reply.substr(end + 2), expectOk ? "CMD OK\r\n" : "CMD Fail!\r\n");
  std::vector<std::string> lines;
  // Each data line ends with CR LF, so the last step lands exactly on cksm. A reply without data
  // starts with "CKSM:" and gives an empty list.
  for (size_t at = 0; at < cksm;) {
    size_t lf = reply.find("\r\n", at);
    lines.push_back(reply.substr(at, lf - at));
    at = lf + 2;
  }
  return lines;
}

// The starting state for most tests here. Later tests compare against these values to show that a
// refused command changed nothing, such as month 3, hour 14, the reminder at 12:30 and the 4-byte
// theme, so a change here must be carried over to them.
DosaltoMeterModel smallMeter() {
  DosaltoMeterModel m;
  m.serialNumber = "DOS123";
  m.softwareVersion = "02.10.07";
  m.recoveryFlag = 1;
  m.month = 3, m.day = 9, m.year = 26, m.hour = 14, m.minute = 5;
  m.firstName = "Ann", m.lastName = "Berg", m.middleName = "C", m.patientId = "ID-7";
  m.reminderTexts[0] = {3, "Lunch"};
  m.reminders[0] = {1, 1, 1, 12, 30};
  m.reminderOrder = {3, 1};
  m.weeklyTrend = {1, 70, 180, 12, 7, 26, 9, 0, 0};
  m.languages = {{0, 1}, {4, 0}};
  m.insulinLogging = {1, 0};
  m.carbRatio = {{10, 11, 12, 13, 14}, 1};
  m.bgTargetRange = {{90, 91, 92, 93, 94}, {130, 131, 132, 133, 134}, 2};
  m.mealDoses = {6, 8, 9};
  m.tagTable = 2, m.tagLanguage = 3;
  m.tagOrder = {4, 1, 2};
  m.tagTables[2].info = 7;
  m.tagTables[2].tags[0] = {1, "Fasting"};
  m.customTheme = {0x42, 0x4D, 0x01, 0xFF};
  m.results.push_back({0, 5, 3, 8, 26, 7, 30, 1, {"0", "0", "3", "1", "0", "HI", "1", "0"}});
  m.results.push_back({2, 6, 3, 8, 26, 22, 0, 1, {"1", "40"}});
  return m;
}

TEST(DosaltoCommandLayerTest, QueriesAnswerFromTheModelWithChecksummedReplies) {
  DosaltoMeterModel model = smallMeter();
  DosaltoCommandLayer layer(model);
  struct Case {
    const char* command;
    std::vector<std::string> lines;
  } cases[] = {
      {"$serlnum?", {"DOS123"}},
      {"$swver?", {"02.10.07", "1"}},
      {"$date?", {"3,9,26"}},
      {"$time?", {"14,5"}},
      {"$ptname?", {"Ann,Berg,C"}},
      {"$ptid?", {"ID-7"}},
      {"$rmdstrorder?", {"3,1"}},
      {"$wktrend?", {"1,70,180,12,7,26,9,0,0"}},
      {"$alllang?", {"0,1,4,0"}},
      {"$inslog?", {"1,0"}},
      {"$mlcalget,3", {"6,8,9"}},
      {"$carbratio?", {"0,10", "1,11", "2,12", "3,13", "4,14", "1"}},
      {"$bgtgrng?", {"0,90,130", "1,91,131", "2,92,132", "3,93,133", "4,94,134", "2"}},
      {"$taglang?", {"2,3"}},
      {"$tagorder?", {"2,4,1,2"}},
      {"$custthm?", {"42 4D 01 FF"}},
      {"$result?", {"0,5,3,8,26,7,30,1,0,0,3,1,0,HI,1,0", "2,6,3,8,26,22,0,1,1,40"}},
      {"$frststrt?", {"1"}},
  };
  // The cases run on one layer in turn, so a query that altered the model could upset a later
  // case.
  for (const Case& c : cases) {
    auto reply = layer.onLine(std::string(c.command) + "\r\n");
    ASSERT_TRUE(reply.has_value()) << c.command;
    EXPECT_EQ(dataLines(*reply), c.lines) << c.command;
  }
  auto reminders = layer.onLine("$getrmndr,0\r\n");
  ASSERT_TRUE(reminders);
  auto lines = dataLines(*reminders);
  // The reply lists all twelve reminder slots, and unused ones come as zeros rather than being
  // left out.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], "1,1,1,12,30");
  EXPECT_EQ(lines[11], "0,0,0,0,0");
  auto tags = layer.onLine("$gettags,2,2\r\n");
  ASSERT_TRUE(tags);
  lines = dataLines(*tags);
  // Two header lines, the table's number and its info value, come before the eleven tags T1 to
  // T11. An empty tag still has its line.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "2");
  EXPECT_EQ(lines[1], "7");
  EXPECT_EQ(lines[2], "T1=1,Fasting");
  EXPECT_EQ(lines[12], "T11=0,");
}

TEST(DosaltoCommandLayerTest, SetCommandsChangeWhatLaterQueriesAnswer) {
  DosaltoMeterModel model = smallMeter();
  DosaltoCommandLayer layer(model);
  // The cases share one meter and their changes add up. Several set only part of a record, and the
  // query shows that the rest survives: "$wktrend,0,80,170" replaces the first three values and
  // keeps 12,7,26,9,0,0, and "$mlcalset,1,3" turns 6,8,9 into 6,3,9.
  struct Case {
    const char* set;
    const char* query;
    std::vector<std::string> after;
  } cases[] = {
      {"$date,12,31,27", "$date?", {"12,31,27"}},
      {"$time,0,59", "$time?", {"0,59"}},
      {"$ptname,Eva,Lund,K", "$ptname?", {"Eva,Lund,K"}},
      {"$ptname,Mary  Ann , Van der Berg,K", "$ptname?", {"Mary  Ann , Van der Berg,K"}},
      {"$ptid,NEW-1", "$ptid?", {"NEW-1"}},
      {"$lang,4", "$lang?", {"4"}},
      {"$inslog,0,1", "$inslog?", {"0,1"}},
      {"$wktrend,0,80,170", "$wktrend?", {"0,80,170,12,7,26,9,0,0"}},
      {"$carbratio,2,20,0", "$carbratio?", {"0,10", "1,11", "2,20", "3,13", "4,14", "0"}},
      {"$mlcalset,1,3", "$mlcalget,3", {"6,3,9"}},
      {"$bgtgrng,4,70,190,1", "$bgtgrng?", {"0,90,130", "1,91,131", "2,92,132", "3,93,133", "4,70,190", "1"}},
      {"$taglang,5,1", "$taglang?", {"5,1"}},
      {"$tagorder,5,3,2", "$tagorder?", {"5,3,2"}},
      {"$rmdstrorder,2,1,3", "$rmdstrorder?", {"2,1,3"}},
  };
  for (const Case& c : cases) {
    auto reply = layer.onLine(std::string(c.set) + "\r\n");
    ASSERT_TRUE(reply) << c.set;
    // A successful set command answers with checksum and status only, so the checksum is that of
    // no bytes, 0.
    EXPECT_TRUE(dataLines(*reply).empty()) << c.set;
    auto answer = layer.onLine(std::string(c.query) + "\r\n");
    ASSERT_TRUE(answer) << c.query;
    EXPECT_EQ(dataLines(*answer), c.after) << c.set;
  }
  // Only the first commas separate fields; the text is everything after the tag number, with its
  // own comma. Tags count from 1 in the command and from 0 in the model, so tag 2 is tags[1].
  auto settag = layer.onLine("$settag,5,2,Gym, evening\r\n");
  ASSERT_TRUE(settag);
  dataLines(*settag);
  EXPECT_EQ(model.tagTables[5].tags[1].text, "Gym, evening");
  EXPECT_EQ(model.tagTables[5].tags[1].k, 1);
}

TEST(DosaltoCommandLayerTest, RefusesBadValuesAndUnknownCommandsWithoutChangingTheModel) {
  DosaltoMeterModel model = smallMeter();
  DosaltoCommandLayer layer(model);
  // Each line breaks one rule: month 13, year 42, 30 February, hour 24, a missing minute, carb
  // ratio slot 5 where 0 to 4 exist, tag 12 of 11, and two unknown words. All are still answered,
  // with a failure status.
  for (const char* bad : {"$date,13,1,26", "$date,1,1,42", "$date,2,30,26", "$time,24,0", "$time,1", "$carbratio,5,1,1",
                          "$settag,2,12,x", "$nosuchthing?", "$frobnicate,1"}) {
    auto reply = layer.onLine(std::string(bad) + "\r\n");
    ASSERT_TRUE(reply) << bad;
    EXPECT_TRUE(dataLines(*reply, false).empty()) << bad;
  }
  EXPECT_EQ(model.month, 3);
  EXPECT_EQ(model.hour, 14);
  // The last valid slot, next to the refused index 5.
  EXPECT_EQ(model.carbRatio.values[4], 14);
}

TEST(DosaltoCommandLayerTest, InjectedFaultsHitOnlyTheirCommandAndWearOff) {
  DosaltoMeterModel model = smallMeter();
  DosaltoCommandLayer layer(model);
  // Faults are keyed by the command word without "$", and the "?" belongs to the word, so a query
  // and its set command are counted apart. Each number says how many commands are hit before the
  // meter behaves again.
  layer.faults().noAnswer["serlnum?"] = 1;
  layer.faults().fail["date?"] = 2;
  layer.faults().badChecksum["time?"] = 1;
  EXPECT_FALSE(layer.onLine("$serlnum?\r\n").has_value());
  EXPECT_EQ(dataLines(*layer.onLine("$serlnum?\r\n")), std::vector<std::string>{"DOS123"});
  EXPECT_TRUE(dataLines(*layer.onLine("$date?\r\n"), false).empty());
  EXPECT_TRUE(dataLines(*layer.onLine("$date?\r\n"), false).empty());
  EXPECT_EQ(dataLines(*layer.onLine("$date?\r\n")), std::vector<std::string>{"3,9,26"});
  std::string bad = *layer.onLine("$time?\r\n");
  // The data arrives intact and only the checksum is off by one: the bytes add up to 221 (DD), and
  // the reply says 222 (DE). dataLines() would reject this reply, so it is taken apart by hand.
  EXPECT_EQ(bad.substr(0, 6), "14,5\r\n");
  size_t cksm = bad.find("CKSM:");
  EXPECT_EQ(std::stoul(bad.substr(cksm + 5), nullptr, 16), unsigned('1' + '4' + ',' + '5' + '\r' + '\n') + 1);
  EXPECT_EQ(dataLines(*layer.onLine("$time?\r\n")), std::vector<std::string>{"14,5"});

  // Leaving the bus is decided on command lines only, once per count.
  layer.faults().unplug["ptname"] = 1;
  EXPECT_FALSE(layer.unplugsOn("$ptname?\r\n")) << "another word";
  EXPECT_FALSE(layer.unplugsOn("ptname,1\r\n")) << "not a command line";
  EXPECT_TRUE(layer.unplugsOn("$ptname,Ann,Berg,C\r\n"));
  EXPECT_FALSE(layer.unplugsOn("$ptname,Ann,Berg,C\r\n"));
}

// A command failed by the fault answers "CMD Fail!" and changes nothing, so a later read tells
// a write that took from one that did not; the same command then succeeds.
TEST(DosaltoCommandLayerTest, AFailedCommandLeavesTheMeterAsItWas) {
  DosaltoMeterModel model = smallMeter();
  DosaltoCommandLayer layer(model);
  // One failure for each word, used up by the first pass of the loop below. The second pass sends
  // the same commands and must succeed.
  for (const char* word : {"ptname", "date", "settag", "deltags", "rmndrstr"}) layer.faults().fail[word] = 1;
  const std::vector<std::vector<std::string>> commands = {
      {"$ptname,Eva,Dahl,D"},
      {"$date,12,24,27"},
      {"$settag,2,1,Gym"},
      {"$deltags,0"},
      {"$rmndrstr,0", "1,One", "2,Two", "3,Three", "4,Four", "5,Five", "6,Six", "7,Seven", "8,Eight", "9,Nine"},
  };
  for (bool failing : {true, false}) {
    for (const auto& lines : commands) {
      std::optional<std::string> reply;
      // Only the reply to the last line is kept. For the reminder texts that is the ninth text
      // line, because the lines before it leave the command unfinished.
      for (const std::string& line : lines) reply = layer.onLine(line + "\r\n");
      ASSERT_TRUE(reply) << lines[0];
      EXPECT_TRUE(dataLines(*reply, !failing).empty()) << lines[0];
    }
    SCOPED_TRACE(failing ? "failed" : "answered");
    EXPECT_EQ(model.firstName, failing ? "Ann" : "Eva");
    EXPECT_EQ(model.month, failing ? 3 : 12);
    EXPECT_EQ(model.reminderTexts[0].text, failing ? "Lunch" : "One");
    // Answered, the tag is set and then the table emptied.
    EXPECT_EQ(model.tagTables[2].tags[0].text, failing ? "Fasting" : "");
  }
}

TEST(DosaltoCommandLayerTest, MultiLineCommandsAreCollectedBeforeTheyAreAnswered) {
  DosaltoMeterModel model = smallMeter();
  DosaltoCommandLayer layer(model);

  // A 20-byte theme arrives as two lines, the second filled up with ff.
  EXPECT_FALSE(layer.onLine("$custthm\r\n"));
  EXPECT_FALSE(layer.onLine("00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\r\n"));
  EXPECT_FALSE(layer.onLine("10 11 12 13 ff ff ff ff ff ff ff ff ff ff ff ff\r\n"));
  auto theme = layer.onLine("END\r\n");
  ASSERT_TRUE(theme);
  dataLines(*theme);
  // The filling is stored with the theme, since nothing in the command tells the real length: two
  // lines of 16 bytes give 32. Byte 19 is the last one meant and byte 20 the first ff.
  ASSERT_EQ(model.customTheme.size(), 32u);
  EXPECT_EQ(model.customTheme[19], 0x13);
  EXPECT_EQ(model.customTheme[20], 0xFF);

  // Reminder texts: nine lines follow the command.
  EXPECT_FALSE(layer.onLine("$rmndrstr,0\r\n"));
  // Eight lines leave the command open and the ninth answers it, without an end marker. Each text
  // is all that follows the first comma, so it can hold commas itself.
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(layer.onLine(std::to_string(i + 1) + ",Text " + std::to_string(i) + "\r\n"));
  auto texts = layer.onLine("9,Last, with comma\r\n");
  ASSERT_TRUE(texts);
  dataLines(*texts);
  EXPECT_EQ(model.reminderTexts[8].number, 9);
  EXPECT_EQ(model.reminderTexts[8].text, "Last, with comma");

  // Reminders have no end marker: the next command ends them, and its reply follows theirs.
  EXPECT_FALSE(layer.onLine("$rmndr,0\r\n"));
  EXPECT_FALSE(layer.onLine("1,2,1,6,45\r\n"));
  EXPECT_FALSE(layer.onLine("3,1,0,20,0\r\n"));
  auto both = layer.onLine("$serlnum?\r\n");
  ASSERT_TRUE(both);
  // Cuts behind the first status line, whose 8 characters include the line end. Each half is a
  // full reply with its own checksum.
  size_t split = both->find("CMD OK\r\n") + 8;
  EXPECT_TRUE(dataLines(both->substr(0, split)).empty());
  EXPECT_EQ(dataLines(both->substr(split)), std::vector<std::string>{"DOS123"});
  EXPECT_EQ(model.reminders[0].type, 1);
  EXPECT_EQ(model.reminders[1].hour, 20);
  EXPECT_EQ(model.reminders[2].type, 0) << "slots not sent are emptied";

  // ... or a quiet gap does.
  EXPECT_FALSE(layer.onLine("$rmndr,0\r\n"));
  EXPECT_FALSE(layer.onLine("2,3,1,8,15\r\n"));
  EXPECT_TRUE(layer.hasPending());
  auto flushed = layer.onQuiet();
  ASSERT_TRUE(flushed);
  EXPECT_TRUE(dataLines(*flushed).empty());
  EXPECT_EQ(model.reminders[0].minute, 15);
  // Slot 1 held type 3 from the command before. One reminder line now replaces the whole list, so
  // that slot is emptied too.
  EXPECT_EQ(model.reminders[1].type, 0);
  // A command of several lines is recorded as one entry, its lines joined by CR LF and the last
  // line end left off.
  EXPECT_EQ(layer.received().back(), "$rmndr,0\r\n2,3,1,8,15");
}

TEST(DosaltoCommandLayerTest, MalformedThemeOrReminderLinesAreRefused) {
  DosaltoMeterModel model = smallMeter();
  DosaltoCommandLayer layer(model);
  layer.onLine("$custthm\r\n");
  layer.onLine("00 zz\r\n");
  // The bad hex pair came on the line before, but the refusal is given only at the end marker, as
  // the single reply to the whole command.
  EXPECT_TRUE(dataLines(*layer.onLine("END\r\n"), false).empty());
  EXPECT_EQ(model.customTheme.size(), 4u) << "the old theme stays";
  layer.onLine("$rmndr,0\r\n");
  layer.onLine("1,2,3\r\n");
  // The line has three values where a reminder has five. Here the quiet gap closes the command, so
  // it also brings the refusal.
  EXPECT_TRUE(dataLines(*layer.onQuiet(), false).empty());
  EXPECT_EQ(model.reminders[0].hour, 12);
}

// A host that pauses between the lines of a picture (a loaded computer) must not have the meter
// keep the first lines only and take the rest as commands of their own.
TEST(DosaltoCommandLayerTest, APictureWaitsForItsEndMarkerThroughQuietGaps) {
  DosaltoMeterModel model = smallMeter();
  DosaltoCommandLayer layer(model);
  EXPECT_FALSE(layer.onLine("$custthm\r\n"));
  // The bytes as sent, 3 lines of 16 from 0x42 to 0x71, to compare with the stored theme at the
  // end.
  std::vector<unsigned char> sent;
  for (int line = 0; line < 3; ++line) {
    // The first gap falls right after the command, before any data has come, and the later ones
    // between lines.
    EXPECT_FALSE(layer.onQuiet()) << "a gap before line " << line;
    std::string text;
    for (int i = 0; i < 16; ++i) {
      const int value = 0x42 + line * 16 + i;
      sent.push_back(static_cast<unsigned char>(value));
      // Room for a space, two digits and the closing zero. That is enough because the values stay
      // below 0x100.
      char hex[4];
      snprintf(hex, sizeof hex, i == 0 ? "%02x" : " %02x", value);
      text += hex;
    }
    EXPECT_FALSE(layer.onLine(text + "\r\n"));
  }
  // Full lines and a pause are no end either: the picture stays pending until "END".
  EXPECT_FALSE(layer.onQuiet());
  EXPECT_TRUE(layer.hasPending());
  auto reply = layer.onLine("END\r\n");
  ASSERT_TRUE(reply);
  dataLines(*reply);
  EXPECT_EQ(model.customTheme, sent);
  EXPECT_EQ(layer.received().size(), 1u) << "one command, nothing taken from the picture's lines";
}

// The reminder texts always come as nine lines: a pause after any of them is no end.
TEST(DosaltoCommandLayerTest, ReminderTextsWaitForTheirNinthLineThroughQuietGaps) {
  DosaltoMeterModel model = smallMeter();
  DosaltoCommandLayer layer(model);
  EXPECT_FALSE(layer.onLine("$rmndrstr,0\r\n"));
  for (int i = 1; i < 9; ++i) {
    EXPECT_FALSE(layer.onQuiet()) << "a gap before line " << i;
    EXPECT_FALSE(layer.onLine(std::to_string(i) + ",Text " + std::to_string(i) + "\r\n"));
  }
  // Eight texts are in and the command still waits, so the gap before the last line must not
  // answer it.
  EXPECT_FALSE(layer.onQuiet());
  auto reply = layer.onLine("9,Evening walk\r\n");
  ASSERT_TRUE(reply);
  dataLines(*reply);
  EXPECT_EQ(model.reminderTexts[0].text, "Text 1");
  EXPECT_EQ(model.reminderTexts[8].text, "Evening walk");
  EXPECT_EQ(layer.received().size(), 1u) << "one command, nothing taken from its lines";
}

// "Aino Mäkinen" with the note "Café" and the reminder text "Übung".
DosaltoMeterModel finnishMeter() {
  DosaltoMeterModel m;
  m.firstName = "Aino", m.lastName = "M\xC3\xA4kinen", m.middleName = "\xC3\x96", m.patientId = "\xE2\x82\xAC-12";
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit, the
  // "b" of "bung" would become part of it. The same holds for the other split strings below.
  m.reminderTexts[0] = {0, "\xC3\x9C" "bung"};
  m.tagTable = 1, m.tagOrder = {1};
  m.tagTables[1].tags[0] = {1, "Caf\xC3\xA9"};
  return m;
}

// The reply to a command of one or more lines, as the meter sends it.
std::string replyTo(DosaltoCommandLayer& layer, const std::vector<std::string>& lines) {
  std::string reply;
  for (const std::string& line : lines) {
    if (auto part = layer.onLine(line + "\r\n")) reply += *part;
  }
  // Closes a command that still waits for more lines, so a caller gets its reply without sending a
  // further command or a gap.
  if (auto rest = layer.flushPending()) reply += *rest;
  return reply;
}

TEST(DosaltoCommandLayerTest, QueriesSendTextsAsWindows1252WithTheChecksumOfThoseBytes) {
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
    // dataLines() sums the bytes as received, so a checksum taken over the model's UTF-8 would
    // fail here: "ä" is the single byte E4 in the reply but C3 A4 in the model.
    std::vector<std::string> lines = dataLines(replyTo(layer, {c.command}));
    ASSERT_FALSE(lines.empty()) << c.command;
    size_t at = std::string(c.command) == "$gettags,1,1" ? 2 : 0;  // after the table's two header lines
    EXPECT_EQ(lines[at], c.line) << c.command;
  }
  // Twenty characters of a reminder text are twenty bytes, however long their UTF-8 is.
  model.reminderTexts[1] = {0, "\xC3\x9C" "bungs\xC3\xBC" "berwachungszeit"};  // 22 characters
  // The text has 22 characters and 24 bytes of UTF-8. Converting first and then cutting at 20
  // drops "it"; cutting the UTF-8 at 20 bytes would lose "zeit". The new text is picked up
  // straight from the model.
  EXPECT_EQ(dataLines(replyTo(layer, {"$getrmndrst,0"}))[1], "0,\xDC" "bungs\xFC" "berwachungsze");
}

TEST(DosaltoCommandLayerTest, SetCommandsTakeWindows1252TextsAndTheModelKeepsUtf8) {
  DosaltoMeterModel model = finnishMeter();
  DosaltoCommandLayer layer(model);
  // The result of dataLines() is not needed; the call is there for its checks of checksum and "CMD
  // OK".
  dataLines(replyTo(layer, {"$ptname,Aino,J\xE4\xE4skel\xE4inen,\xD6"}));
  EXPECT_EQ(model.lastName, "J\xC3\xA4\xC3\xA4skel\xC3\xA4inen");
  dataLines(replyTo(layer, {"$ptid,\x80-99"}));
  EXPECT_EQ(model.patientId, "\xE2\x82\xAC-99");
  std::vector<std::string> texts = {"$rmndrstr,0", "0,\xC4ly"};
  // Eight empty texts fill the command up to its nine lines, so the last one brings the reply.
  for (int i = 1; i < 9; ++i) texts.push_back("0,");
  dataLines(replyTo(layer, texts));
  EXPECT_EQ(model.reminderTexts[0].text, "\xC3\x84ly");
  dataLines(replyTo(layer, {"$settag,1,2,S\xFC\xDF, sp\xE4t"}));
  EXPECT_EQ(model.tagTables[1].tags[1].text, "S\xC3\xBC\xC3\x9F, sp\xC3\xA4t");

  // The model's dump is UTF-8 and loads again as the same texts.
  DosaltoMeterModel back;
  std::string error;
  ASSERT_TRUE(parseDosaltoScenario(dosaltoScenarioJson(model), back, error)) << error;
  EXPECT_EQ(back.lastName, model.lastName);
  EXPECT_EQ(back.tagTables[1].tags[1].text, model.tagTables[1].tags[1].text);
}

TEST(DosaltoCommandLayerTest, TextBytesTheMeterCannotHoldFailTheCommandAndChangeNothing) {
  DosaltoMeterModel model = finnishMeter();
  DosaltoCommandLayer layer(model);
  // The whole model as text, so one comparison at the end covers every field the dump holds.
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
  // 0x81, 0x8D and 0x9D have no character in Windows-1252, and 0x7F is a control character. In the
  // first command only one name is bad, yet the other names must not be stored either.
  for (const auto& command : commands) {
    EXPECT_TRUE(dataLines(replyTo(layer, command), false).empty()) << command[0];
  }
  EXPECT_EQ(dosaltoScenarioJson(model), before) << "a refused text changes nothing, not even the texts before it";
}

}  // namespace

namespace {

// What the meter answers to one query (its data lines).
std::vector<std::string> ask(DosaltoCommandLayer& layer, const std::string& query) {
  auto reply = layer.onLine(query + "\r\n");
  // A command left unanswered gives an empty list, just like one answered without data.
  return reply ? dataLines(*reply) : std::vector<std::string>{};
}

}  // namespace

// The meter's clock runs on from where it was set, as a meter's does; the model keeps the clock
// as last set, which is what the host wrote.
TEST(DosaltoCommandLayerTest, TheMetersClockRunsFromWhereItWasSet) {
  DosaltoMeterModel model = smallMeter();
  model.month = 12, model.day = 31, model.year = 26, model.hour = 23, model.minute = 55;
  // The layer reads time through the lambda, which refers to this variable, so the test moves the
  // clock by adding to it and needs no waiting. Time counts from the layer's first look at 5000,
  // not from zero.
  int64_t nowMs = 5000;
  DosaltoCommandLayer layer(model, [&nowMs] { return nowMs; });
  struct Step {
    int64_t advanceMs;
    const char* set;  // nullptr: nothing set
    const char* date;
    const char* time;
  } steps[] = {
      {0, nullptr, "12,31,26", "23,55"},
      {59 * 1000, nullptr, "12,31,26", "23,55"},
      {1000, nullptr, "12,31,26", "23,56"},
      {5 * 60 * 1000, nullptr, "1,1,27", "0,1"},  // over midnight into the new year
      {0, "$time,8,30", "1,1,27", "8,30"},
      {90 * 1000, nullptr, "1,1,27", "8,31"},
      {0, "$date,2,28,27", "2,28,27", "8,31"},  // setting the date keeps the running time
      {16 * 3600 * 1000, nullptr, "3,1,27", "0,31"},
  };
  for (const Step& s : steps) {
    // Time moves before the set command, so a new clock value starts at the step's own moment. The
    // last step adds 16 hours to 8:31 on 28 February 2027, no leap year, and lands on 1 March at
    // 0:31.
    nowMs += s.advanceMs;
    if (s.set != nullptr) {
      EXPECT_TRUE(ask(layer, s.set).empty()) << s.set;
    }
    // Minutes turn over only when full: 59 seconds after 23:55 it is still 23:55, and one second
    // later 23:56.
    EXPECT_EQ(ask(layer, "$date?"), std::vector<std::string>{s.date}) << "after " << nowMs << " ms";
    EXPECT_EQ(ask(layer, "$time?"), std::vector<std::string>{s.time}) << "after " << nowMs << " ms";
  }
  // The model holds the clock as the host last set it.
  EXPECT_EQ(model.month, 2);
  EXPECT_EQ(model.day, 28);
  EXPECT_EQ(model.hour, 8);
  // The minute is 31 although the last "$time" said 8:30. Setting the date 90 seconds later also
  // stored the time the clock had reached, or it would have jumped back.
  EXPECT_EQ(model.minute, 31);

  // A test (or a scenario) setting the model's fields sets the clock there.
  model.hour = 6, model.minute = 0;
  // The fields now differ from what the layer last stored, so it takes 6:00 as a new start and
  // drops the time run so far. Two minutes later it answers 6,2, without a leading zero.
  EXPECT_EQ(ask(layer, "$time?"), std::vector<std::string>{"6,0"});
  nowMs += 120 * 1000;
  EXPECT_EQ(ask(layer, "$time?"), std::vector<std::string>{"6,2"});
}
