// The weekly pattern's target range: typing, the range check and its message, and the unit
// conversion between the fields and the stored mg/dL.
#include <gtest/gtest.h>

#include <memory>

#include "WeeklyPatternRules.h"
#include "stDeviceObject.h"

namespace {

using Typing = WeeklyPatternRules::Typing;

// Typing judges form, not range: 12,5 mmol/L is accepted here although the range check refuses it.
// In mg/dL up to three digits pass, leading zeros included; in mmol/L two digits may precede the
// decimal character and one may follow it.
TEST(WeeklyPatternRules, WhatMayBeTyped) {
  const WeeklyPatternRules mg(true, '.'), mmol(false, ','), mmolPoint(false, '.');
  struct Case {
    const WeeklyPatternRules* rules;
    const char* text;
    Typing verdict;
  } cases[] = {
      {&mg, "", Typing::kEmpty},          {&mg, "180", Typing::kAccepted},  {&mg, "1800", Typing::kRefused},
      {&mg, "07a", Typing::kRefused},     {&mg, "7.5", Typing::kRefused},   {&mg, "070", Typing::kAccepted},
      {&mmol, "3,9", Typing::kAccepted},  {&mmol, "12,5", Typing::kAccepted}, {&mmol, "1,23", Typing::kRefused},
      {&mmol, "123", Typing::kRefused},   {&mmol, "3,9,", Typing::kRefused}, {&mmol, "3.9", Typing::kRefused},
      {&mmol, ",5", Typing::kAccepted},   {&mmolPoint, "10.0", Typing::kAccepted}, {&mmolPoint, "-1", Typing::kRefused},
  };
  for (const Case& c : cases) EXPECT_EQ(c.rules->typing(c.text), c.verdict) << c.text;
}

// Both limits are inclusive, and equal ends such as 100-100 are valid. Values outside the limits
// give 1508 in mg/dL or 1555 in mmol/L, and an empty end counts as outside. A reversed range
// within the limits gives 1507 in either unit and, unlike the others, leaves tabEnabled true.
TEST(WeeklyPatternRules, RangeCheckAndItsMessage) {
  const WeeklyPatternRules mg(true, '.'), mmol(false, '.');
  struct Case {
    const WeeklyPatternRules* rules;
    const char *low, *high;
    int message;  // 0: valid
    bool tabEnabled;
  } cases[] = {
      {&mg, "70", "180", 0, true},     {&mg, "69", "100", 1508, false}, {&mg, "100", "181", 1508, false},
      {&mg, "120", "100", 1507, true}, {&mg, "100", "100", 0, true},    {&mmol, "3.9", "10.0", 0, true},
      {&mmol, "3.8", "8", 1555, false}, {&mmol, "5", "12.5", 1555, false}, {&mmol, "8.0", "5.5", 1507, true},
      {&mg, "", "100", 1508, false},
  };
  for (const Case& c : cases) {
    const WeeklyPatternRules::Check check = c.rules->validation(c.low, c.high);
    EXPECT_EQ(check.valid, c.message == 0) << c.low << "-" << c.high;
    EXPECT_EQ(check.messageId, c.message) << c.low << "-" << c.high;
    EXPECT_EQ(check.tabEnabled, c.tabEnabled) << c.low << "-" << c.high;
  }
  // The arguments are the limits in the rules' unit, not the typed values; a reversed range
  // carries none.
  EXPECT_EQ(mg.validation("10", "100").arguments, (std::vector<std::string>{"70", "180"}));
  EXPECT_EQ(mmol.validation("1", "5").arguments, (std::vector<std::string>{"3.9", "10.0"}));
  EXPECT_TRUE(mg.validation("120", "100").arguments.empty());
}

// One mmol/L is about 18 mg/dL, so 5.5 is stored as 99, while 3.9 gives about 70.2 and is rounded
// to 70. That 70 shows as 3.9 again, so the lower limit survives the round trip.
TEST(WeeklyPatternRules, FieldsShowTheMetersUnitAndStoreMgdl) {
  const WeeklyPatternRules mg(true, '.'), mmol(false, ','), mmolPoint(false, '.');
  EXPECT_EQ(mg.displayText(140), "140");
  EXPECT_EQ(mmolPoint.displayText(70), "3.9");
  EXPECT_EQ(mmolPoint.displayText(180), "10.0");
  EXPECT_EQ(mmolPoint.storedValue("5.5"), 99);
  EXPECT_EQ(mmolPoint.storedValue("8.0"), 144);
  EXPECT_EQ(mmol.storedValue("5,5"), 99);
  EXPECT_EQ(mmol.storedValue("3,9"), 70);
  EXPECT_EQ(mg.storedValue("123"), 123);
  // A number whose decimals are still to be typed already has a value.
  EXPECT_DOUBLE_EQ(mmol.number("12,"), 12.0);

  auto device = std::make_unique<stDeviceObject>();
  WeeklyPatternRules::defaultTargets(*device);
  EXPECT_EQ(device->nTargetRangeLow_$wktrend, 70);
  EXPECT_EQ(device->nTargetRangeHigh_$wktrend, 140);
  // A low target of 0 beside a high of 160 is kept: one zero target alone does not bring in the
  // default of 70.
  device->nTargetRangeLow_$wktrend = 0, device->nTargetRangeHigh_$wktrend = 160;
  WeeklyPatternRules::defaultTargets(*device);
  EXPECT_EQ(device->nTargetRangeLow_$wktrend, 0);
}

}  // namespace
