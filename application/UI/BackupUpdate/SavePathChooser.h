#pragma once
// How the backup and export ask the user where to save: the screen shows its save panel opened
// in `folder` with `suggestedName` and answers the chosen path, or nothing when the user
// cancelled. Tests answer with a path of their own.
#include <functional>
#include <optional>
#include <string>

using SavePathChooser =
    std::function<std::optional<std::string>(const std::string& folder, const std::string& suggestedName)>;

// Makes `folder` (readable by its owner only) when it is missing, then asks `chooser`; nothing
// when the user cancelled or answered an empty path.
std::optional<std::string> askForSavePath(const SavePathChooser& chooser, const std::string& folder,
                                          const std::string& suggestedName);

// The save panel of the running application: its title the text of string id `titleText`, files
// of type `fileType` only, the extension shown.
SavePathChooser savePanelChooser(int titleText, const std::string& fileType);
