#include "MeterReadyToUseView.h"

#include <mutex>

#include "AppConfig.h"
#include "DeviceDataMutex.h"
#include "GlobalVariableClass.h"
#include "ScreenContext.h"
#include "ScreenShell.h"
#include "stDeviceObject.h"

namespace {
constexpr int kHeaderText = 1352;
constexpr int kSubHeaderText = 1341;
constexpr int kLegacySubHeaderText = 2002;
constexpr double kSubHeaderHeight = 40;
}  // namespace

std::string MeterReadyToUseView::subHeaderText() {
  return screen::text(screen::state().isLegacy() ? kLegacySubHeaderText : kSubHeaderText);
}

// The Portuguese header is set in a narrower, taller and lower frame.
kit::Rect MeterReadyToUseView::shiftedHeader(kit::Rect header) {
  if (screen::text(1000) == "PT_PT") header = {header.x, header.y - 30, header.width - 500, header.height + 35};
  return header;
}

MeterReadyToUseView::MeterReadyToUseView(const kit::Rect& frame)
    : MeterStatusView(frame, screen::text(kHeaderText), subHeaderText(), kSubHeaderHeight) {
  headerFrame() = shiftedHeader(headerPosition());
  markSetUp();
  screen::state().setBViewCanChange(true);
}

// The meter is marked as set up in both copies; the meter itself is told only when it does not
// hold the mark yet, so that showing the screen again writes nothing.
void MeterReadyToUseView::markSetUp() {
  GlobalVariableClass& gv = screen::state();
  stDeviceObject::sharedDevObj().nFrstStrtUpSeq_$frststrt = 1;
  std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
  stDeviceObject* priv = gv.readMeterData();
  if (priv->nFrstStrtUpSeq_$frststrt == 1) return;
  priv->nFrstStrtUpSeq_$frststrt = 1;
  gv.writeFrststrt(true);
}

void MeterReadyToUseView::initialiseAllComponent(const kit::Rect& frame) {
  if (ScreenShell* shell = ScreenShell::shared()) {
    shell->setExportDataMenuEnableState(true);
    shell->setSaveBackUpDataMenuEnableState(true);
  }
  makeCommonParts();
  const double w = frame.width, h = frame.height;
  objMeterView_ = std::make_shared<MeterControl>();
  objMeterView_->setMeterControlMainBoxRect({0.66 * w, 0.25 * h, 0.3 * w, 0.7 * h});
  objMeterView_->createMeterBox(w, MeterControl::kNormal);
  objMeterView_->setActionForprofile_Button([this] { profileButtonAction(); });
}

void MeterReadyToUseView::addAllComponent() {
  addHeaderAndLine();
  objMeterView_->addMeterControl(backGroundBox());
  addOnlineSupport();
}

void MeterReadyToUseView::profileButtonAction() { meterBoxButtonAction(); }
