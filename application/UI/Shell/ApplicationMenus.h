#pragma once
// The application's main menu, built in code: the application menu (About, Quit), File (Print,
// Export data, Save backup, Enable auto launch), View (Meter mode, Report mode) and Help (the
// owner's booklet, the user's guide, the maker's web page, Check for updates). The set-up gives
// the items their texts, with the "&" marks of the texts removed; the screens and the meter watch
// switch their states; the commands run here.
//
// Also the question the device server asks the user (a second meter, or the meter wants
// attention): the meter link raises it on its own thread; it is shown here, on the main loop, in
// an alert whose answer goes back to the server.
//
// Web addresses carry the meter's and the application's details as query values, each one
// percent-encoded, so that a blank, "&" or "#" in a meter text stays inside its value.
#include <functional>
#include <memory>
#include <string>

#include "AlertBox.h"
#include "Menu.h"

class stDeviceObject;

class ApplicationMenus {
 public:
  // Tags of the application menu's items.
  static constexpr int kQuitItemTag = 258;
  static constexpr int kAboutItemTag = 259;
  // Where the File, View and Help menus sit in the main menu (the application menu is at 0).
  static constexpr int kFileMenuPosition = 1;
  static constexpr int kViewMenuPosition = 2;
  static constexpr int kHelpMenuPosition = 3;
  // The first tick of the meter watch enables this item.
  static constexpr int kEnableAutoTag = 2027;

  // The web hosts of the three pages (scheme and host, no path); settings of the application.
  struct Hosts {
    std::string ownersBooklet;
    std::string maker;
    std::string onlineSupport;
  };
  // What the addresses say about the application and the meter; the meter values are empty when
  // no meter is connected.
  struct AddressFacts {
    std::string appLanguage;      // English name of the application's language (connected only)
    std::string appLanguageCode;  // the string table's language code
    std::string appVersion;
    std::string meterLanguage;    // the meter language's locale name
    std::string meterSoftwareVersion;
    std::string glucoseUnits;
  };

  ApplicationMenus();
  ~ApplicationMenus();

  // Builds the main menu and makes it the application's; `about` is the About command.
  void setupMenus(std::function<void()> about);
  // The hosts from the application's settings.
  static Hosts settingsHosts();

  // ---- items (null before setupMenus)
  kit::MenuItem* printMenuItem() const { return printMenuItem_.get(); }
  kit::MenuItem* exportDataMenuItem() const { return exportDataMenuItem_.get(); }
  kit::MenuItem* saveBackUpMenuItem() const { return saveBackUpMenuItem_.get(); }
  kit::MenuItem* meterMenuItem() const { return meterMenuItem_.get(); }
  kit::MenuItem* reportMenuItem() const { return reportMenuItem_.get(); }
  kit::MenuItem* ownersBookLetMenuItem() const { return ownersBookLetMenuItem_.get(); }
  kit::MenuItem* onlineSupportMenuItem() const { return onlineSupportMenuItem_.get(); }
  kit::MenuItem* vantrelMenuItem() const { return vantrelMenuItem_.get(); }
  kit::MenuItem* checkforupdatesItem() const { return checkforupdatesItem_.get(); }
  kit::MenuItem* usersGuide() const { return usersGuide_.get(); }
  kit::MenuItem* enableAuto() const { return enableAuto_.get(); }

  // ---- states the screens and the meter watch switch
  void setExportDataMenuEnableState(int state);
  void setPrintAction(int state);
  void setSaveBackUpDataMenuEnableState(int state);
  void setMeterMenuState(int state);
  void setReportMenuState(int state);
  void setViewOnScreenButtonState(int state);
  // Check for updates gets its command (once the update check is part of the application).
  void checkUpdateMenu();
  // The first tick of the meter watch: Enable auto launch is enabled, checked as the server is.
  void enableAutoLaunchItem();

  // Commands of later parts of the application, installed when they are there: the data export
  // (answers 1 exported, 0 when the user cancelled, below 0 failed and told) and the update
  // check's window.
  void setExportCommand(std::function<int()> command) { exportCommand_ = std::move(command); }
  void setCheckForUpdateCommand(std::function<void()> command) { checkForUpdateCommand_ = std::move(command); }

  // ---- commands
  void meterMode();
  void reportMode();
  void ownersBookLetAction();
  void vantrelAction();
  void onlineSupportAction();
  void usersGuideAction();
  void checkForUpdate();
  void backUp();
  void exportData();
  void print();
  void enableAutoAction();
  // The screen on display lets a command go ahead (its entries are valid; unsaved changes were
  // answered).
  bool validation();

  // ---- addresses
  static AddressFacts addressFacts(const stDeviceObject& ui);
  static std::string ownersBookletAddress(const Hosts& hosts, const AddressFacts& facts);
  static std::string vantrelAddress(const Hosts& hosts, const AddressFacts& facts);
  static std::string onlineSupportAddress(const Hosts& hosts, const AddressFacts& facts);

  // ---- the query alert
  // Shows (or, with a zero id, only closes) the question; main thread.
  void queryUser(int messageId, int detailId);
  // The user's answer (1, 2 or 8) goes to the device server.
  static void queryUserRsp(int answer);
  AlertBox* userQueryAlert() const { return userQueryAlert_.get(); }

 private:
  std::shared_ptr<kit::MenuItem> printMenuItem_, exportDataMenuItem_, saveBackUpMenuItem_, meterMenuItem_,
      reportMenuItem_, ownersBookLetMenuItem_, onlineSupportMenuItem_, vantrelMenuItem_, checkforupdatesItem_,
      usersGuide_, enableAuto_;
  std::function<int()> exportCommand_;
  std::function<void()> checkForUpdateCommand_;
  std::shared_ptr<AlertBox> userQueryAlert_;
  std::shared_ptr<kit::Timer> timerForstatusBar_;
  // Questions posted from the meter link's thread are dropped once the menus are gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
