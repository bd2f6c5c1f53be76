// The patient name panel as typed into: each field's characters and length (blanks in names, no
// leading blank in the ID), and the switch between the edit and display states.
#include <gtest/gtest.h>

#include "AppConfig.h"
#include "AppHarness.h"
#include "CReportSettingVO.h"
#include "GlobalVariableClass.h"
#include "NameModuleController.h"

using vantrel::testing::AppHarness;

namespace {

std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }

class NameModuleTest : public ::testing::Test {
 protected:
  NameModule& make(bool large) {
    controller_ = std::make_unique<NameModuleController>(kit::Rect{10, 10, 778, 202}, large);
    window_ = std::make_unique<kit::Window>(kit::Rect{0, 0, 800, 230}, kit::Window::Titled);
    window_->setBackgroundColor(kit::Color::white());
    controller_->addSubviewInSuperview(window_->contentView());
    window_->makeKeyAndOrderFront();
    return controller_->nameModule();
  }
  // Types `typed` into `field` after whatever it holds.
  void type(CustomTextField& field, const std::string& typed) {
    AppHarness::click(field);
    AppHarness::pressKey(*window_, kit::Key::End);
    AppHarness::typeText(*window_, typed);
  }

  AppHarness app_;
  std::unique_ptr<NameModuleController> controller_;
  std::unique_ptr<kit::Window> window_;
};

TEST_F(NameModuleTest, EachFieldKeepsToItsCharactersAndLength) {
  NameModule& panel = make(true);
  struct Case {
    NameModule::Field field;
    std::string typed, expected;
  };
  const Case cases[] = {
      {NameModule::kFirstName, "Mary9 Ann", "Mary Ann"},  // the digit refused, the blank kept
      {NameModule::kFirstName, std::string(30, 'x'), "Mary Ann" + std::string(22, 'x')},
      {NameModule::kMiddleName, "EF", "E"},
      // A blank anywhere in a name, at its start, two in a row and at its end, as typed; é kept,
      // hyphen and apostrophe refused.
      {NameModule::kLastName, " L\xC3\xA9on-O'Neil  van", " L\xC3\xA9onONeil  van"},
      {NameModule::kLastName, " ", " L\xC3\xA9onONeil  van "},
      {NameModule::kPatientID, " AB 12", "AB 12"},                    // no leading blank
      {NameModule::kPatientID, "345678901234#", "AB 1234567890123"},  // 16 at most, no '#'
  };
  for (const Case& c : cases) {
    type(panel.field(c.field), c.typed);
    EXPECT_EQ(panel.field(c.field).stringValue(), c.expected) << c.typed;
    EXPECT_EQ(panel.lastAccepted(c.field), c.expected);
  }
  EXPECT_TRUE(panel.isValidate());
  EXPECT_FALSE(GlobalVariableClass::sharedGlobalVariableClass().dirty) << "fields mark changes only when asked";
  panel.firstNameTextfield().setBCheckForDirty(true);
  type(panel.firstNameTextfield(), "");
  kit::EventInjector::pressKey(*window_, kit::Key::Backspace);
  EXPECT_TRUE(GlobalVariableClass::sharedGlobalVariableClass().dirty);
  AppHarness::writePNG(*window_, "large-typed");

  // Texts a host writes in are judged when the next edit of the field begins: one with a digit
  // gives way to the last accepted text, a name with a blank (the meter's) is edited on.
  panel.lastNameTextfield().setStringValue("Bad1");
  EXPECT_FALSE(panel.isValidate());
  type(panel.lastNameTextfield(), "x");
  EXPECT_EQ(panel.lastNameTextfield().stringValue(), " L\xC3\xA9onONeil  van ");
  type(panel.middleNameTextfield(), "");
  panel.lastNameTextfield().setStringValue("Van der");
  EXPECT_TRUE(panel.isValidate());
  type(panel.lastNameTextfield(), " Berg");
  EXPECT_EQ(panel.lastNameTextfield().stringValue(), "Van der Berg");
  // The large panel leaves the report settings alone while typing.
  EXPECT_EQ(CReportSettingVO::Instance().getName()->getFirstName(), "");
}

TEST_F(NameModuleTest, TheStateSwitchFollowsWhatIsEntered) {
  NameModule& panel = make(false);
  struct Case {
    std::string first, middle, last, id;
    unsigned shown;
    std::string fullName, idLine;
  };
  const std::string longName(30, 'a');
  const Case cases[] = {
      {"Ingrid", "M", "Berg", "ID 7", 0, "Ingrid M Berg", text(1210) + ":ID 7"},
      {"", "", "Berg", "", 4, "Berg ", text(1210) + ":" + text(1530)},
      {"", "", "", "", 2, text(1529), text(1210) + ":" + text(1530)},
      {longName, "b", longName, "1", 0, std::string(28, 'a') + "...", text(1210) + ":1"},
  };
  for (const Case& c : cases) {
    panel.setNameModuleState(3);
    ASSERT_TRUE(panel.bEditMode());
    panel.firstNameTextfield().setStringValue(c.first);
    panel.middleNameTextfield().setStringValue(c.middle);
    panel.lastNameTextfield().setStringValue(c.last);
    panel.patientIDTextfield().setStringValue(c.id);
    panel.editLabelClicked();
    EXPECT_EQ(panel.nameModuleState(), c.shown) << c.last;
    EXPECT_FALSE(panel.bEditMode());
    EXPECT_EQ(panel.patientFullName().stringValue(), c.fullName);
    EXPECT_EQ(panel.patientIDInDoneModeLabel().stringValue(), c.idLine);
    EXPECT_EQ(panel.hideNameIdLabel().isHidden(), c.shown != 2) << "the note replaces the check box when nothing is entered";
    EXPECT_EQ(panel.hideNameIdCheckBox().isHidden(), c.shown == 2);
    if (c.shown == 4) {
      EXPECT_FALSE(panel.firstNameTextfield().isEnabled());
      EXPECT_FALSE(panel.middleNameTextfield().isEnabled());
      EXPECT_TRUE(panel.lastNameTextfield().isEnabled());
      AppHarness::writePNG(*window_, "small-some-parts");
      // Back to editing: the placeholder ID is emptied.
      panel.editLabelClicked();
      EXPECT_EQ(panel.nameModuleState(), 5u);
      EXPECT_EQ(panel.patientIDTextfield().stringValue(), "");
      EXPECT_TRUE(panel.patientIDTextfield().isEditable());
      // The emptied field shows its placeholder, in grey, where the ID goes.
      EXPECT_EQ(panel.patientIDTextfield().placeholder().text(), text(1530));
      window_->display();
      AppHarness::writePNG(*window_, "small-emptied-id");
      const kit::Rect id = panel.patientIDTextfield().convertRectToWindow(panel.patientIDTextfield().bounds());
      int ink = 0;
      for (double y = id.y + 4; y < id.y + id.height - 4; ++y) {
        for (double x = id.x + 4; x < id.x + id.width - 4; ++x) ink += AppHarness::pixelAt(*window_, x, y).r < 200;
      }
      EXPECT_GT(ink, 20) << "no placeholder drawn";
    }
  }
  // The small panel pushes each accepted edit into the report settings.
  panel.setNameModuleState(3);
  type(panel.firstNameTextfield(), "Jonas");
  type(panel.firstNameTextfield(), " Ann");
  EXPECT_EQ(CReportSettingVO::Instance().getName()->getFirstName(), "Jonas Ann");
  // Stored without the blanks around the name, as the field is still being typed in.
  type(panel.firstNameTextfield(), "  ");
  EXPECT_EQ(panel.firstNameTextfield().stringValue(), "Jonas Ann  ");
  EXPECT_EQ(CReportSettingVO::Instance().getName()->getFirstName(), "Jonas Ann");
  type(panel.lastNameTextfield(), " Lee\t");
  EXPECT_EQ(CReportSettingVO::Instance().getName()->getLastName(), "Lee");
  panel.setNameModuleState(6);
  EXPECT_EQ(panel.nameModuleState(), 6u);
  EXPECT_TRUE(panel.bEditMode()) << "an unknown state changes nothing";
}

}  // namespace

namespace {

// The check box's two sentences go on two lines on the small panel for every language but
// English, and on the large panel for Canadian French alone (the layout language decides).
TEST_F(NameModuleTest, CheckBoxTitleTakesTwoLinesWhereTheLanguageAsks) {
  const std::string sentences = text(1119);
  const size_t stop = sentences.find('.');
  ASSERT_NE(stop, std::string::npos) << sentences;
  const std::string twoLines = " " + sentences.substr(0, stop) + ".\n" + sentences.substr(stop + 1);
  const struct {
    const char* code;
    bool large;
    bool split;
  } cases[] = {{"EN_US", false, false}, {"EN_GB", false, false}, {"DE_DE", false, true}, {"ES_US", false, true},
               {"FR_CA", false, true},  {"DE_DE", true, false},  {"FR_FR", true, false}, {"FR_CA", true, true}};
  for (const auto& c : cases) {
    GlobalVariableClass::sharedGlobalVariableClass().stringFileforLanguage(c.code);
    NameModule& panel = make(c.large);
    EXPECT_EQ(panel.hideNameIdCheckBox().title(), c.split ? twoLines : sentences) << c.code << (c.large ? " large" : " small");
  }
}

}  // namespace
