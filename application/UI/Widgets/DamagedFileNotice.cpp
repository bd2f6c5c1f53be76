#include "DamagedFileNotice.h"

#include "AlertBox.h"
#include "AppConfig.h"
#include "Application.h"
#include "GlobalVariableClass.h"
#include "LocalizedFormat.h"

namespace {

std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }

// Never destroyed at exit: the application may be gone by then.
std::vector<std::shared_ptr<AlertBox>>& alerts() {
  static auto* shown = new std::vector<std::shared_ptr<AlertBox>>();
  return *shown;
}

// Only the file's own name: the folders above it say nothing to the person.
std::string fileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void DamagedFileNotice::install() {
  // A reader may run on any thread: the alert is always made on the main one.
  DamagedFile::setListener([](const DamagedFile::Notice& notice) {
    kit::Application::performOnMainThread([notice] { show(notice); });
  });
}

void DamagedFileNotice::uninstall() { DamagedFile::setListener(nullptr); }

std::string DamagedFileNotice::message(const DamagedFile::Notice& notice) {
  const std::string what = notice.name.empty() ? text(kSomeFileText) : notice.name;
  if (notice.keptAs.empty()) return localizedFormat(text(kNotKeptText), {what});
  return localizedFormat(text(kKeptText), {what, fileName(notice.keptAs)});
}

const std::vector<std::shared_ptr<AlertBox>>& DamagedFileNotice::shown() { return alerts(); }

void DamagedFileNotice::show(const DamagedFile::Notice& notice) {
  const GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  auto alert = std::make_shared<AlertBox>(kit::Rect(0, 0, state.alertBoxWidth(), state.alertBoxHeight()));
  alert->createMyAlertBoxWithButton(1, text(kTitleText), message(notice), text(kOkText), "", "", false);
  std::weak_ptr<AlertBox> weak = alert;
  alert->setAction_FirstButton([weak] {
    auto open = weak.lock();
    if (!open) return;
    open->closeAlertBox();
    auto& list = alerts();
    for (auto at = list.begin(); at != list.end(); ++at) {
      if (*at != open) continue;
      list.erase(at);
      break;
    }
    // Released once the click on its button is over.
    kit::Application::performOnMainThread([open] {});
  });
  alerts().push_back(alert);
  alert->beginAlertBox();
}
