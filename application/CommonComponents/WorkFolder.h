#pragma once
// The application's private work folder "/tmp/Merinth/Vantrel_Obrixa/" (under the root): the
// downloaded update package, its unpacked files and the update marker files live there, and
// firmware images are read only from there.
//
// Because it lies in a folder every user can write to, it is used only when it is safe: its
// parent "Merinth" must be a real folder (not a link) owned by the user or by root and writable
// by nobody else, and the work folder itself a real folder owned by the user, mode 0700. Both are
// created that way when missing. Anything else is refused with a logged reason.
#include <string>
#include <string_view>

class WorkFolder {
 public:
  static constexpr std::string_view kPath = "/tmp/Merinth/Vantrel_Obrixa/";

  // Makes the work folder when missing and checks it; its path (ending in '/'), or "" when it is
  // not safe to use.
  static std::string prepare();
  // `relative` ("Back up/Update.clf") inside the prepared work folder; "" when it is not safe.
  static std::string path(std::string_view relative);
  // The work folder's path (ending in '/') without making or checking it.
  static std::string unchecked();
  // True when `file` exists and, links followed, lies inside the work folder.
  static bool contains(const std::string& file);
};
