#pragma once
// Open and save panels. The back end shows them (a GTK file chooser on screen; an answer given by
// the test in the headless back end). Run application-modal with runModal, or as a sheet on a
// window with beginSheetModalForWindow (the completion runs when the user answers).
#include <functional>
#include <string>
#include <vector>

namespace kit {

class Window;

struct FilePanelRequest {
  enum class Kind { Open, Save };
  Kind kind = Kind::Open;
  // The panel's own texts. The program gives them in its user's language; any it leaves empty
  // are the back end's (GTK's own button texts, in the system's translation of GTK).
  std::string title;
  std::string prompt;            // title of the accepting button
  std::string cancelTitle;       // title of the cancelling button
  std::string message;
  std::string directory;         // folder shown first ("" the current one)
  std::string nameFieldString;   // save panel: suggested file name
  std::string listName;          // what a screen reader calls the scrolled list of files
  std::vector<std::string> allowedTypes;  // extensions without the dot ("jpg", "pdf"); empty: any
  bool canChooseFiles = true;
  bool canChooseDirectories = false;
  bool allowsMultipleSelection = false;
  bool canCreateDirectories = true;
};

struct FilePanelResult {
  bool ok = false;                 // false: cancelled
  std::vector<std::string> paths;  // chosen files (one for a save panel)
  std::string path() const { return paths.empty() ? std::string() : paths.front(); }
};

class FilePanel {
 public:
  static FilePanel openPanel();
  static FilePanel savePanel();

  FilePanelRequest& request() { return request_; }
  const FilePanelRequest& request() const { return request_; }

  // Shows the panel application-modally and answers when the user is done.
  FilePanelResult runModal();
  // Shows the panel as a sheet of `window`; `completion` gets the answer later, on the main loop.
  void beginSheetModalForWindow(Window& window, std::function<void(const FilePanelResult&)> completion);

  // A save panel's answer gets the first allowed extension when the name has none of them.
  static FilePanelResult withRequiredExtension(const FilePanelRequest& request, FilePanelResult result);

 private:
  explicit FilePanel(FilePanelRequest::Kind kind) { request_.kind = kind; }
  FilePanelRequest request_;
};

}  // namespace kit
