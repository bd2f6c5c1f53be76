// The application's meter link adapter reading a simulated meter through the real device server:
// devhubd, metersim with the default scenario on the socket bus, and the private device data.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "CLogBookTrnsFrmrRpt.h"
#include "DevhubdServer.h"
#include "DeviceDataMutex.h"
#include "DosaltoScenario.h"
#include "DosaltoSimMeter.h"
#include "Eventually.h"
#include "MRXDate.h"
#include "OQMALClient.h"
#include "stDeviceObject.h"

namespace {

using vantrel_test::DevhubdServer;
using vantrel_test::DosaltoSimMeter;

constexpr int kWaitSeconds = 60;

// devhubd, metersim playing the default scenario and the adapter with its private device data.
class AdapterEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string bus = server_.root() + "/usb-bus";
    ASSERT_EQ(0, mkdir(bus.c_str(), 0700));
    setenv("VANTREL_USB_BUS", bus.c_str(), 1);
    ASSERT_TRUE(server_.start({"-p", std::to_string(DevhubdServer::freePort())})) << server_.log();
    std::string scenarioFile = vantrel_test::defaultDosaltoScenario();
    std::string error;
    ASSERT_TRUE(loadDosaltoScenario(scenarioFile, scenario_, error)) << error;
    ASSERT_TRUE(sim_.start(bus, "meter1", scenarioFile)) << sim_.output();
    setenv("VANTREL_ROOT", server_.root().c_str(), 1);
    adapter_ = std::make_unique<OQMALClient>(device_.get(), mutex_);
    adapter_->setRetryInterval(50);
    ASSERT_EQ(0, adapter_->initMAL(5327));
    ASSERT_TRUE(until([this] { return device_->m_nIsDeviceConnected == 1 && device_->m_eFlag == kDevFlagFinished; }))
        << server_.log();
  }
  void TearDown() override {
    if (adapter_) adapter_->stopMAL();  // absent when the set-up failed early
    sim_.quit();
    EXPECT_EQ(0, server_.stop()) << server_.log();
    unsetenv("VANTREL_ROOT");
    unsetenv("VANTREL_USB_BUS");
  }

  // Waits, with the device data locked while it looks, until `done` holds.
  bool until(const std::function<bool()>& done) {
    return vantrel_test::eventually([&] {
      std::lock_guard<DeviceDataMutex> guard(mutex_);
      return done();
    }, kWaitSeconds * 1000);
  }
  // Runs a sending write of `commands` command ids as an editor does and waits for its end; true
  // when every command reads success.
  bool write(int commands, const std::function<void(stDeviceObject&)>& edit,
             const std::function<int(OQMALClient&)>& send) {
    {
      std::lock_guard<DeviceDataMutex> guard(mutex_);
      device_->nNumberOfCommands = commands;
      device_->m_eFlag = kDevFlagWriteRequested;
      edit(*device_);
      if (send(*adapter_) != 0) return false;
    }
    if (!until([this] { return device_->m_eFlag == kDevFlagFinished && !adapter_->writePending(); })) return false;
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    for (int i = 0; i < commands; ++i) {
      if (device_->nErrorValuesAgainstEachCommand[i] != 0) return false;
    }
    return true;
  }
  // Takes the meter off the bus and plugs it in again: the server reads it afresh, and so does
  // the adapter.
  void replugAndRead() {
    sim_.control("unplug");
    ASSERT_TRUE(until([this] { return device_->m_nIsDeviceConnected == 0; })) << server_.log();
    {
      std::lock_guard<DeviceDataMutex> guard(mutex_);
      device_->m_eFlag = kDevFlagIdle;
    }
    sim_.control("plug");
    ASSERT_TRUE(until([this] { return device_->m_nIsDeviceConnected == 1 && device_->m_eFlag == kDevFlagFinished; }))
        << server_.log();
  }
  DosaltoMeterModel meter() {
    DosaltoMeterModel model;
    std::string error;
    EXPECT_TRUE(sim_.model(model, error)) << error;
    return model;
  }

  DevhubdServer server_;
  DosaltoSimMeter sim_;
  DosaltoMeterModel scenario_;
  std::unique_ptr<stDeviceObject> device_ = std::make_unique<stDeviceObject>();
  DeviceDataMutex mutex_;
  std::unique_ptr<OQMALClient> adapter_;
};

TEST_F(AdapterEndToEnd, DefaultScenarioFillsTheDeviceDataAndWritesReachTheMeter) {
  {
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    const stDeviceObject& d = *device_;
    const DosaltoMeterModel& scenario = scenario_;
    EXPECT_STREQ(d.sz_SerialNumber, scenario.serialNumber.c_str());
    EXPECT_STREQ(d.szSoftwareVer_$swver, scenario.softwareVersion.c_str());
    EXPECT_STREQ(d.sz_FirstName_$ptname, scenario.firstName.c_str());
    EXPECT_STREQ(d.sz_SecondName_$ptname, scenario.lastName.c_str());
    EXPECT_STREQ(d.sz_PatientID_$ptid, scenario.patientId.c_str());
    struct Field {
      const char* name;
      int32_t actual, expected;
    } fields[] = {
        {"month", d.nMonth_$date, scenario.month},
        {"day", d.nDate_$date, scenario.day},
        {"year", d.nYear_$date, scenario.year},
        {"hour", d.nHour_$time, scenario.hour},
        {"minute", d.nMinutes_$time, scenario.minute},
        {"language", d.nLanguageID_$lang, scenario.language},
        {"units", d.nGluUnits_$gunits, scenario.glucoseUnits},
        {"theme", d.nActiveThemeNumber_$actthm, scenario.activeTheme},
        {"dose increment", d.nDoseIncRate_$insdose, scenario.doseIncrement},
        {"calculator", d.nStatusInsulinCalculator_$insenbl, scenario.calculatorActive},
        {"food units", d.nCalculateFoodEnter_$calfdent, scenario.foodUnits},
        {"carb ratio 1", d.nCarbRatioPerGrams_$carbgm[1], scenario.carbRatio.values[1]},
        {"target low 4", d.nTargetRatioLowRange_$bgtgrng[4], scenario.bgTargetRange.low[4]},
        {"meal dose 3", d.nUnitsOfInsulin_$mlcalset[2], scenario.mealDoses[2]},
        {"insulin on board", d.nEnableDisableInsulinInBody_$insdur, scenario.insulinOnBoard[0]},
        {"insulin duration", d.nInsulinDuration_$insdur, scenario.insulinOnBoard[1]},
        {"weekly low", d.nTargetRangeLow_$wktrend, scenario.weeklyTrend[1]},
        {"weekly high", d.nTargetRangeHigh_$wktrend, scenario.weeklyTrend[2]},
        {"tag table", d.nCurrentSTTable, scenario.tagTable},
        {"tag order count", d.nSmartTagNumber_$tagorder, static_cast<int32_t>(scenario.tagOrder.size())},
        {"reminder order count", d.nReminderStringOrderCount_$rmdstrorder,
         static_cast<int32_t>(scenario.reminderOrder.size())},
        {"first start", d.nFrstStrtUpSeq_$frststrt, scenario.firstStart},
        {"results", d.nRecordCnt, static_cast<int32_t>(scenario.results.size())},
    };
    for (const Field& f : fields) EXPECT_EQ(f.actual, f.expected) << f.name;
    int reminders = 0;
    for (const DosaltoReminder& r : scenario.reminders) reminders += r.type != 0;
    EXPECT_EQ(d.nReminderCount$getrmndr, reminders);
    EXPECT_STREQ(d.sz_str_$rmndrstr[0], scenario.reminderTexts[0].text.c_str());
    // Each reminder text is in the meter's language, so an editor sees none of them as changed.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(d.nLanguageID_$rmndrstr[i], d.nLanguageID_$lang) << "reminder text " << i;
    EXPECT_STREQ(d.szGetAllNotes_$gettags[scenario.tagTable - 1][0],
                 scenario.tagTables.at(scenario.tagTable).tags[0].text.c_str());
    // Every result, in the meter's order: kind, number and its main value.
    for (size_t i = 0; i < scenario.results.size(); ++i) {
      const DosaltoResult& r = scenario.results[i];
      ASSERT_EQ(d.nRecordType_$result[i], r.type) << i;
      EXPECT_EQ(d.nRecordNumber_$result[i], r.recordNumber) << i;
      EXPECT_EQ(d.nDate_$result[i], r.day) << i;
      if (r.type == 0) {
        EXPECT_EQ(d.nGlucoseResultVal_$result[i], std::stoi(r.rest[5])) << i;
      } else if (r.type == 1) {
        EXPECT_EQ(d.nGB_$result[i], std::stoi(r.rest[7])) << i;
      } else if (r.type == 2) {
        EXPECT_EQ(d.nInsulinBasal_$result[i] + d.nInsulinBolus_$result[i], std::stoi(r.rest[1])) << i;
      }
    }
  }
  // A staged and a sent write reach the meter, and their commands read success.
  ASSERT_TRUE(write(
      2,
      [](stDeviceObject& d) {
        strcpy(d.sz_FirstName_$ptname, "Ingrid");
        d.nDoseIncRate_$insdose = 2;
      },
      [](OQMALClient& adapter) {
        adapter.writeProfile(kWriteStageOnly);
        return adapter.writeInsDose(kWriteSend);
      }))
      << server_.log();
  DosaltoMeterModel after = meter();
  EXPECT_EQ(after.firstName, "Ingrid");
  EXPECT_EQ(after.doseIncrement, 2);
  EXPECT_EQ(after.lastName, scenario_.lastName);
}

// The tagged readings of the meter show their notes in the logbook made from what was read.
TEST_F(AdapterEndToEnd, TaggedReadingsShowTheirNotesInTheLogbook) {
  int tagged = 0;
  const DosaltoTagTable& table = scenario_.tagTables.at(scenario_.tagTable);
  std::vector<std::string> expected;
  for (const DosaltoResult& r : scenario_.results) {
    if (r.type != 0 || std::stoi(r.rest[6]) == 0) continue;
    ++tagged;
    ASSERT_EQ(std::stoi(r.rest[7]) + 1, scenario_.tagTable) << "the scenario tags in its current table";
    for (int bit = 0; bit < 11; ++bit) {
      if (std::stoi(r.rest[6]) & (1 << bit)) expected.push_back(table.tags[static_cast<size_t>(bit)].text);
    }
  }
  ASSERT_GT(tagged, 0);
  {
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    stDeviceObject::sharedDevObj() = *device_;
  }
  const DosaltoResult& first = scenario_.results.front();
  const DosaltoResult& last = scenario_.results.back();
  CLogBookTrnsFrmrRpt logbook(CMRXDate(first.month, first.day, 2000 + first.year),
                              CMRXDate(last.month, last.day, 2000 + last.year), 70, 180, 60);
  std::vector<std::string> shown;
  for (int day = 0; day < logbook.GetTotalDaysWithData(); ++day) {
    const stNotesData* notes = logbook.DayNotes(day);
    for (int n = 0; notes != nullptr && n < notes->noteCount; ++n) shown.push_back(notes->noteText[n]);
  }
  EXPECT_EQ(shown, expected);
}

// Notes edited as the notes editor does (a note added, one renamed, two moved) reach the meter,
// and a fresh read of the meter gives them back.
TEST_F(AdapterEndToEnd, NotesAddedRenamedAndMovedReachTheMeterAndReadBack) {
  const int count = static_cast<int>(scenario_.tagOrder.size());
  ASSERT_LT(count, 11) << "the scenario leaves room for one more note";
  auto sendNotes = [](OQMALClient& adapter) { return adapter.writeNotes(kWriteSend); };
  // Added: the next free note joins the current table.
  ASSERT_TRUE(write(
      1,
      [count](stDeviceObject& d) {
        strcpy(d.szNotes[count], "Gym");
        d.nSmartTagOrder_$tagorder[count] = count;
        d.nSmartTagNumber_$tagorder = count + 1;
      },
      sendNotes))
      << server_.log();
  DosaltoMeterModel m = meter();
  EXPECT_EQ(m.tagTable, scenario_.tagTable);
  EXPECT_EQ(m.tagTables[m.tagTable].tags[static_cast<size_t>(count)].text, "Gym");
  EXPECT_EQ(static_cast<int>(m.tagOrder.size()), count + 1);

  // Renamed: the notes go to a new table.
  ASSERT_TRUE(write(1, [](stDeviceObject& d) { strcpy(d.szNotes[0], "Breakfast"); }, sendNotes)) << server_.log();
  m = meter();
  EXPECT_NE(m.tagTable, scenario_.tagTable);
  EXPECT_EQ(m.tagTables[m.tagTable].tags[0].text, "Breakfast");
  EXPECT_EQ(m.tagTables[m.tagTable].tags[static_cast<size_t>(count)].text, "Gym");

  // Moved: the first two change places.
  const std::string second = scenario_.tagTables.at(scenario_.tagTable).tags[1].text;
  ASSERT_TRUE(write(
      1,
      [](stDeviceObject& d) {
        d.nSmartTagOrder_$tagorder[0] = 1;
        d.nSmartTagOrder_$tagorder[1] = 0;
      },
      sendNotes))
      << server_.log();
  m = meter();
  const int table = m.tagTable;
  EXPECT_EQ(m.tagTables[table].tags[0].text, second);
  EXPECT_EQ(m.tagTables[table].tags[1].text, "Breakfast");

  replugAndRead();
  std::lock_guard<DeviceDataMutex> guard(mutex_);
  const stDeviceObject& d = *device_;
  EXPECT_EQ(d.nCurrentSTTable, table);
  ASSERT_EQ(d.nSmartTagNumber_$tagorder, count + 1);
  std::vector<std::string> notes;
  for (int j = 0; j <= count; ++j) notes.push_back(d.szNotes[d.nSmartTagOrder_$tagorder[j]]);
  EXPECT_EQ(notes[0], second);
  EXPECT_EQ(notes[1], "Breakfast");
  EXPECT_EQ(notes[static_cast<size_t>(count)], "Gym");
}

// Twelve reminders: nine share five texts, the last three have texts of their own, and "Dinner" is
// a text that no reminder uses. The meter link sends the texts as the device data holds them: every
// reminder's text reaches the meter, and so does "Dinner" (the reminders editor itself leaves such a
// text empty); a text the device data holds empty is cleared.
TEST_F(AdapterEndToEnd, TwelveRemindersTextsReachTheMeterAsTheDeviceDataHoldsThem) {
  const int textIndexes[12] = {1, 2, 4, 5, 6, 1, 2, 4, 5, 7, 8, 9};
  const std::vector<std::string> texts = {"Breakfast", "Lunch", "Dinner", "Bedtime", "Check glucose",
                                          "Insulin", "Swim", "Yoga", "Nap"};
  ASSERT_EQ(scenario_.reminderTexts[2].text, "Dinner");
  auto sendReminders = [](OQMALClient& adapter) { return adapter.writeReminders(kWriteSend); };
  auto storeTexts = [](stDeviceObject& d, const std::vector<std::string>& slots) {
    memset(d.sz_str_$rmndrstr, 0, sizeof d.sz_str_$rmndrstr);
    for (size_t s = 0; s < slots.size(); ++s) strcpy(d.sz_str_$rmndrstr[s], slots[s].c_str());
    for (int32_t& language : d.nLanguageID_$rmndrstr) language = d.nLanguageID_$lang;
  };
  ASSERT_TRUE(write(
      3,
      [&](stDeviceObject& d) {
        d.nReminderCount$getrmndr = 12;
        for (int j = 0; j < 12; ++j) {
          d.nReminderType_$rmndr[j] = 1;
          d.nReminderStringIndex_$rmndr[j] = textIndexes[j];
          d.nStatusOfReminder_$rmndr[j] = 1;
          d.nHH_$rmndr[j] = 6 + j;
          d.nMM_$rmndr[j] = 15;
        }
        storeTexts(d, texts);
        d.nReminderStrCount = 12;  // three and a count of reminders on own texts, held to the slots
        const int order[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        std::copy(std::begin(order), std::end(order), d.nReminderStringOrder_$rmdstrorder);
        d.nReminderStringOrderCount_$rmdstrorder = 12;
      },
      sendReminders))
      << server_.log();
  DosaltoMeterModel m = meter();
  for (int j = 0; j < 12; ++j) {
    EXPECT_EQ(m.reminders[j].textIndex, textIndexes[j]) << "reminder " << j;
    EXPECT_EQ(m.reminders[j].hour, 6 + j) << "reminder " << j;
  }
  for (size_t s = 0; s < texts.size(); ++s) {
    EXPECT_EQ(m.reminderTexts[s].text, texts[s]) << "text " << s + 1;
    EXPECT_EQ(m.reminderTexts[s].number, scenario_.language) << "text " << s + 1;
  }

  replugAndRead();
  {
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    for (size_t s = 0; s < texts.size(); ++s) EXPECT_STREQ(device_->sz_str_$rmndrstr[s], texts[s].c_str()) << s;
  }

  // The last reminder deleted: the editor frees its text, and the meter clears it.
  std::vector<std::string> kept = texts;
  kept[8].clear();
  ASSERT_TRUE(write(
      3,
      [&](stDeviceObject& d) {
        d.nReminderCount$getrmndr = 11;
        storeTexts(d, kept);
      },
      sendReminders))
      << server_.log();
  m = meter();
  EXPECT_EQ(m.reminders[11].type, 0);
  EXPECT_EQ(m.reminderTexts[8].text, "");
  EXPECT_EQ(m.reminderTexts[2].text, "Dinner");
  EXPECT_EQ(m.reminderTexts[7].text, "Yoga");
}

}  // namespace
