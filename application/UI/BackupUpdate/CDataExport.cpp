/*
 * Exports the device's results to a text file that the user names. ExportMeterData asks for the
 * path, lets CExportFormatter build the text and hands it to CFileUtil for writing. A cancelled
 * choice returns before any text is built.
 */
#include "CDataExport.h"

#include "CExportFormatter.h"
#include "CFileUtil.h"
#include "MeterFileName.h"
#include "VantrelPath.h"
#include "fileio.h"
#include "stDeviceObject.h"

namespace {
constexpr const char* kExportFolder = "/Applications/Vantrel Obrixa/Meter Data Export";
}

CDataExport::CDataExport(SavePathChooser chooser) : chooser_(std::move(chooser)) {}

std::string CDataExport::exportFolder() { return vantrel::rootPath(kExportFolder); }

std::string CDataExport::GetFileNameSuggestion(const stDeviceObject& device) {
  const MeterFileName name(device);
  // A first character of 0 means the name is empty, and the file is then named after the ID or
  // serial number.
  if (device.sz_SecondName_$ptname[0] != 0)
    return name.lastName() + "_" + name.firstName() + "_" + name.middleName() + "_" + name.date();
  return name.idOrSerial() + "_" + name.date();
}

std::optional<std::string> CDataExport::GetExportFilePath() {
  return askForSavePath(chooser_, exportFolder(), GetFileNameSuggestion(stDeviceObject::sharedDevObj()));
}

int CDataExport::ExportMeterData() {
  CExportFormatter formatter;
  const std::optional<std::string> path = GetExportFilePath();
  if (!path) return kCancelled;
  path_ = *path;
  formatter.GetColumnTitles(path_);
  std::string text = formatter.FormatExportData(stDeviceObject::sharedDevObj());
  // WriteToFile empties `text` whether or not it succeeds, so the text cannot be used again after
  // this call.
  if (CFileUtil::WriteToFile(text, path_) != 1) return kFailed;
  eprintf(0, "Meter Data Exported Successfully\n");
  return kExported;
}
