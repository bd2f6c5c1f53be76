/*
 * Builds one-button alerts and starts them without waiting; the overload taking a string id fills
 * in the shared size and texts, then calls the general one.
 */
#include "UpdateNotice.h"

#include "AppConfig.h"
#include "GlobalVariableClass.h"

std::shared_ptr<AlertBox> UpdateNotice::show(int messageId) {
  const GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  const AppConfig& strings = AppConfig::sharedConfigFile();
  return show(kit::Rect(0, 0, gv.alertBoxWidth(), gv.alertBoxHeight()), " ", strings.getValueOfKey(messageId),
              strings.getValueOfKey(kOkText));
}

std::shared_ptr<AlertBox> UpdateNotice::show(const kit::Rect& frame, const std::string& message, const std::string& detail,
                                             const std::string& button) {
  auto alert = std::make_shared<AlertBox>(frame);
  alert->createMyAlertBoxWithButton(1, message, detail, button, "", "", false);
  // The alert stores this action, so capturing a shared pointer would make it own itself and never
  // be freed.
  std::weak_ptr<AlertBox> weak = alert;
  alert->setAction_FirstButton([weak] {
    if (auto open = weak.lock()) open->closeAlertBox();
  });
  alert->beginAlertBox();
  return alert;
}
