#pragma once
// The application's one object of shared user-interface state: mode and navigation flags, the
// shared fonts and colours, the frames and layout measures of the main window, the bundle
// folders, the report hand-over values and the user's date order. It also carries the small unit,
// text, date, language and meter-family computations that many screens share, and it is the
// screens' only way to the meter link.
//
// Main thread only, except lockSharedMemory / unlockSharedMemory.
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "AppTypes.h"

class stDeviceObject;
class OQMALClient;
enum class MeterLinkEvent;
typedef struct _cairo cairo_t;

// A field with a getter of its own name and a setter "set" + the name with a capital letter.
#define GV_PROPERTY(Type, name, setter, initial)         \
 public:                                                  \
  Type name() const { return name##_; }                   \
  void setter(const Type& value) { name##_ = value; }     \
                                                          \
 private:                                                 \
  Type name##_ = initial;

class GlobalVariableClass {
 public:
  // The one instance, created with its initial values on the first call.
  static GlobalVariableClass& sharedGlobalVariableClass();

  GlobalVariableClass();
  // Ends the meter link (if readMeterData started it) before its private device data go.
  ~GlobalVariableClass();
  GlobalVariableClass(const GlobalVariableClass&) = delete;
  GlobalVariableClass& operator=(const GlobalVariableClass&) = delete;

  // The meter screen on display has unsaved changes (no accessors: editors use it directly).
  bool dirty = false;

  // Mode and navigation flags.
  GV_PROPERTY(int, iApplicationMode, setIApplicationMode, 0)
  GV_PROPERTY(bool, bCanChangeLeftNavigation, setBCanChangeLeftNavigation, true)
  GV_PROPERTY(bool, bViewCanChange, setBViewCanChange, true)
  GV_PROPERTY(bool, bMakeDirty, setBMakeDirty, false)
  GV_PROPERTY(bool, bCanceledOperation, setBCanceledOperation, false)
  GV_PROPERTY(bool, bCanApplicationClose, setBCanApplicationClose, true)
  GV_PROPERTY(bool, bApplicationCanCloseInMeterMode, setBApplicationCanCloseInMeterMode, true)
  GV_PROPERTY(bool, bGuidedReportCompleted, setBGuidedReportCompleted, true)
  GV_PROPERTY(bool, bReportSettingWriteToFile, setBReportSettingWriteToFile, false)
  GV_PROPERTY(bool, bFromCreateReports, setBFromCreateReports, false)
  GV_PROPERTY(bool, bFromViewReports, setBFromViewReports, false)
  // Set at start and whenever the user asks to view or print reports; the snapshot page's
  // observation notes are found again on the next drawing, which clears it.
  GV_PROPERTY(bool, isViewClicked, setIsViewClicked, true)
  GV_PROPERTY(bool, bGuidedMeterMode, setBGuidedMeterMode, false)
  GV_PROPERTY(bool, bMeterUpdated, setBMeterUpdated, false)
  GV_PROPERTY(bool, bUpdateAvailableOnceDisplayed, setBUpdateAvailableOnceDisplayed, false)
  GV_PROPERTY(bool, bShowLearnMoreButton, setBShowLearnMoreButton, true)
  GV_PROPERTY(int8_t, cancelStatus, setCancelStatus, 0)
  GV_PROPERTY(int, iApplicationLanguage, setIApplicationLanguage, 0)
  GV_PROPERTY(int, iRealApplicationLanguage, setIRealApplicationLanguage, 0)
  // Frames of the main window's regions, set once by the layout step.
  GV_PROPERTY(AppRect, middleViewFrameSize, setMiddleViewFrameSize, {})
  GV_PROPERTY(AppRect, leftNavigationFrameSize, setLeftNavigationFrameSize, {})
  GV_PROPERTY(AppRect, mainHeaderFrameSize, setMainHeaderFrameSize, {})
  GV_PROPERTY(AppRect, mainHeaderInGuidedReportFrameSize, setMainHeaderInGuidedReportFrameSize, {})
  GV_PROPERTY(AppRect, reportViewRectGlobal, setReportViewRectGlobal, {})
  // Spacing units and layout measures, set once by the layout step.
  GV_PROPERTY(int, iGuidedHeaderAndSubhaderWidth, setIGuidedHeaderAndSubhaderWidth, 0)
  GV_PROPERTY(float, twentyPixelMeasure, setTwentyPixelMeasure, 0)
  GV_PROPERTY(float, tenPixelMeasure, setTenPixelMeasure, 0)
  GV_PROPERTY(float, thirtyFourPixelMeasure, setThirtyFourPixelMeasure, 0)
  GV_PROPERTY(float, twoOneFourPixelMeasure, setTwoOneFourPixelMeasure, 0)
  GV_PROPERTY(float, nextButtonWidth, setNextButtonWidth, 0)
  GV_PROPERTY(float, exitButtonWidth, setExitButtonWidth, 0)
  GV_PROPERTY(float, previousButtonWidth, setPreviousButtonWidth, 0)
  GV_PROPERTY(float, showDetailsButtonWidth, setShowDetailsButtonWidth, 0)
  GV_PROPERTY(float, editButtonWidth, setEditButtonWidth, 0)
  GV_PROPERTY(float, viewOnScreenbuttonWidth, setViewOnScreenbuttonWidth, 0)
  GV_PROPERTY(float, saveToMeter_buttonWidth, setSaveToMeter_buttonWidth, 0)
  GV_PROPERTY(float, cancelChanges_buttonWidth, setCancelChanges_buttonWidth, 0)
  GV_PROPERTY(float, createReports_buttonWidth, setCreateReports_buttonWidth, 0)
  GV_PROPERTY(float, setupButtonWidth, setSetupButtonWidth, 0)
  GV_PROPERTY(float, setPictureButtonWidth, setSetPictureButtonWidth, 0)
  GV_PROPERTY(float, addremindersButtonWidth, setAddremindersButtonWidth, 0)
  GV_PROPERTY(float, fAddButtonWidth, setFAddButtonWidth, 0)
  GV_PROPERTY(float, fCancelButtonWidth, setFCancelButtonWidth, 0)
  GV_PROPERTY(float, SaveBackUpFile_buttonBackupsWidth, setSaveBackUpFile_buttonBackupsWidth, 0)
  GV_PROPERTY(float, saveButtonReportViewerComponentWidth, setSaveButtonReportViewerComponentWidth, 0)
  GV_PROPERTY(float, notes_UndoWidth, setNotes_UndoWidth, 0)
  GV_PROPERTY(float, meterstatusWidth, setMeterstatusWidth, 0)
  GV_PROPERTY(float, meter_StatusWidth, setMeter_StatusWidth, 0)
  GV_PROPERTY(float, label_WelcomeMessageHeight, setLabel_WelcomeMessageHeight, 0)
  GV_PROPERTY(float, welcomeSubHeaderHeight, setWelcomeSubHeaderHeight, 0)
  GV_PROPERTY(float, noMeterConnectedsubheaderHeight, setNoMeterConnectedsubheaderHeight, 0)
  GV_PROPERTY(float, learnBoxHeaderHeight, setLearnBoxHeaderHeight, 0)
  GV_PROPERTY(float, learnBoxDescriptionHeight, setLearnBoxDescriptionHeight, 0)
  GV_PROPERTY(float, message_descriptionHeight, setMessage_descriptionHeight, 0)
  GV_PROPERTY(float, message_footerHeight, setMessage_footerHeight, 0)
  GV_PROPERTY(float, meterHasBeenUpdatedScreenHeaderHeight, setMeterHasBeenUpdatedScreenHeaderHeight, 0)
  GV_PROPERTY(float, labelSubHeaderWidth, setLabelSubHeaderWidth, 0)
  GV_PROPERTY(float, labelSubHeaderHeight, setLabelSubHeaderHeight, 0)
  GV_PROPERTY(float, labelDescriptionCreateWidth, setLabelDescriptionCreateWidth, 0)
  GV_PROPERTY(float, labelDescriptionCreateHeight, setLabelDescriptionCreateHeight, 0)
  GV_PROPERTY(float, labelDescriptionPreferenceWidth, setLabelDescriptionPreferenceWidth, 0)
  GV_PROPERTY(float, labelDescriptionPreferenceHeight, setLabelDescriptionPreferenceHeight, 0)
  GV_PROPERTY(float, textTitleTimedatelangHeight, setTextTitleTimedatelangHeight, 0)
  GV_PROPERTY(float, currentTimeandDateLabelWidth, setCurrentTimeandDateLabelWidth, 0)
  GV_PROPERTY(float, textTitleReadytoSaveHeight, setTextTitleReadytoSaveHeight, 0)
  GV_PROPERTY(float, textInstructionReadytoSaveHeight, setTextInstructionReadytoSaveHeight, 0)
  GV_PROPERTY(float, OutofSyncheaderHeight, setOutofSyncheaderHeight, 0)
  GV_PROPERTY(float, OutofSyncFooterHeight, setOutofSyncFooterHeight, 0)
  GV_PROPERTY(float, hideNameIdLabelHeight, setHideNameIdLabelHeight, 0)
  GV_PROPERTY(float, hideNameIdCheckBoxHeight, setHideNameIdCheckBoxHeight, 0)
  GV_PROPERTY(float, notes_textInstructionPartOneHeight, setNotes_textInstructionPartOneHeight, 0)
  GV_PROPERTY(float, textInstructionReminderHeight, setTextInstructionReminderHeight, 0)
  GV_PROPERTY(float, fReminderCustomBoxWidth, setFReminderCustomBoxWidth, 0)
  GV_PROPERTY(float, textInstructionWeeklyMessagesHeight, setTextInstructionWeeklyMessagesHeight, 0)
  GV_PROPERTY(float, messageLabelWeeklyMessagesHeight, setMessageLabelWeeklyMessagesHeight, 0)
  GV_PROPERTY(float, textInstructionDoseIncrementsHeight, setTextInstructionDoseIncrementsHeight, 0)
  GV_PROPERTY(float, footerBackupsHeight, setFooterBackupsHeight, 0)
  GV_PROPERTY(float, box1BackupsHeight, setBox1BackupsHeight, 0)
  GV_PROPERTY(float, customMessage1_headerBackupsHeight, setCustomMessage1_headerBackupsHeight, 0)
  GV_PROPERTY(float, customMessage1_footerBackupsHeight, setCustomMessage1_footerBackupsHeight, 0)
  GV_PROPERTY(float, messageLabelBackupsHeight, setMessageLabelBackupsHeight, 0)
  GV_PROPERTY(float, restoreSettingsYVal, setRestoreSettingsYVal, 0)
  GV_PROPERTY(float, restorPopupHeaderHeight, setRestorPopupHeaderHeight, 0)
  GV_PROPERTY(float, restorePopupSubHeaderHeight, setRestorePopupSubHeaderHeight, 0)
  GV_PROPERTY(float, restorePopupScrollerHeight, setRestorePopupScrollerHeight, 0)
  GV_PROPERTY(float, textTitleReportGuidedNameHeight, setTextTitleReportGuidedNameHeight, 0)
  GV_PROPERTY(float, textInstructionReportGuidedNameHeight, setTextInstructionReportGuidedNameHeight, 0)
  GV_PROPERTY(float, textTitleReportGuidedTimeframeHeight, setTextTitleReportGuidedTimeframeHeight, 0)
  GV_PROPERTY(float, textInstructionReportGuidedTimeframeHeight, setTextInstructionReportGuidedTimeframeHeight, 0)
  GV_PROPERTY(float, textTitleReportGuidedAutosaveHeight, setTextTitleReportGuidedAutosaveHeight, 0)
  GV_PROPERTY(float, textInstructionPartOneGuidedAutosaveHeight, setTextInstructionPartOneGuidedAutosaveHeight, 0)
  GV_PROPERTY(float, textInstructionPartTwoGuidedAutosaveHeight, setTextInstructionPartTwoGuidedAutosaveHeight, 0)
  GV_PROPERTY(float, textInstructionPartOneReportGuidedReadyToCreateHeight, setTextInstructionPartOneReportGuidedReadyToCreateHeight, 0)
  GV_PROPERTY(float, reportSetGuidedtextInstructionHeight, setReportSetGuidedtextInstructionHeight, 0)
  GV_PROPERTY(float, customMessageReadyToCreateReportsHeight, setCustomMessageReadyToCreateReportsHeight, 0)
  GV_PROPERTY(float, calenderComponentTitleWidth, setCalenderComponentTitleWidth, 0)
  GV_PROPERTY(float, saveLocationLabelWidth, setSaveLocationLabelWidth, 0)
  GV_PROPERTY(float, importaneMessageLabelGlucoseTargetsWidth, setImportaneMessageLabelGlucoseTargetsWidth, 0)
  GV_PROPERTY(float, secondRowRadioButtonLabelGlucoseTargetHeight, setSecondRowRadioButtonLabelGlucoseTargetHeight, 0)
  GV_PROPERTY(float, customTargetTextFieldYVal, setCustomTargetTextFieldYVal, 0)
  GV_PROPERTY(float, fGlucoseLabelHight, setFGlucoseLabelHight, 0)
  GV_PROPERTY(float, flabelYPosition, setFlabelYPosition, 0)
  GV_PROPERTY(float, labelSubHeaderReportPreferencesReportsetHeight, setLabelSubHeaderReportPreferencesReportsetHeight, 0)
  GV_PROPERTY(float, labelSubHeaderReportPreferencesGlucoseTargetsHeight, setLabelSubHeaderReportPreferencesGlucoseTargetsHeight, 0)
  GV_PROPERTY(float, labelSubHeaderAutosavePreferencesHeight, setLabelSubHeaderAutosavePreferencesHeight, 0)
  GV_PROPERTY(float, labelSubHeader_timeframepreferencesHeight, setLabelSubHeader_timeframepreferencesHeight, 0)
  GV_PROPERTY(float, footerReportPreferencesPrintColorHeight, setFooterReportPreferencesPrintColorHeight, 0)
  GV_PROPERTY(float, _BnWHeight, set_BnWHeight, 0)
  GV_PROPERTY(float, footer_QPHeight, setFooter_QPHeight, 0)
  GV_PROPERTY(float, modalDayLableHeight, setModalDayLableHeight, 0)
  GV_PROPERTY(float, logBookLabelHeight, setLogBookLabelHeight, 0)
  GV_PROPERTY(float, dailyStatiticsLabelHeight, setDailyStatiticsLabelHeight, 0)
  GV_PROPERTY(float, mealEventLabelHeight, setMealEventLabelHeight, 0)
  GV_PROPERTY(float, meterSettingsLabelHeight, setMeterSettingsLabelHeight, 0)
  GV_PROPERTY(float, labelHeightReportsequenceIndigator, setLabelHeightReportsequenceIndigator, 0)
  GV_PROPERTY(float, labelHeightReportsequenceIndigatorGT, setLabelHeightReportsequenceIndigatorGT, 0)
  GV_PROPERTY(float, labelHeightReportsequenceIndigatorRTC, setLabelHeightReportsequenceIndigatorRTC, 0)
  // Report glucose targets handed between the report configuration screens.
  GV_PROPERTY(float, m_nMinTargetInMgdl, setM_nMinTargetInMgdl, 0)
  GV_PROPERTY(float, m_nMaxTargetInMgdl, setM_nMaxTargetInMgdl, 0)
  GV_PROPERTY(float, m_nHypoThresholdInMgdl, setM_nHypoThresholdInMgdl, 0)
  GV_PROPERTY(float, m_dMinTargetFromMgdl, setM_dMinTargetFromMgdl, 0)
  GV_PROPERTY(float, m_dMaxTargetFromMgdl, setM_dMaxTargetFromMgdl, 0)
  GV_PROPERTY(float, m_dHypoThresholdFromMgdl, setM_dHypoThresholdFromMgdl, 0)
  GV_PROPERTY(float, m_nBeforeMealMinTargetInMgdl, setM_nBeforeMealMinTargetInMgdl, 0)
  GV_PROPERTY(float, m_nBeforeMealMaxTargetInMgdl, setM_nBeforeMealMaxTargetInMgdl, 0)
  GV_PROPERTY(float, m_nAfterMealMinTargetInMgdl, setM_nAfterMealMinTargetInMgdl, 0)
  GV_PROPERTY(float, m_nAfterMealMaxTargetInMgdl, setM_nAfterMealMaxTargetInMgdl, 0)
  GV_PROPERTY(float, m_nBeforeMealMinTargetFromMgdl, setM_nBeforeMealMinTargetFromMgdl, 0)
  GV_PROPERTY(float, m_nBeforeMealMaxTargetFromMgdl, setM_nBeforeMealMaxTargetFromMgdl, 0)
  GV_PROPERTY(float, m_nAfterMealMinTargetFromMgdl, setM_nAfterMealMinTargetFromMgdl, 0)
  GV_PROPERTY(float, m_nAfterMealMaxTargetFromMgdl, setM_nAfterMealMaxTargetFromMgdl, 0)
  GV_PROPERTY(int8_t, mealEventStatus, setMealEventStatus, 0)
  GV_PROPERTY(int, minBeforeMeal, setMinBeforeMeal, 0)
  GV_PROPERTY(int, maxBeforeMeal, setMaxBeforeMeal, 0)
  GV_PROPERTY(int, minAfterMeal, setMinAfterMeal, 0)
  GV_PROPERTY(int, maxAfterMeal, setMaxAfterMeal, 0)


 public:
  // Shared fonts.
  const AppFont& textFontWithSize8() const { return fonts_.size8; }
  const AppFont& textFontWithSize9() const { return fonts_.size9; }
  const AppFont& textFontWithSize10() const { return fonts_.size10; }
  const AppFont& textFontBoldWithSize10() const { return fonts_.bold10; }
  const AppFont& textFontWithSize11() const { return fonts_.size11; }
  const AppFont& textFontBoldWithSize11() const { return fonts_.bold11; }
  const AppFont& textFontWithSize12() const { return fonts_.size12; }
  const AppFont& textFontBoldWithSize12() const { return fonts_.bold12; }
  const AppFont& instructionTextFont() const { return fonts_.instruction; }
  const AppFont& instructionBoldTextFont() const { return fonts_.instructionBold; }
  const AppFont& textFontWithSize14() const { return fonts_.size14; }
  const AppFont& textFontBoldWithSize14() const { return fonts_.bold14; }
  const AppFont& textFontWithSize15() const { return fonts_.size15; }
  const AppFont& textFontBoldWithSize15() const { return fonts_.bold15; }
  const AppFont& textFontWithSize16() const { return fonts_.size16; }
  const AppFont& textFontBoldWithSize16() const { return fonts_.bold16; }
  const AppFont& textFontBoldWithSize18() const { return fonts_.bold18; }
  const AppFont& textFontWithSize19() const { return fonts_.size19; }
  const AppFont& textFontWithSize23() const { return fonts_.size23; }  // 20 points
  const AppFont& textFontWithSize21() const { return fonts_.size21; }
  const AppFont& textFontBoldWithSize23() const { return fonts_.bold23; }
  const AppFont& textFontWithSize25() const { return fonts_.size25; }
  const AppFont& headerFont() const { return fonts_.header; }
  const std::string& font_Helvetica_Bold() const { return fontHelveticaBold_; }

  // Shared colours.
  AppColor headerTextColor() const { return AppColor::rgb255(120, 174, 5); }
  AppColor informativeTextColor() const { return AppColor::rgb255(54, 54, 54); }
  AppColor colorRGB_125_125_125() const { return AppColor::rgb255(125, 125, 125); }
  AppColor colorRGB_95_140_0() const { return AppColor::rgb255(95, 140, 0); }
  AppColor colorRGB_LeftNavigation() const { return AppColor::rgb255(71, 162, 211); }

  // Fixed frames.
  AppRect progressBarViewRectGlobal() const { return progressBarViewRectGlobal_; }
  void setProgressBarViewRectGlobal(const AppRect& rect) { progressBarViewRectGlobal_ = rect; }
  float alertBoxWidth() const { return alertBoxWidth_; }
  void setAlertBoxWidth(float width) { alertBoxWidth_ = width; }
  float alertBoxHeight() const { return alertBoxHeight_; }
  void setAlertBoxHeight(float height) { alertBoxHeight_ = height; }

  // Bundle folders, each ending in '/'.
  std::string& imageFolderPath() { return imageFolderPath_; }
  std::string& languageFolderPath() { return languageFolderPath_; }

  // Computer details for the update service ("OSVersion", "ProcessorName", "TimeZone", "Language").
  std::map<std::string, std::string>& systemDetails();
  // What fills systemDetails() the first time it is asked for (the computer's time zone and
  // language names come from the locale's data, which a start does not need).
  void setSystemDetailsSource(std::function<void(std::map<std::string, std::string>&)> source) {
    systemDetailsSource_ = std::move(source);
  }

  // Daily statistics range and logbook tables per page, handed from the report viewer to the pages.
  void setDSNumberDaysAndDates(int days, int sMonth, int sDay, int sYear, int eMonth, int eDay, int eYear);
  int getDSNumberDays() const { return dailyStats_.days; }
  void getDSStartDate(int& month, int& day, int& year) const;
  void getDSEndDate(int& month, int& day, int& year) const;
  void setLogbookTablesPerPage(int tables) { nLogbookTablesPerPage_ = tables; }
  int getLogbookTablesPerPage() const { return nLogbookTablesPerPage_; }

  // The user's short date format: its pattern, separator ("" when none of "/", ".", "-" splits
  // it in three) and the positions 0-2 of month, year and day (-1 when not found).
  const std::string& dateFormatPattern() const { return knownDateFormat().dateFormatPattern_; }
  const std::string& dateSeparator() const { return knownDateFormat().dateSeparator_; }
  int monthIndex() const { return knownDateFormat().monthIndex_; }
  int yearIndex() const { return knownDateFormat().yearIndex_; }
  int daysIndex() const { return knownDateFormat().daysIndex_; }

  // Scratch field of the screen operations.
  bool notesStatus() const { return notesStatus_; }
  void setNotesStatus(bool status) { notesStatus_ = status; }

  // ---- Glucose units and numbers ----
  // mg/dL to mmol/L with one decimal, whatever the meter's unit.
  float convertMgdl_Mmol(int mgdl) const;
  // mg/dL to display units: unchanged when the meter shows mg/dL.
  float convertMgdlToMmol(int mgdl) const;
  // Display units back to mg/dL.
  int convertMmmolToMgdl(float value) const;
  // True when the attached meter shows mmol/L.
  bool displaysMmol() const;
  // Rounded half away from zero to 0 or 1 decimals; 0 for any other number of decimals.
  static float RoundDecimalNumber(float value, int decimals);
  static double RoundDouble(double value, int digits);
  // The value as a number text of the user's locale with 0 (kind 0), 1 (kind 1) or 2 (kind 2)
  // decimals; whole numbers of kinds 1 and 2 get one zero decimal.
  static std::string convert(double value, int kind);

  // ---- Texts ----
  // UTF-8 text to Windows-1252 bytes for the meter's text fields; a character that encoding
  // lacks becomes '?'.
  static std::string convertStringToChar(std::string_view text);
  // Windows-1252 bytes (up to the first NUL) to UTF-8; "" when a byte is undefined there.
  static std::string convertCharToString(const char* bytes);
  // The same for a fixed-width field that may lack its NUL.
  static std::string convertCharToString(const char* bytes, size_t width);
  // Stores UTF-8 text into a meter text field of `width` bytes the way every write to a meter
  // goes: converted with convertStringToChar (a character Windows-1252 lacks shows as '?'),
  // without control characters (they could end a meter command line), cut to width - 1
  // characters and NUL-padded. True when the field holds the text exactly.
  static bool storeMeterText(char* field, size_t width, std::string_view text);
  static bool IsStringDataEmpty(std::string_view text);
  // The patient's name line of the reports (only the initials when the name is hidden) and the
  // ID line, "ID#" and the ID (empty when there is none or the name is hidden).
  std::string getPatientName() const;
  std::string getPatientID() const;
  // What a hidden name shows: the first character of each non-empty part, one blank between them
  // ("M E L").
  static std::string initialsLine(const std::vector<std::string>& parts);
  static std::string stringReformat(const std::string& text, const std::string& search);
  std::string wrapLables(const std::string& text) const;
  // The text a label of limited width shows: 28 characters and "..." when longer than 29.
  static std::string annotatedLabelText(const std::string& text);
  // True when the user's table is French (France or Canada): French sets a no-break space
  // (U+00A0, which every face the program draws with has) before ":" ";" "!" and "?".
  static bool frenchTypography();
  // A label with its colon as the table's language writes it: French puts a no-break space
  // before it ("Heure du lecteur :").
  static std::string labelWithColon(const std::string& label);
  // A label, its colon and a value: `separator` (":", ": " or " : ", as the screen or page sets
  // it) between them, except in French, which writes "label : value" with a no-break space.
  static std::string labelled(const std::string& label, const std::string& separator, const std::string& value);
  // The percent sign as the table's language sets it after a figure: French puts a no-break
  // space before it ("50\u00A0%"), the others nothing.
  static std::string percentSign();
  // A figure and its percent sign ("50%", in French "50\u00A0%").
  static std::string withPercentSign(const std::string& figure);
  // The text a text field of the given frame shows: the whole text when it fits (measured with
  // `measureWidth` at 0.65 x the field height, plus 10 points of margin), else its start and
  // "...". `measureWidth(text, fontSize)` gives the width of one line in Helvetica.
  static std::string fittedFieldText(const std::string& text, double fieldWidth, double fieldHeight,
                                     const std::function<double(const std::string&, double)>& measureWidth);
  // Draws `text` word-wrapped into the rectangle with the context's font face and colour; false
  // when width, height or font size is not positive. Text that is not UTF-8 is taken as
  // Windows-1252 meter text.
  static bool DrawCairoTextToRect(cairo_t* context, const char* text, int x, int y, int width, int height,
                                  double fontSize);
  // The decimal separator of the user's number format as a character code: 44 (comma) or 46.
  static int decimalSeparatorChar();

  // ---- Dates ----
  // Reads the user's short date format (done when a date first needs it). Tests pass a pattern.
  void setDateFormatIndex();
  void setDateFormatIndex(const std::string& pattern);
  // The moment's local date in the user's order of day, month and year, "/"-separated, with a
  // four-digit year.
  std::string dateFormatterToString(time_t moment) const;
  // Year, month and day texts of a text made by dateFormatterToString.
  std::vector<std::string> getDtFormatForAllLanguage(const std::string& text) const;
  // A long date-time text of the given clock fields (two-digit year) in the table's language.
  static std::string currentDateTime(int hour, int minute, int second, int day, int month, int year,
                                     bool twelveHour);

  // ---- Languages ----
  void stringFileforLanguage(const std::string& code);
  void setRealApplicationLanguage(const std::string& code);
  static std::string getFullAppLanguageName(const std::string& code);
  static std::string meterLanguage(int meterLanguageId);

  // ---- Meter family ----
  std::string getMeterFamilyName() const;
  bool supportsKetones() const;
  // Three-character serial-number prefixes of the legacy models that do not test ketones.
  static const std::vector<std::string>& legacyModelsWithoutKetones();

  // ---- Meter link ----
  // The private device data object; the first call makes it and the meter link adapter and
  // connects to the device server.
  stDeviceObject* readMeterData();
  // The shell's listener of the meter link's events (none: nobody is told); it reaches the
  // adapter made by readMeterData, now or later. See OQMALClient::LinkListener.
  void setMeterLinkListener(std::function<void(MeterLinkEvent)> listener);
  // The device-data mutex: guards the private device data object on every thread. Recursive;
  // each take needs one release.
  void lockSharedMemory();
  void unlockSharedMemory();
  // Hand edited settings to the adapter. With sendNow false the change is only staged and goes
  // out with the next sending write. Each answers the adapter's result: 0 accepted (a sending
  // write then ends through the device data's status fields and writesFinished), -6 refused
  // (another write pending, no meter), -8 not supported by the meter, other negatives from the
  // meter link, and kNoMeterLink without an adapter. Anything but 0 is a failed save.
  static constexpr int kNoMeterLink = -7;
  int writeTimeDate(bool sendNow);
  int writeNotes(bool sendNow);
  int writeMeterSettings(bool sendNow);
  int writeMeterProfile(bool sendNow);
  int writeFrststrt(bool sendNow);
  int writeWktrend();
  int writeInsDose();
  int writeLogbook();
  int writeReminders();
  int writePersonalization();
  // A save given up after staging parts of it: nothing it staged goes out with a later write
  // (the adapter reads the meter again).
  void dropStagedWrites();
  // True while the adapter reads the meter, as it does again after a failed write.
  bool meterReadPending() const;
  // How many sending writes the adapter has ended (done or failed); 0 without an adapter. A save
  // that notes it before its write knows its own end from a read's.
  unsigned writesFinished() const;
  // The adapter's answer (0 the write went out; -7 without an adapter).
  int restoreMeter();
  void updateTimeDate();
  // Sends the firmware image file at `path` (inside the work folder) to the meter; 0 when the
  // update was started. A file that cannot be read ends the update as failed.
  int updateFirmware(const std::string& path);
  // Sends a firmware image already read (and checked) by the caller; 0 when the update was
  // started. An empty or oversized image ends the update as failed.
  int updateFirmwareImage(std::string_view image);
  void queryUserRsp(int answer);
  void setAuto(bool on);
  bool getAuto();
  // The server's MAL UUID from its login answer; empty without an adapter.
  std::string getMalUUID();
  bool isLegacy() const;
  int getLegacyMeterFamily() const;
  // Checks over the UI copy of the device data.
  bool meterHasData() const;
  bool TimeDifferenceOfSystem_Meter();
  bool HideInsulinCalcInfo();
  // For tests: the adapter, null until readMeterData.
  OQMALClient* malClient() const { return malClient_; }
  // For tests that run several cases in one process: every value as at creation, except the
  // meter link (adapter and private device data), which its network thread still uses.
  void resetForTesting();
  // For tests that point the meter link at another server: the adapter stops and goes; the next
  // readMeterData makes a new one, which reads the server's port afresh.
  void endMeterLinkForTesting();

 private:
  // The non-empty parts, each as `shown` writes it, one blank between them.
  static std::string nameLine(const std::vector<std::string>& parts, const std::function<std::string(const std::string&)>& shown);

  struct Fonts {
    AppFont size8, size9, size10, bold10, size11, bold11, size12, bold12, instruction, instructionBold, size14,
        bold14, size15, bold15, size16, bold16, bold18, size19, size23, size21, bold23, size25, header;
  };
  struct DailyStats {
    int days = 0, startMonth = 0, startDay = 0, startYear = 0, endMonth = 0, endDay = 0, endYear = 0;
  };

  Fonts fonts_;
  std::string fontHelveticaBold_ = "Helvetica Bold";
  AppRect progressBarViewRectGlobal_{0, 0, 650, 210};
  float alertBoxWidth_ = 500;
  float alertBoxHeight_ = 180;
  std::string imageFolderPath_;
  std::string languageFolderPath_;
  std::map<std::string, std::string> systemDetails_;
  std::function<void(std::map<std::string, std::string>&)> systemDetailsSource_;
  std::once_flag systemDetailsFilled_;
  DailyStats dailyStats_;
  int nLogbookTablesPerPage_ = 0;
  // The short date format is read from the locale when first needed: the locale's date data is
  // large, and no screen shows a date at the start.
  const GlobalVariableClass& knownDateFormat() const;
  mutable std::once_flag dateFormatRead_;
  bool dateFormatKnown_ = false;
  std::string dateFormatPattern_;
  std::string dateSeparator_;
  int monthIndex_ = -1;
  int yearIndex_ = -1;
  int daysIndex_ = -1;
  bool notesStatus_ = true;

  // Meter link state (the lock is DeviceDataMutex::shared()).
  stDeviceObject* privateDeviceObject_ = nullptr;
  OQMALClient* malClient_ = nullptr;
  std::function<void(MeterLinkEvent)> meterLinkListener_;
};

#undef GV_PROPERTY
