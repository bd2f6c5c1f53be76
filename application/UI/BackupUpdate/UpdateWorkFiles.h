#pragma once
// The update's files in the private work folder (PrivateFolder) and beside the application:
// the downloaded package, its unpacked files, the marker files that carry an update across a
// restart, and the parked report preferences file.
//
//   "WEBDATA"                     the package being downloaded
//   "SoftwareUpdate/"             the package unpacked: inner archive and digest file
//   "SoftwareUpdate/UpdatePack/"  the inner archive unpacked: the meter image "*.bin" on top
//   "Back up/Update.clf"          a meter firmware update is to follow
//   "Back up/installDone.clf"     a verified firmware package is unpacked; holds the image's
//                                 SHA-1 (40 hexadecimal digits), checked again before it is sent
//   "Back up/UpdateComplete.clf"  the meter firmware update finished (the shell shows the
//                                 meter-updated screen at the next connection and deletes it)
//   "Back up/Reportsettting.mrx"  a copy of the report preferences file
#include <optional>
#include <string>
#include <string_view>

class UpdateWorkFiles {
 public:
  static constexpr std::string_view kWebData = "WEBDATA";
  static constexpr std::string_view kSoftwareUpdate = "SoftwareUpdate";
  static constexpr std::string_view kUpdatePack = "SoftwareUpdate/UpdatePack";
  static constexpr std::string_view kBackUp = "Back up";
  static constexpr std::string_view kUpdateMarker = "Back up/Update.clf";
  static constexpr std::string_view kInstallDoneMarker = "Back up/installDone.clf";
  static constexpr std::string_view kUpdateCompleteMarker = "Back up/UpdateComplete.clf";
  static constexpr std::string_view kParkedPreferences = "Back up/Reportsettting.mrx";

  // `relative` in the work folder; "" when the work folder is not safe to use.
  static std::string path(std::string_view relative);
  // True when the entry exists in a safe work folder.
  static bool exists(std::string_view relative);
  // Removes the entry (a folder with all it holds); true when it is gone.
  static bool remove(std::string_view relative);
  // Writes a marker file (mode 0600) with `content`, making "Back up" when missing.
  static bool writeMarker(std::string_view relative, std::string_view content = {});
  // A marker's content, nothing when it cannot be read.
  static std::optional<std::string> readMarker(std::string_view relative);
  // A marker that was read but holds what it should not (`reason`): told and set aside, as one
  // that cannot be read is, so that the update it carried is not continued in silence.
  static void refuseMarker(std::string_view relative, const std::string& reason);

  // The name of the meter image in "SoftwareUpdate/UpdatePack/": the first (by name) plain file
  // on top whose name holds ".bin"; nothing when there is none.
  static std::optional<std::string> firmwareImageName();

  // Copies the report preferences file to "Back up/Reportsettting.mrx"; true when copied.
  static bool parkReportPreferences();
  // Moves the parked copy back, but only when the application folder has no report preferences
  // file (so a newer one is never overwritten); true when moved.
  static bool restoreParkedReportPreferences();

  // Where verified application packages are saved for the user: the folder "Software Update" of
  // the application folder ("" when that folder is not safe to use).
  static std::string savedPackagesFolder();
};
