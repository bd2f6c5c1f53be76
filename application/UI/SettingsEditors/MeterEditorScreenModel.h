#pragma once
// The screen of a meter editor: the status bar in its editing status (Save to meter and Cancel
// changes), the meter navigation panel and the editor's main view. Making it fills the
// renderer's list; Save goes to the editor's save request, Cancel changes to the app-wide cancel.
//
// A new editor plugs in with its WriteBackEditor subclass and one line in the shell's screen
// table, e.g. MeterEditorScreenModel("NotesComponentScreenModel", make NotesComponent).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MeterModeScreen.h"
#include "WriteBackEditor.h"

class MeterEditorScreenModel : public MeterModeScreen {
 public:
  using MakeEditor = std::function<std::shared_ptr<WriteBackEditor>(const kit::Rect& middleFrame)>;
  // `name`: the screen model's name, which the editor reports as its screenModelName.
  MeterEditorScreenModel(std::string name, const MakeEditor& makeEditor);

  // The pieces in the order they are rendered (the editor stacks above the panel and the bar).
  std::vector<std::shared_ptr<ScreenView>> pieces() const { return {navigationController, statusBar, editor}; }

  std::string name;
  std::shared_ptr<WriteBackEditor> editor;
};
