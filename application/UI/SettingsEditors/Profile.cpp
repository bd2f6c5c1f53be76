/*
 * Shows the patient's name and ID from the meter data in a name panel and writes the edited values
 * back. The constructor copies the meter data into the shared device object, from which setupView
 * fills the fields. On a save the field texts go first into that shared object, then into the
 * staged device data, and only after the stage is requested do the write calls run. A successful
 * save refreshes the name in the report settings.
 */
#include "Profile.h"

#include <mutex>

#include "AppConfig.h"
#include "DeviceDataMutex.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "MeterWriteStage.h"
#include "PatientNameFields.h"
#include "ScreenContext.h"
#include "UpdateReportObject.h"
#include "stDeviceObject.h"

namespace {


}  // namespace

Profile::Profile(const kit::Rect& frame) : WriteBackEditor(frame, WriteBackPolicy{.ownTag = kOwnTag}) {
  GlobalVariableClass& gv = screen::state();
  {
    // The lock covers the whole copy, so other holders of this mutex cannot change the data
    // halfway through; the view is built after its release.
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    stDeviceObject::sharedDevObj().copyFrom(*gv.readMeterData());
  }
  setupView();
}

void Profile::setupView() {
  GlobalVariableClass& gv = screen::state();
  const double w = bounds().width, h = bounds().height;
  const kit::Rect header = toKitRect(gv.mainHeaderFrameSize());
  textTitle_ = std::make_shared<CustomLabel>(header, AppConfig::sharedConfigFile().getValueOfKey(1219));
  textTitle_->setFont(toKitFont(gv.headerFont()));
  textTitle_->setTextColor(toKitColor(gv.headerTextColor()));
  addSubview(textTitle_);

  // The panel scales with the view: a view 646 high gives a panel of 202.
  const double panelHeight = h * 202 / 646;
  const kit::Rect panel{gv.twentyPixelMeasure(), header.y - gv.twentyPixelMeasure() - panelHeight, w * 778 / 846, panelHeight};
  nameControl_ = std::make_unique<NameModuleController>(panel, true);
  NameModule& name = nameControl_->nameModule();
  PatientNameFields::showIn(name, stDeviceObject::sharedDevObj());
  for (NameModule::Field f : PatientNameFields::kFields) name.field(f).setBCheckForDirty(true);
  name.hideNameIdCheckBox().setHidden(true);
  name.patientIDDownLabel().setHidden(true);
  name.optionalLabelPartOnePatient().setHidden(false);
  nameControl_->addSubviewInSuperview(*this);
}

void Profile::draw(kit::Graphics& g, const kit::Rect&) { g.fillRect(bounds(), kit::Color::white()); }

kit::Rect Profile::progressRect() const { return {0, 0, 650, 190}; }

int Profile::saveChanges() {
  GlobalVariableClass& gv = screen::state();
  stDeviceObject& ui = stDeviceObject::sharedDevObj();
  for (NameModule::Field f : PatientNameFields::kFields) {
    size_t width = 0;
    char* bytes = PatientNameFields::meterField(ui, f, width);
    GlobalVariableClass::storeMeterText(bytes, width, NameModule::trimmedString(nameModule().field(f).stringValue()));
  }
  {
    MeterWriteStage stage({kMeterCmmdSetPatientName, kMeterCmmdSetPatientID, kMeterCmmdSetFirstStart});
    stDeviceObject& priv = stage.device();
    priv.nFrstStrtUpSeq_$frststrt = 1;
    for (NameModule::Field f : PatientNameFields::kFields) {
      size_t width = 0, uiWidth = 0;
      char* to = PatientNameFields::meterField(priv, f, width);
      const char* from = PatientNameFields::meterField(ui, f, uiWidth);
      std::fill(to, to + width, '\0');
      // The field is zeroed first and at most the smaller width less one is copied, so the last
      // byte stays a terminator and no rest of a longer old name survives. With both widths 10,
      // nine bytes are copied.
      std::copy(from, from + std::min(width, uiWidth) - 1, to);
    }
    stage.request();
  }
  // The first-start flag is only staged; the profile write sends it with the name and ID.
  gv.writeFrststrt(false);
  return gv.writeMeterProfile(true);
}

void Profile::saveSucceeded() { UpdateReportObject().refreshNameInReportSetting(); }
