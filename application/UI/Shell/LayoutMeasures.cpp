/*
 * Turns the window size and the language into the numbers that the screens are laid out with, and
 * stores them in the shared state object. Region frames and spacing units are computed from the
 * window. The named measures come from tables and are written in up to three layers, each over the
 * one before: the standard value, the value of the layout language, and the value of a single
 * application language. The order of the layers therefore decides the result, and the language
 * must be set before the second layer is chosen.
 */
#include "LayoutMeasures.h"

#include <limits>

#include "GlobalVariableClass.h"

namespace {

using Setter = void (GlobalVariableClass::*)(const float&);
// NaN marks an empty cell because no real measure can equal it. It is unequal even to itself, so a
// test against kKeep with == is false for every value; the code that reads the table compares the
// value with itself instead.
constexpr float kKeep = std::numeric_limits<float>::quiet_NaN();

// A measure: its default and the value of each layout language that has its own (columns for
// the layout languages 1, 2, 3, 4, 5, 7 and 8; kKeep keeps the default). Languages 6 and 9
// (English) use the defaults.
struct Measure {
  // Called on the state object through the member pointer. A setter fits here only if it takes a
  // const float& and returns nothing.
  Setter set;
  // Written for every language first, and left standing where the language has no column or its
  // cell holds kKeep.
  float standard;
  // Indexed by the result of kLanguageColumn, not by the language number: language 7 reads index
  // 5. Give all seven values in a new row, since a value left out becomes 0, which is not kKeep
  // and would set the measure to 0.
  float perLanguage[7];
};

// Index is the layout language, value is the column in perLanguage, and -1 means that the defaults
// stay. Language 5 gives column 4, 6 gives -1 and 7 gives column 5, so the columns close up over
// the gap. A new column needs an entry here and a longer perLanguage array.
constexpr int kLanguageColumn[10] = {-1, 0, 1, 2, 3, 4, -1, 5, 6, -1};

// Each row stands alone, so their order does not matter as long as no setter appears twice; with
// two rows the later would win. A language value replaces the default and may also be smaller: in
// language 1 the restore popup's header grows from 36 to 54 and its subheader from 44 to 50, while
// its scroller shrinks from 350 to 330.
const Measure kMeasures[] = {
    {&GlobalVariableClass::setNextButtonWidth, 120, {kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setPreviousButtonWidth, 120, {kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setExitButtonWidth, 120, {180, 180, 160, 150, kKeep, 155, 150}},
    {&GlobalVariableClass::setShowDetailsButtonWidth, 120, {150, 130, 130, 125, 130, kKeep, kKeep}},
    {&GlobalVariableClass::setEditButtonWidth, 50, {65, kKeep, 70, kKeep, 60, 53, kKeep}},
    {&GlobalVariableClass::setViewOnScreenbuttonWidth, 115, {190, kKeep, kKeep, 150, 150, kKeep, 150}},
    {&GlobalVariableClass::setLabelSubHeaderWidth, 480, {kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setLabelSubHeaderHeight, 20, {kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setLabelDescriptionCreateWidth, 380, {kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setLabelDescriptionCreateHeight, 34, {50, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setLabelDescriptionPreferenceWidth, 380, {kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setLabelDescriptionPreferenceHeight, 72, {88, 73, 83, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setMeterstatusWidth, 200, {kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setSaveToMeter_buttonWidth, 120, {190, 180, 160, 160, 145, 160, 165}},
    {&GlobalVariableClass::setCancelChanges_buttonWidth, 120, {190, 180, 160, 160, 145, 160, 165}},
    {&GlobalVariableClass::setMeter_StatusWidth, 150, {200, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setLabel_WelcomeMessageHeight, 62, {82, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setLogBookLabelHeight, 20, {kKeep, 40, kKeep, kKeep, kKeep, kKeep, 40}},
    {&GlobalVariableClass::setDailyStatiticsLabelHeight, 40, {kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setMealEventLabelHeight, 40, {kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setMeterSettingsLabelHeight, 20, {40, 40, 40, 40, kKeep, 40, 40}},
    {&GlobalVariableClass::setModalDayLableHeight, 20, {kKeep, kKeep, kKeep, 40, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setLabelSubHeader_timeframepreferencesHeight, 40, {kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::set_BnWHeight, 25, {28, 28, 30, kKeep, kKeep, 30, 30}},
    {&GlobalVariableClass::setFooterReportPreferencesPrintColorHeight, 20, {40, 40, 40, 36, 36, 36, 36}},
    {&GlobalVariableClass::setFooter_QPHeight, 40, {50, 50, 50, 55, 55, 55, 55}},
    {&GlobalVariableClass::setLabelSubHeaderAutosavePreferencesHeight, 40, {50, 55, 50, kKeep, 52, kKeep, 52}},
    {&GlobalVariableClass::setCreateReports_buttonWidth, 120, {125, kKeep, 140, 150, kKeep, 140, 140}},
    {&GlobalVariableClass::setCustomMessageReadyToCreateReportsHeight, 40, {50, 50, kKeep, 50, kKeep, 50, 50}},
    {&GlobalVariableClass::setTextTitleReportGuidedNameHeight, 35, {70, kKeep, kKeep, kKeep, 70, kKeep, kKeep}},
    {&GlobalVariableClass::setTextInstructionReportGuidedNameHeight, 40, {50, kKeep, 50, kKeep, 52, kKeep, kKeep}},
    {&GlobalVariableClass::setTextTitleReportGuidedTimeframeHeight, 35, {kKeep, 70, 70, 70, 70, 70, 70}},
    {&GlobalVariableClass::setTextInstructionReportGuidedTimeframeHeight, 40, {kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setCalenderComponentTitleWidth, 214, {305, kKeep, 305, kKeep, kKeep, 305, 305}},
    {&GlobalVariableClass::setTextTitleReportGuidedAutosaveHeight, 35, {70, kKeep, 70, kKeep, kKeep, 70, kKeep}},
    {&GlobalVariableClass::setTextInstructionPartOneGuidedAutosaveHeight, 18, {36, 38, 36, 36, 36, 36, 36}},
    {&GlobalVariableClass::setTextInstructionPartTwoGuidedAutosaveHeight, 40, {kKeep, 50, kKeep, 55, kKeep, kKeep, 55}},
    {&GlobalVariableClass::setLabelSubHeaderReportPreferencesReportsetHeight, 40, {kKeep, 50, kKeep, kKeep, kKeep, kKeep, 55}},
    {&GlobalVariableClass::setLabelSubHeaderReportPreferencesGlucoseTargetsHeight, 18, {36, 36, 36, 36, 36, 36, 36}},
    {&GlobalVariableClass::setTextInstructionReminderHeight, 40, {54, 54, 64, 60, 60, kKeep, 60}},
    {&GlobalVariableClass::setAddremindersButtonWidth, 120, {150, 150, 150, 160, 160, 150, kKeep}},
    {&GlobalVariableClass::setTextInstructionWeeklyMessagesHeight, 36, {kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setMessageLabelWeeklyMessagesHeight, 54, {kKeep, kKeep, 72, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setSetPictureButtonWidth, 90, {95, 105, 105, kKeep, 125, 115, 105}},
    {&GlobalVariableClass::setLearnBoxHeaderHeight, 20, {40, 40, kKeep, 40, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setLearnBoxDescriptionHeight, 52, {82, 70, 85, 70, 70, 70, 70}},
    {&GlobalVariableClass::setNoMeterConnectedsubheaderHeight, 20, {40, 40, 40, 40, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setMessage_footerHeight, 36, {kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setMessage_descriptionHeight, 18, {36, 36, 36, 36, 36, 36, 36}},
    {&GlobalVariableClass::setWelcomeSubHeaderHeight, 58, {82, 78, kKeep, 76, kKeep, kKeep, 80}},
    {&GlobalVariableClass::setSetupButtonWidth, 120, {200, 145, 145, 160, kKeep, 150, kKeep}},
    {&GlobalVariableClass::setFooterBackupsHeight, 68, {kKeep, 100, kKeep, kKeep, kKeep, kKeep, 100}},
    {&GlobalVariableClass::setBox1BackupsHeight, 220, {300, 300, 300, 280, 270, 280, 270}},
    {&GlobalVariableClass::setCustomMessage1_headerBackupsHeight, 20, {40, 60, 40, 40, 40, 40, 40}},
    {&GlobalVariableClass::setCustomMessage1_footerBackupsHeight, 40, {50, 60, 60, 60, 50, 50, 50}},
    {&GlobalVariableClass::setMessageLabelBackupsHeight, 70, {100, 100, 105, 90, 90, 100, 90}},
    {&GlobalVariableClass::setSaveBackUpFile_buttonBackupsWidth, 120, {190, 250, 250, 160, 160, 230, 200}},
    {&GlobalVariableClass::setRestoreSettingsYVal, 300, {420, 360, 400, 400, 360, 400, 360}},
    {&GlobalVariableClass::setRestorPopupHeaderHeight, 36, {54, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setRestorePopupSubHeaderHeight, 44, {50, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setRestorePopupScrollerHeight, 350, {330, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setTextInstructionDoseIncrementsHeight, 36, {52, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setTextInstructionPartOneReportGuidedReadyToCreateHeight, 40, {50, 50, kKeep, kKeep, kKeep, kKeep, 55}},
    {&GlobalVariableClass::setSecondRowRadioButtonLabelGlucoseTargetHeight, 16, {34, 34, 34, 34, 34, 34, 34}},
    {&GlobalVariableClass::setCustomTargetTextFieldYVal, 34, {49, 49, 49, 49, kKeep, 49, 49}},
    {&GlobalVariableClass::setTextTitleTimedatelangHeight, 35, {70, 70, 70, 70, 70, 70, 70}},
    {&GlobalVariableClass::setCurrentTimeandDateLabelWidth, 214, {305, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setTextTitleReadytoSaveHeight, 35, {70, 70, 70, 70, kKeep, 70, 70}},
    {&GlobalVariableClass::setTextInstructionReadytoSaveHeight, 18, {36, 36, 36, 36, 36, 36, 36}},
    {&GlobalVariableClass::setLabelHeightReportsequenceIndigator, 20, {36, 36, 36, 36, 36, 36, 36}},
    {&GlobalVariableClass::setLabelHeightReportsequenceIndigatorGT, 20, {kKeep, kKeep, kKeep, 36, kKeep, 36, kKeep}},
    {&GlobalVariableClass::setLabelHeightReportsequenceIndigatorRTC, 20, {36, kKeep, 36, kKeep, 36, 36, kKeep}},
    {&GlobalVariableClass::setSaveLocationLabelWidth, 260, {320, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setImportaneMessageLabelGlucoseTargetsWidth, 40, {kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setOutofSyncheaderHeight, 35, {105, 70, 70, 70, 75, 70, 70}},
    {&GlobalVariableClass::setOutofSyncFooterHeight, 40, {kKeep, 60, 60, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setFReminderCustomBoxWidth, 732, {735, 730, 735, kKeep, kKeep, 735, 735}},
    {&GlobalVariableClass::setFAddButtonWidth, 70, {77, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setFCancelButtonWidth, 70, {77, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setFlabelYPosition, 90, {kKeep, kKeep, kKeep, 80, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setFGlucoseLabelHight, 20, {kKeep, kKeep, kKeep, 40, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setNotes_textInstructionPartOneHeight, 18, {kKeep, 36, kKeep, kKeep, 36, kKeep, 36}},
    {&GlobalVariableClass::setNotes_UndoWidth, 35, {50, 50, 45, 50, 50, 50, 55}},
    {&GlobalVariableClass::setSaveButtonReportViewerComponentWidth, 80, {kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, 90}},
    {&GlobalVariableClass::setReportSetGuidedtextInstructionHeight, 40, {kKeep, 55, kKeep, kKeep, kKeep, kKeep, 55}},
    {&GlobalVariableClass::setMeterHasBeenUpdatedScreenHeaderHeight, 35, {70, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep}},
    {&GlobalVariableClass::setHideNameIdCheckBoxHeight, 25, {35, 35, 35, 35, 35, 35, 35}},
    {&GlobalVariableClass::setHideNameIdLabelHeight, 25, {35, kKeep, 35, 35, kKeep, 35, kKeep}},
};

// The languages laid out like German (layout language 1) take its measures, but for the few
// places where their own words need more room: by application language (10-18).
struct OwnMeasure {
  Setter set;
  // Compared with iRealApplicationLanguage, not with the layout language that picks the column.
  int language;
  // Replaces the measure outright; it is not added to the layout language's value.
  float value;
};

// Applied last, so a row here wins over both the default and the column. For language 11 laid out
// as language 1, the save button is first 80, column 0 keeps that, and this row makes it 90.
const OwnMeasure kOwnMeasures[] = {
    // Greek "Αποθήκευση" (Save) is wider than the German button leaves room for.
    {&GlobalVariableClass::setSaveButtonReportViewerComponentWidth, 11, 90},
};

}  // namespace

// Can be run again for another language: every measure is first put back to its default, so
// nothing of the previous language remains.
void LayoutMeasures::setApplicationCommonComponentPositionAndSize(GlobalVariableClass& state, const kit::Rect& frame,
                                                                  const kit::Rect& content, const std::string& languageCode) {
  // Kept as doubles, so that the fractions below are neither cut by integer division nor rounded
  // before the final step.
  const double w = content.width, h = content.height, fw = frame.width, fh = frame.height;
  // Only the width follows the window; the height of 597 is fixed.
  state.setReportViewRectGlobal({0, 0, w, 597});
  // Position and width come from the outer frame, the height from the content. At the standard
  // size this is x 178, y 40, width 846 and height 646, which ends at the right edge, 178 + 846 =
  // 1024.
  state.setMiddleViewFrameSize({fw * 178 / 1024, fh * 0.052083333333333, fw * 846 / 1024, h * 0.865951742627346});
  // At the standard size x is 20 and y is 591, with a width just under 1000. The height of 35 does
  // not scale.
  state.setMainHeaderFrameSize({w * 20 / 1024, h * 0.792225201072386, w * 0.97635933, 35});
  // Measured wholly from the content: 178 wide, 646 high and starting at y 40 at the standard
  // size. It meets the middle view at x 178 there, and does so at other sizes only while frame and
  // content are equally wide.
  state.setLeftNavigationFrameSize({0, h * 0.05361930294906, w * 178 / 1024, h * 0.865951742627346});
  // At the standard size y is 541, which is 50 less than the main header's 591. The width of 596
  // is fixed.
  state.setMainHeaderInGuidedReportFrameSize({w * 20 / 1024, h * 0.725201072386059, 596, 35});
  // Frames keep 32-bit floats, as every measure does.
  auto asFloat = [](AppRect r) { return AppRect{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width), static_cast<float>(r.height)}; };
  // Reads back each frame set above, rounds its four numbers to float and stores it again, so
  // these lines must follow the setters. A frame added above needs its own line here to be rounded
  // as well.
  state.setReportViewRectGlobal(asFloat(state.reportViewRectGlobal()));
  state.setMiddleViewFrameSize(asFloat(state.middleViewFrameSize()));
  state.setMainHeaderFrameSize(asFloat(state.mainHeaderFrameSize()));
  state.setLeftNavigationFrameSize(asFloat(state.leftNavigationFrameSize()));
  state.setMainHeaderInGuidedReportFrameSize(asFloat(state.mainHeaderInGuidedReportFrameSize()));

  // The four units equal their names at a content width of 1024 and grow with it: at 1280 they are
  // 12.5, 25, 42.5 and 267.5.
  state.setTenPixelMeasure(static_cast<float>(w * 10 / 1024));
  state.setTwentyPixelMeasure(static_cast<float>(w * 20 / 1024));
  state.setThirtyFourPixelMeasure(static_cast<float>(w * 34 / 1024));
  state.setTwoOneFourPixelMeasure(static_cast<float>(w * 214 / 1024));

  // The same fixed 596 as the width of the guided report header frame above; change the two
  // together.
  state.setIGuidedHeaderAndSubhaderWidth(596);
  for (const Measure& m : kMeasures) (state.*m.set)(m.standard);

  // Has to come before the language is read below, or the column would be chosen for the language
  // that was set earlier.
  state.stringFileforLanguage(languageCode);

  const int language = state.iApplicationLanguage();
  // The range test protects the ten-entry table: a language of 10 or more, or a negative one, gets
  // -1 just as 0, 6 and 9 do.
  const int column = (language >= 0 && language <= 9) ? kLanguageColumn[language] : -1;
  // Leaves the defaults in place and skips kOwnMeasures too, so a row there has no effect for a
  // language whose layout language has no column.
  if (column < 0) return;
  for (const Measure& m : kMeasures) {
    const float value = m.perLanguage[column];
    // False for NaN alone. In column 5 the exit button goes from 120 to 155, while the details
    // button, marked kKeep, stays at 120. Compiler options that assume there are no NaNs, such as
    // -ffast-math, would break this test and let NaN into the measures.
    if (value == value) (state.*m.set)(value);  // not kKeep
  }
  // Must stay after the loop above, which would otherwise overwrite these values wherever the
  // column has one of its own.
  for (const OwnMeasure& m : kOwnMeasures) {
    if (m.language == state.iRealApplicationLanguage()) (state.*m.set)(m.value);
  }
}
