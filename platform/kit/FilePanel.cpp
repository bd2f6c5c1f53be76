#include "FilePanel.h"

#include <algorithm>

#include "Application.h"
#include "Window.h"

namespace kit {

FilePanel FilePanel::openPanel() { return FilePanel(FilePanelRequest::Kind::Open); }

FilePanel FilePanel::savePanel() { return FilePanel(FilePanelRequest::Kind::Save); }

FilePanelResult FilePanel::withRequiredExtension(const FilePanelRequest& request, FilePanelResult result) {
  if (request.kind != FilePanelRequest::Kind::Save || !result.ok || request.allowedTypes.empty()) return result;
  for (std::string& path : result.paths) {
    auto dot = path.rfind('.');
    auto slash = path.rfind('/');
    std::string extension = (dot == std::string::npos || (slash != std::string::npos && dot < slash)) ? "" : path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto& types = request.allowedTypes;
    if (std::find(types.begin(), types.end(), extension) == types.end()) path += "." + types.front();
  }
  return result;
}

FilePanelResult FilePanel::runModal() {
  Application& app = Application::shared();
  app.pushMode(ModalPanelRunLoopMode);
  FilePanelResult result = app.backend().runFilePanel(request_, nullptr);
  app.popMode();
  return withRequiredExtension(request_, std::move(result));
}

void FilePanel::beginSheetModalForWindow(Window& window, std::function<void(const FilePanelResult&)> completion) {
  FilePanelRequest request = request_;
  Window* parent = &window;
  // Answered from the loop, so the caller returns first as it would with a sheet.
  Application::performOnMainThread([request, parent, completion = std::move(completion)] {
    Application& app = Application::shared();
    bool alive = std::find(app.windows().begin(), app.windows().end(), parent) != app.windows().end();
    app.pushMode(ModalPanelRunLoopMode);
    FilePanelResult result = app.backend().runFilePanel(request, alive ? parent : nullptr);
    app.popMode();
    if (completion) completion(withRequiredExtension(request, std::move(result)));
  });
}

}  // namespace kit
