#include "FilePanel.h"

#include <algorithm>

#include "Application.h"
#include "Control.h"
#include "TextCase.h"
#include "Window.h"

namespace kit {

namespace {

// The view that has the keyboard once the panel is answered: the control whose action opens the
// panel (a button pressed with the mouse or by a screen reader takes no keyboard of its own), else
// the view with the keyboard in the key window.
std::weak_ptr<View> panelOpener() {
  if (Control* sender = Control::sendingAction(); sender != nullptr && sender->window() != nullptr) return sender->weak_from_this();
  Window* key = Application::shared().keyWindow();
  View* view = key != nullptr ? key->firstResponder() : nullptr;
  return view != nullptr ? view->weak_from_this() : std::weak_ptr<View>();
}

// As after a popup of the program's own: whichever way the panel closed, its opener, while still
// on screen, has the keyboard again (once enabled again, when its action disabled it meanwhile).
void giveKeyboardBack(const std::weak_ptr<View>& opener) {
  std::shared_ptr<View> view = opener.lock();
  Window* window = view ? view->window() : nullptr;
  if (window == nullptr || !window->isVisible()) return;
  if (!view->canBecomeKeyView() || !window->makeFirstResponder(view.get())) window->returnKeyboardTo(opener);
}

}  // namespace

FilePanel FilePanel::openPanel() { return FilePanel(FilePanelRequest::Kind::Open); }

FilePanel FilePanel::savePanel() { return FilePanel(FilePanelRequest::Kind::Save); }

FilePanelResult FilePanel::withRequiredExtension(const FilePanelRequest& request, FilePanelResult result) {
  if (request.kind != FilePanelRequest::Kind::Save || !result.ok || request.allowedTypes.empty()) return result;
  for (std::string& path : result.paths) {
    auto dot = path.rfind('.');
    auto slash = path.rfind('/');
    const std::string extension = textcase::asciiLower(
        (dot == std::string::npos || (slash != std::string::npos && dot < slash)) ? "" : path.substr(dot + 1));
    const auto& types = request.allowedTypes;
    if (std::find(types.begin(), types.end(), extension) == types.end()) path += "." + types.front();
  }
  return result;
}

FilePanelResult FilePanel::runModal() {
  Application& app = Application::shared();
  std::weak_ptr<View> opener = panelOpener();
  app.pushMode(ModalPanelRunLoopMode);
  FilePanelResult result = app.backend().runFilePanel(request_, nullptr);
  app.popMode();
  giveKeyboardBack(opener);
  return withRequiredExtension(request_, std::move(result));
}

void FilePanel::beginSheetModalForWindow(Window& window, std::function<void(const FilePanelResult&)> completion) {
  FilePanelRequest request = request_;
  Window* parent = &window;
  std::weak_ptr<View> opener = panelOpener();
  // Answered from the loop, so the caller returns first as it would with a sheet.
  Application::performOnMainThread([request, parent, opener, completion = std::move(completion)] {
    Application& app = Application::shared();
    bool alive = std::find(app.windows().begin(), app.windows().end(), parent) != app.windows().end();
    app.pushMode(ModalPanelRunLoopMode);
    FilePanelResult result = app.backend().runFilePanel(request, alive ? parent : nullptr);
    app.popMode();
    giveKeyboardBack(opener);
    if (completion) completion(withRequiredExtension(request, std::move(result)));
  });
}

}  // namespace kit
