#pragma once
// The editor on screen that edits the auto-save settings: told when a name it shows in its
// sample file name changed.
class AutoSaveEditor {
 public:
  virtual void updateAutoSave() = 0;

 protected:
  ~AutoSaveEditor() = default;
};
