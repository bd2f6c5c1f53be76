// What the application keeps in its files and sends towards the meter, and what a typed decimal
// is worth, in the C locale and in a real decimal-comma locale set the way the toolkit sets it
// at start (setlocale(LC_ALL, "") from LANG=de_DE.UTF-8): the same. Every case goes through a
// conversion that follows the process's numeric locale if a C library one slips in.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CRestoreReportPreferences.h"
#include "CSaveReportPreferences.h"
#include "CommaLocale.h"
#include "FileBytes.h"
#include "GlobalVariableClass.h"
#include "GlucoseEntryRule.h"
#include "MealEventTargetsModel.h"
#include "ReportConfigTestSupport.h"
#include "TempRoot.h"
#include "WeeklyPatternRules.h"
#include "stDeviceObject.h"

namespace {

using reportconfigtest::makeReport;
using reportconfigtest::setReports;

// Whole numbers printed by std::to_string have no decimal separator, so the joined text cannot
// itself change with the locale.
std::string joined(const std::vector<long>& values) {
  std::string text;
  for (long v : values) text += (text.empty() ? "" : " ") + std::to_string(v);
  return text;
}

int mgdlOf(float mmol) { return GlobalVariableClass::sharedGlobalVariableClass().convertMmmolToMgdl(mmol); }

// The patient Maria E Lindqvist, a snapshot and a meal-event report whose targets are not whole
// numbers (mmol/L converted back), custom targets 99-144.4 with hypo 70.
void fillSettings(CReportSettingVO& settings) {
  CNameVO& name = *settings.getName();
  name.setFirstName("Maria");
  name.setMiddleName("E");
  name.setLastName("Lindqvist");
  name.setPatientID("PT-20451");
  settings.getTimeFrame()->setType(1);
  auto meal = makeReport(ReportType::MealEventAverages);
  // The fractions show the rounding in the saved file: 81.4, 108.2 and 144.4 go down to 81, 108
  // and 144, and 126.6 goes up to 127. Of these, 126.6 alone would expose a conversion that cut
  // the fraction off.
  meal->setBeforeMealTargets(81.4, 126.6);
  meal->setAfterMealGlucoseTargets(108.2, 171);
  setReports(settings, {makeReport(ReportType::Snapshot), meal});
  settings.getGlucoseTargets()->setTargetRangeType(0);
  settings.getGlucoseTargets()->setCustomRange(99, 144.4);
  settings.getGlucoseTargets()->setHypoThreshold(70);
}

// Types the four texts into the meal-event popup's fields, in order.
void typeMealTargets(MealEventTargetsModel& model, const std::vector<std::string>& texts) {
  // A text's position is cast straight to Field, so the texts must follow the enumerators' order.
  // Each field gets growing prefixes, as typing gives them: "4,5" arrives as "4", "4," and "4,5",
  // so the model also meets the unfinished decimal.
  for (size_t i = 0; i < texts.size(); ++i) {
    const auto field = static_cast<MealEventTargetsModel::Field>(i);
    for (size_t n = 1; n <= texts[i].size(); ++n) model.controlTextDidChange(field, texts[i].substr(0, n));
  }
}

struct Case {
  const char* name;
  // A function rather than a ready value, so that the conversions run again under whichever locale
  // is set when runCases calls it.
  std::function<std::string(const std::string& folder)> data;
  const char* expected;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"report preferences file",
       [](const std::string& folder) {
         CReportSettingVO settings;
         fillSettings(settings);
         const std::string path = folder + "/Reportsettting.mrx";
         CSaveReportPreferences().SaveReportPreferences(settings, path);
         return vantrel_test::readBytes(path);
       },
       "Maria\tE\tLindqvist\tPT-20451\t0\t\r\n"
       "1\t\r\n"
       "6110\t0\t0\t0\t0\t~\t6114\t81\t127\t108\t171\t\r\n"
       "0\t99\t144\t70\t\r\n"
       "0\t0\t\t\t\r\n"
       "0\t0\t\r\n"},
      {"report preferences read back",
       [](const std::string& folder) {
         const std::string path = folder + "/Reportsettting.mrx";
         // Opening for output empties a file the previous case left under this name. The unnamed
         // stream ends with the statement, which writes the bytes out and closes the file before
         // the restore reads it.
         std::ofstream(path, std::ios::binary) << "Maria\t\tLindqvist\t\t0\t\r\n1\t\r\n6114\t81\t126\t108\t171\t\r\n"
                                                  "0\t99\t144\t70\t\r\n0\t0\t\t\t\r\n0\t0\t\r\n";
         CReportSettingVO settings;
         CRestoreReportPreferences().RestoreReportPreferences(settings, path, settings);
         const CGlucoseTargetsVO& targets = *settings.getGlucoseTargets();
         const CReportVO& meal = *settings.getReportSet()->getReportSet(0);
         // Ten times the value keeps one decimal place visible after the cast to long: 99 gives
         // 990, where 99.5 would give 995.
         return joined({static_cast<long>(targets.getCustomRangeMin() * 10), static_cast<long>(targets.getCustomRangeMax() * 10),
                        static_cast<long>(targets.getHypoThreshold() * 10), static_cast<long>(meal.beforeMealMin * 10),
                        static_cast<long>(meal.afterMealMax * 10)});
       },
       "990 1440 700 810 1710"},
      {"weekly pattern typed with a comma: the targets for the meter and the check",
       [](const std::string&) {
         // The separator is passed in, not taken from the process. If the fraction were lost, 5,5
         // would be worth 5 and not give 99, and 10,5 would look like the 10,0 of the second pair,
         // which gets message 0.
         const WeeklyPatternRules rules(false, ',');
         return joined({rules.storedValue("5,5"), rules.storedValue("8,0"), rules.storedValue("4,5"), rules.storedValue("9,9"),
                        rules.validation("5,5", "10,5").messageId, rules.validation("3,9", "10,0").messageId});
       },
       "99 144 81 178 1555 0"},
      {"weekly pattern typed with a point",
       [](const std::string&) {
         // The mirror image: in a decimal-comma locale a C conversion such as strtod stops at the
         // point and would read 5.5 as 5.
         const WeeklyPatternRules rules(false, '.');
         return joined({rules.storedValue("5.5"), rules.storedValue("8.0"), rules.validation("5.5", "10.5").messageId});
       },
       "99 144 1555"},
      {"create reports targets typed with a comma, in mg/dL",
       [](const std::string&) {
         return joined({mgdlOf(GlucoseEntryRule::value("5,5", ',')), mgdlOf(GlucoseEntryRule::value("8,0", ',')),
                        mgdlOf(GlucoseEntryRule::value("3,3", ','))});
       },
       "99 144 59"},
      {"meal-event targets typed with a comma: their check and mg/dL",
       [](const std::string&) {
         MealEventTargetsModel model(true, ',');
         typeMealTargets(model, {"4,5", "7,0", "6,0", "9,5"});
         std::vector<long> out = {model.validateEntries()};
         for (auto f : {MealEventTargetsModel::BeforeMealMin, MealEventTargetsModel::BeforeMealMax, MealEventTargetsModel::AfterMealMin,
                        MealEventTargetsModel::AfterMealMax})
           out.push_back(mgdlOf(model.floatValue(f)));
         // The last text alone differs from the first round: 10,5 instead of 9,5 turns the check's
         // result from 1 to 0 and brings message 1588.
         typeMealTargets(model, {"4,5", "7,0", "6,0", "10,5"});
         out.push_back(model.validateEntries());
         out.push_back(model.messageId());
         return joined(out);
       },
       "1 81 126 108 171 0 1588"},
  };
  return all;
}

class ProcessLocaleData : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.ok());
    // The device object is shared by the whole process, so the unit is set here and not left to
    // whatever ran before.
    stDeviceObject::sharedDevObj().nGluUnits_$gunits = 0;  // a meter in mmol/L
  }
  void runCases(const std::string& where) {
    for (const Case& c : cases()) {
      // Both runs share the same expected texts, so the trace is what tells a failure's locale;
      // EXPECT lets the remaining cases still run.
      SCOPED_TRACE(std::string(c.name) + " in " + where);
      EXPECT_EQ(c.data(root_.path()), c.expected);
    }
  }
  vantrel::testing::TempRoot root_;
};

TEST_F(ProcessLocaleData, FilesAndMeterValuesDoNotChangeWithTheProcesssNumericLocale) {
  runCases("the C locale");
  vantrel_test::CommaLocaleScope comma;
  // Without this stop, a machine lacking the locale could repeat the first run and pass without
  // testing the comma at all.
  ASSERT_EQ(comma.error(), "");
  runCases(vantrel_test::CommaLocale::kLang);
}

}  // namespace
