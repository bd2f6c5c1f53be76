#include "ReportMessageWindow.h"

#include <memory>

#include "AlertBox.h"
#include "GlobalVariableClass.h"
#include "ScreenContext.h"

namespace ReportMessageWindow {
namespace {

constexpr int kOkText = 1202;

// The alert on show. Never destroyed at exit: the application may be gone by then.
std::shared_ptr<AlertBox>& shownAlert() {
  static auto* alert = new std::shared_ptr<AlertBox>();
  return *alert;
}

}  // namespace

void show(int messageId, const std::string& detail) {
  if (auto& previous = shownAlert()) {
    previous->closeAlertBox();
    previous.reset();
  }
  const GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  auto alert = std::make_shared<AlertBox>(kit::Rect(0, 0, state.alertBoxWidth(), state.alertBoxHeight()));
  alert->createMyAlertBoxWithButton(1, screen::text(messageId), detail.empty() ? " " : detail, screen::text(kOkText), "",
                                    "", false);
  std::weak_ptr<AlertBox> weak = alert;
  alert->setAction_FirstButton([weak] {
    auto open = weak.lock();
    if (!open) return;
    open->closeAlertBox();
    if (shownAlert() == open) shownAlert().reset();
    // Released once the click on its button is over.
    kit::Application::performOnMainThread([open] {});
  });
  shownAlert() = alert;
  alert->beginAlertBox();
}

}  // namespace ReportMessageWindow
