#pragma once
// One function per screen of the application: each makes the screen's model and places its
// parts in the main window in the order its action's table gives, then selects its navigation
// items. The actions call these; a screen still to be built shows a stand-in (StandInScreen.h),
// and its real model replaces the body of its function here.
#include <vector>

namespace ShellScreens {

// ---- welcome and meter mode
void meterConnectedUpdateAvailable();  // MeterConnectedUpdatedAvailableModel
void meterOutOfSync();                  // MeterOutOfSyncViewModel
void meterReadyToUse(bool withMeterView);  // MeterReadyToUseScreenModel
void meterGuidedWelcome();              // MeterGuidedWelcomeScreenModel
void enterYourName();                   // EnterYourNameScreenModel
void timeDateLanguage();                // TimeDateLanguageScreenModel
void readyToSave();                     // ReadyToSaveScreenModel
void profile();                         // ProfileScreenModel
// The save and cancel buttons of the status bar are hidden for a legacy meter.
void settings(bool legacyMeter);        // SettingsScreenModel
void insulinSetting();                  // InsulinSettingScreenModel
void notesComponent();                  // NotesComponentScreenModel
void reminderComponent();               // ReminderComponentScreenModel
void weeklyPattern();                   // WeeklyPatternScreenModel
void insulinCalculator();               // InsulinCalculatorScreenModal
void backUp();                          // BackUpScreenViewModel
void personalization();                 // PersonalizationScreenModel
void noMeterConnected();                // NoMeterConnectedModel
void meterHasBeenUpdated();             // MeterHasBeenUpdatedScreenModel

// ---- report mode (by report tag 0-16)
void reportScreen(int tag);

}  // namespace ShellScreens
