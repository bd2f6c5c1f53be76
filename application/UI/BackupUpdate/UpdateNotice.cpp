#include "UpdateNotice.h"

#include "AppConfig.h"
#include "GlobalVariableClass.h"

std::shared_ptr<AlertBox> UpdateNotice::show(int messageId) {
  const GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  auto alert = std::make_shared<AlertBox>(kit::Rect(0, 0, gv.alertBoxWidth(), gv.alertBoxHeight()));
  const AppConfig& strings = AppConfig::sharedConfigFile();
  alert->createMyAlertBoxWithButton(1, " ", strings.getValueOfKey(messageId), strings.getValueOfKey(kOkText), "", "", false);
  std::weak_ptr<AlertBox> weak = alert;
  alert->setAction_FirstButton([weak] {
    if (auto open = weak.lock()) open->closeAlertBox();
  });
  alert->beginAlertBox();
  return alert;
}
