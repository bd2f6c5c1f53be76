#include "ReportMessageWindow.h"

#include <memory>
#include <vector>

#include "AppConfig.h"
#include "Application.h"
#include "Button.h"
#include "Label.h"
#include "Window.h"

namespace ReportMessageWindow {
namespace {

constexpr int kOkText = 1202;
constexpr int kApplicationName = 1273;

// The windows on show. Never destroyed at exit: the application may be gone by then.
std::vector<std::unique_ptr<kit::Window>>& openWindows() {
  static auto* windows = new std::vector<std::unique_ptr<kit::Window>>();
  return *windows;
}

void dismiss(kit::Window* window) {
  auto& open = openWindows();
  for (auto it = open.begin(); it != open.end(); ++it) {
    if (it->get() != window) continue;
    window->close();
    // Released once the click on its button is over.
    kit::Application::releaseLater(std::move(*it));
    open.erase(it);
    return;
  }
}

}  // namespace

kit::Window& show(const std::string& message) {
  const AppConfig& strings = AppConfig::sharedConfigFile();
  auto window = std::make_unique<kit::Window>(kit::Rect(0, 0, 420, 150), kit::Window::Titled);
  window->setTitle(strings.getValueOfKey(kApplicationName));
  auto label = std::make_shared<kit::Label>(kit::Rect(20, 60, 380, 70), message);
  label->setLineBreak(kit::LineBreak::WordWrap);
  window->contentView().addSubview(label);
  auto ok = std::make_shared<kit::Button>(kit::Rect(310, 15, 90, 30), strings.getValueOfKey(kOkText));
  kit::Window* shown = window.get();
  ok->setAction([shown](kit::Control&) { dismiss(shown); });
  window->contentView().addSubview(ok);
  window->center();
  window->makeKeyAndOrderFront();
  openWindows().push_back(std::move(window));
  return *shown;
}

}  // namespace ReportMessageWindow
