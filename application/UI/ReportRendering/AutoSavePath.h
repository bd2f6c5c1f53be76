#pragma once
// Where an automatically saved report goes: the auto-save folder of the report preferences,
// with a leading "~" standing for the user's home folder, and in it the file name the auto-save
// editor composed. That name is made of the patient's texts, so it is cleaned to one plain file
// name (no folder separators, no leading '.') and always ends ".pdf".
#include <string>

#include "MRXDate.h"

class CAutoSaveVO;

namespace AutoSavePath {

// `path` with a leading "~" or "~/" replaced by the home folder; other paths as they are.
std::string expandTilde(const std::string& path);

// The cleaned file name (ending ".pdf") the auto-save settings give a set saved on `day`, or ""
// when they name none. With the report settings' patient (CReportSettingVO) kept off the reports,
// a name made of the patient (formats 1-3) is composed again without the name and the ID
// (AutoSaveFileName); otherwise the name the auto-save editor composed is taken.
std::string fileName(const CAutoSaveVO& autoSave, const CMRXDate& day = CMRXDate::today());

// The name the Save panel suggests: the auto-save file name, else the auto-save naming's
// serial-number form for the meter `serialNumber`.
std::string suggestedFileName(const CAutoSaveVO& autoSave, const std::string& serialNumber,
                              const CMRXDate& day = CMRXDate::today());

// The full path of the file auto-saved on `day`, or "" with the reason in `error` when the folder
// or the file name is missing. A name composed from a file-name format carries `day`'s date.
std::string filePath(const CAutoSaveVO& autoSave, std::string& error, const CMRXDate& day = CMRXDate::today());

// True when the folder of `path` is the user's own (or not made yet), where reports (patient
// data) may be saved without asking; false with the reason in `error`.
bool inUsersOwnFolder(const std::string& path, std::string& error);

}  // namespace AutoSavePath
