#include "SavePathChooser.h"

#include "VantrelPath.h"
#include "fileio.h"

std::optional<std::string> askForSavePath(const SavePathChooser& chooser, const std::string& folder,
                                          const std::string& suggestedName) {
  if (!vantrel::makeFolders(folder, 0700)) eprintf(1, "Directory not created: %s\n", folder.c_str());
  std::optional<std::string> chosen = chooser ? chooser(folder, suggestedName) : std::nullopt;
  if (chosen && chosen->empty()) chosen.reset();
  return chosen;
}
