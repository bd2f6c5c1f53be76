#pragma once
// The meter settings editor: the meter's clock running beside the computer's with a sync button
// that sets the meter to the computer's time at once, and the clock type, meter language,
// reminder sound and button sound, which Save to meter writes. A legacy meter gets the clock
// part only (no clock type, language or sounds).
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "CustomBox.h"
#include "CustomButton.h"
#include "CustomComboBox.h"
#include "CustomLabel.h"
#include "RadioMatrix.h"
#include "Timer.h"
#include "WriteBackEditor.h"

class Settings : public WriteBackEditor {
 public:
  static constexpr int kOwnTag = 6;
  static constexpr int kLanguageSlots = 9;

  explicit Settings(const kit::Rect& frame);
  ~Settings() override;

  // The meter time text in the table's language; in US English "15:07 Tuesday, March 5, 2013"
  // (24-hour) or "03:07 PM Tuesday, March 5, 2013" (12-hour). A date the meter holds that is no
  // calendar date shows the time alone.
  static std::string currentDateTimeNoSecs(int hour, int minute, int date, int month, int year2, bool twelveHour);
  // The computer's time text for `moment` in the same form.
  static std::string systemTimeText(time_t moment, bool twelveHour);
  std::string getMeterTimeNoSecs();

  void handleTimer();
  void clock12();
  void clock24();
  void onClick_RemainderSound();
  void offClick_RemainderSound();
  void onClick_ButtonSound();
  void offClick_ButtonSound();
  // Sets the meter's clock to the computer's time now; the screen is built again afterwards.
  void syncButtonAction();
  void stopScreenTimers() override;
  void draw(kit::Graphics& g, const kit::Rect& dirty) override;

  int radioStatus() const { return radioStatus_; }
  bool boutOfSync() const { return boutOfSync_; }
  int iTimeAM_PMLength() const { return iTimeAM_PMLength_; }
  const std::vector<std::string>& listLang() const { return listLang_; }
  kit::RadioMatrix* myMatrix() const { return myMatrix_.get(); }
  CustomComboBox* myLanguageComboBox() const { return myLanguageComboBox_.get(); }
  kit::RadioMatrix* onOffMatrixforReminderSound() const { return onOffMatrixforReminderSound_.get(); }
  kit::RadioMatrix* onOffMatrixforButtonSound() const { return onOffMatrixforButt_Sound_.get(); }
  CustomButton& syncButton() const { return *syncButton_; }
  CustomLabel& meterTimeText() const { return *meterTimeText_; }
  CustomLabel& computerTimeText() const { return *computerTimeText_; }

 protected:
  int saveChanges() override;

 private:
  void setupView();
  double timeDateLanguageStart(double top);
  double newLanguageStart(double top);
  void soundSettingsStart(double top);
  void addSyncPart(CustomBox& box, double valueX, double y);
  void showClockTexts();
  void setClockType(int type);
  // A sound switch's choice: `value` (1 on, 0 off) shown in `matrix` and taken as `status`.
  void setSound(int& status, kit::RadioMatrix& matrix, int value);
  void takeMeterClock();
  // The language id to save: the chosen name's id, or the meter's own when none is chosen.
  int chosenLanguageId() const;
  std::shared_ptr<CustomLabel> label(kit::View& parent, const kit::Rect& frame, int textId);
  std::shared_ptr<kit::RadioMatrix> onOffMatrix(CustomBox& box, double x, double y, int value, void (Settings::*on)(),
                                                void (Settings::*off)());

  int radioStatus_ = 0;
  int onoffStatusRemainderSound_ = 0, onoffStatusButtonSound_ = 0;
  int hour_ = 0, min_ = 0, sec_ = 0, deviceDate_ = 1, deviceMonth_ = 1, deviceYear_ = 0;
  int meterLanguage_ = 0;
  bool boutOfSync_ = false;
  bool legacy_ = false;
  int iTimeAM_PMLength_ = 5;
  std::vector<std::string> listLang_;
  std::shared_ptr<kit::Timer> timer_, timerOutofSync_, rebuild_;
  std::shared_ptr<CustomLabel> textTitle_, meterTimeText_, computerTimeText_;
  std::shared_ptr<CustomBox> timeDateLanguageCustomBox_, newLanguageCustomBox_, soundSettingsCustomBox_;
  std::shared_ptr<CustomButton> syncButton_;
  std::shared_ptr<kit::RadioMatrix> myMatrix_, onOffMatrixforReminderSound_, onOffMatrixforButt_Sound_;
  std::shared_ptr<CustomComboBox> myLanguageComboBox_;
};
