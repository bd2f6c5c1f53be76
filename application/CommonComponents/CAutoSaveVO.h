#pragma once
// Automatic saving of the report PDF.
#include <string>

#include "AutoSaveEditor.h"

class CAutoSaveVO {
 public:
  unsigned char isEnabled() const { return enabled_; }
  void setEnabled(unsigned char enabled) { enabled_ = enabled; }
  // 0 none, 1-4 the file-name pattern chosen in the auto-save editor.
  unsigned getFileNameFormat() const { return fileNameFormat_; }
  void setFileNameFormat(unsigned format) { fileNameFormat_ = format; }
  const std::string& getPath() const { return path_; }
  void setPath(const std::string& path) { path_ = path; }
  const std::string& getStrFileNameFormat() const { return strFileNameFormat_; }
  void setStrFileNameFormat(const std::string& format) { strFileNameFormat_ = format; }
  unsigned char getError() const { return error_; }
  void setError(unsigned char error) { error_ = error; }
  unsigned char isConfigured() const { return configured_; }
  void setConfigured(unsigned char configured) { configured_ = configured; }

  // The editor view that currently edits this value (not owned).
  AutoSaveEditor* getAuto() const { return editor_; }
  void setAuto(AutoSaveEditor* editor) { editor_ = editor; }
  // Forgets the editor only when it is `editor`.
  void clearAuto(const AutoSaveEditor* editor) {
    if (editor_ == editor) editor_ = nullptr;
  }

 private:
  unsigned char enabled_ = 0;
  unsigned fileNameFormat_ = 0;
  std::string path_;
  std::string strFileNameFormat_;
  unsigned char error_ = 0;
  AutoSaveEditor* editor_ = nullptr;
  unsigned char configured_ = 0;
};
