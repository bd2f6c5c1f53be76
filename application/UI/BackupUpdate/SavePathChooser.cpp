/*
 * Asks for a save path through an exchangeable chooser, and supplies the chooser that shows the
 * real save panel.
 */
#include "SavePathChooser.h"

#include "FilePanel.h"
#include "PanelTexts.h"
#include "VantrelPath.h"
#include "fileio.h"

namespace {
constexpr int kSaveText = 1245;
}  // namespace

std::optional<std::string> askForSavePath(const SavePathChooser& chooser, const std::string& folder,
                                          const std::string& suggestedName) {
  // A failure is logged and the question still asked, since the user can pick another folder.
  if (!vantrel::makeFolders(folder, 0700)) eprintf(1, "Directory not created: %s\n", folder.c_str());
  // A missing chooser counts as a cancelled one.
  std::optional<std::string> chosen = chooser ? chooser(folder, suggestedName) : std::nullopt;
  if (chosen && chosen->empty()) chosen.reset();
  return chosen;
}

SavePathChooser savePanelChooser(int titleText, const std::string& fileType) {
  // The texts are captured by value because the returned chooser is called after this function has
  // ended.
  return [titleText, fileType](const std::string& folder, const std::string& suggestedName) -> std::optional<std::string> {
    kit::FilePanel panel = kit::FilePanel::savePanel();
    kit::FilePanelRequest& request = panel.request();
    panelTexts::apply(request, titleText, kSaveText);
    request.directory = folder;
    request.nameFieldString = suggestedName;
    request.allowedTypes = {fileType};
    const kit::FilePanelResult answer = panel.runModal();
    if (!answer.ok || answer.path().empty()) return std::nullopt;
    return answer.path();
  };
}
