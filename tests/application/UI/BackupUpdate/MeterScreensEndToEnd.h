#pragma once
// The application against a real devhubd and a simulated meter started by the test, in meter
// mode, with the file panels answered by the test: what the backup, export and weekly pattern
// screens' tests share.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppConfig.h"
#include "AppHarness.h"
#include "BackUpScreenView.h"
#include "CSaveBackup.h"
#include "DevhubdServer.h"
#include "MeterEditorRig.h"
#include "DosaltoScenario.h"
#include "DosaltoSimMeter.h"
#include "GlobalVariableClass.h"
#include "HeadlessBackend.h"
#include "MyStatusBar.h"
#include "OQMALClient.h"
#include "Profile.h"
#include "stDeviceObject.h"

namespace meter_screens_test {

using vantrel::testing::AppHarness;
using vantrel_test::DevhubdServer;
using vantrel_test::DosaltoSimMeter;

inline std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }
inline GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }
inline kit::HeadlessBackend& backend() { return dynamic_cast<kit::HeadlessBackend&>(kit::Application::shared().backend()); }

inline bool contains(const std::vector<std::string>& texts, const std::string& wanted) {
  return std::find(texts.begin(), texts.end(), wanted) != texts.end();
}
// No text of the string table may be missing on screen.
inline bool anyMissingText(const std::vector<std::string>& texts) {
  return std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("ID:", 0) == 0; });
}

class MeterScreensEndToEnd : public vantrel_test::MeterEditorRig {
 protected:
  void SetUp() override {
    backend().setPanelHandler([this](const kit::FilePanelRequest& request) {
      panelRequests_.push_back(request);
      kit::FilePanelResult result;
      result.ok = !panelAnswer_.empty();
      if (result.ok) result.paths = {panelAnswer_};
      return result;
    });
    MeterEditorRig::SetUp();
  }
  void TearDown() override {
    MeterEditorRig::TearDown();
    backend().setPanelHandler(nullptr);
  }
  // The set-up scenario with what a test changes.
  bool writeScenario(const std::string& path, std::string& error) override {
    DosaltoMeterModel model;
    if (!MeterEditorRig::writeScenario(path, error) || !loadDosaltoScenario(path, model, error)) return false;
    adjust(model);
    return vantrel_test::writeDosaltoScenario(path, model);
  }
  virtual void adjust(DosaltoMeterModel&) {}

  std::string backupPath() const { return app_.root().path() + "/Maria.mrx"; }

  // File -> Save backup into `path`; the panel asked in the backup folder with the suggested name.
  void saveBackupFromTheMenu(const std::string& path) {
    panelAnswer_ = path;
    ASSERT_TRUE(app_.delegate().menus().saveBackUpMenuItem()->performAction());
    ASSERT_FALSE(panelRequests_.empty());
    const kit::FilePanelRequest& asked = panelRequests_.back();
    EXPECT_EQ(asked.kind, kit::FilePanelRequest::Kind::Save);
    EXPECT_EQ(asked.title, "Save Backup");
    EXPECT_EQ(asked.allowedTypes, std::vector<std::string>{"mrx"});
    EXPECT_EQ(asked.directory, CSaveBackup::backupFolder());
    EXPECT_EQ(asked.nameFieldString, CSaveBackup::GetFileNameSuggestion(stDeviceObject::sharedDevObj()));
  }

  // The profile editor: the first name typed over and saved to the meter.
  void changeNameInTheProfile(const std::string& name) {
    navigate(text(1219));
    ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<Profile>() != nullptr; }));
    CustomTextField& field = AppHarness::currentPiece<Profile>()->nameModule().firstNameTextfield();
    AppHarness::click(field);
    kit::EventInjector::pressCharacter(app_.mainWindow(), "a", kit::ModifierControl);
    AppHarness::typeText(app_.mainWindow(), name);
    AppHarness::click(AppHarness::currentPiece<MyStatusBar>()->saveToMeter_button());
    ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<MyStatusBar>()->status() == kStatusConnectedWithChecks; }));
    ASSERT_EQ(meterModel().firstName, name);
  }

  std::shared_ptr<BackUpScreenView> openBackupScreen() {
    navigate(text(1030));
    EXPECT_TRUE(waitFor([] { return AppHarness::currentPiece<BackUpScreenView>() != nullptr; }));
    for (const auto& piece : AppHarness::currentScreen())
      if (auto view = std::dynamic_pointer_cast<BackUpScreenView>(piece)) return view;
    return nullptr;
  }

  std::string uiFirstName() { return stDeviceObject::sharedDevObj().sz_FirstName_$ptname; }

  std::vector<kit::FilePanelRequest> panelRequests_;
  std::string panelAnswer_;
};

}  // namespace meter_screens_test
