/*
 * Fills the name editor from the meter or the stored settings and takes its contents back when the
 * step is left. Next only moves on; the storing is done by cleanUpViews as the screen goes. Exit
 * Setup stores the name and writes the file itself, whatever writesFile says, before it moves.
 */
#include "NameConfirmationView.h"

#include "CReportSettingVO.h"
#include "GlobalVariableClass.h"
#include "ScreenContext.h"
#include "UpdateReportObject.h"
#include "stDeviceObject.h"

namespace {

constexpr int kTitle = 1056, kInstruction = 1138, kNextText = 1192;

}  // namespace

NameConfirmationView::NameConfirmationView(const kit::Rect& frame) : GuidedReportStepView(frame, 0) {
  GlobalVariableClass& gv = screen::state();
  // writesFile reads this flag, so leaving this very step already writes the file.
  gv.setBReportSettingWriteToFile(true);
  addTitle(kTitle, 686, gv.textTitleReportGuidedNameHeight());
  addInstruction(kInstruction, 596, gv.textInstructionReportGuidedNameHeight());
  const kit::Rect editor = editorFrame(180);
  nameControl_ = std::make_unique<NameModuleController>(editor, true);
  nameControl_->addSubviewInSuperview(*this);
  // Needs nameControl_, whose module it fills.
  fillName();
  addButtons(editor.y - twenty() - 30, false, kNextText, editor.maxX());
}

// The meter's name when it holds one; otherwise the stored one, with the meter's ID if it has one.
void NameConfirmationView::fillName() {
  const stDeviceObject& device = stDeviceObject::sharedDevObj();
  const auto field = &NameModule::meterField;
  // The pointer and the sizeof must name the same field, since the size tells meterField how large
  // that field is.
  const std::string first = field(device.sz_FirstName_$ptname, sizeof device.sz_FirstName_$ptname);
  const std::string middle = field(device.sz_MiddleName_$ptname, sizeof device.sz_MiddleName_$ptname);
  const std::string last = field(device.sz_SecondName_$ptname, sizeof device.sz_SecondName_$ptname);
  const std::string meterId = field(device.sz_PatientID_$ptid, sizeof device.sz_PatientID_$ptid);
  // Without a stored name an empty one stands in, so the getters below need no null check.
  const CNameVO stored = CReportSettingVO::Instance().getName() ? *CReportSettingVO::Instance().getName() : CNameVO();
  NameModule& module = nameControl_->nameModule();
  // One non-empty part is enough to take all three from the meter, so two people's names are never
  // mixed: a meter with only a last name leaves first and middle blank.
  const bool meterName = !(first + middle + last).empty();
  module.setFieldText(NameModule::kFirstName, meterName ? first : stored.getFirstName());
  module.setFieldText(NameModule::kMiddleName, meterName ? middle : stored.getMiddleName());
  module.setFieldText(NameModule::kLastName, meterName ? last : stored.getLastName());
  // A meter name brings the meter's ID along even when that is empty, so a stored ID is not put
  // beside another name. With an ID but no name in the meter, the ID is the meter's and the name
  // the stored one.
  module.setFieldText(NameModule::kPatientID, meterName || !meterId.empty() ? meterId : stored.getPatientID());
  module.hideNameIdCheckBox().setState(stored.isHideName() ? 1 : 0);
  module.optionalLabelPartOnePatient().setHidden(true);
}

void NameConfirmationView::updateReportSetting() { UpdateReportObject().applyEditor(nameControl_->nameModule()); }
void NameConfirmationView::reportSettingWrite() { UpdateReportObject().reportSettingWrite(); }

void NameConfirmationView::nextButtonClick() { goTo(kTimeFrameTag); }

void NameConfirmationView::exitSetupButtonClick() {
  updateReportSetting();
  reportSettingWrite();
  goTo(kReportsHomeTag);
}

bool NameConfirmationView::cleanUpViews() {
  updateReportSetting();
  if (writesFile()) reportSettingWrite();
  return true;
}
