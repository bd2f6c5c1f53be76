#pragma once
// The application's own folders (the work folder that holds update packages and firmware images,
// the application folder with report preferences, backups and print files): made 0700 by the
// user, and refused when they are links or another user's, since what is in them is trusted.
#include <string>
#include <vector>

namespace PrivateFolder {

// Makes `base` (missing folders 0755) and below it each of `privateParts` in turn, 0700. Each
// private part must then be a real folder (not a link) owned by the user; a group- or
// world-accessible one of the user's is narrowed to 0700. Returns the full path with a trailing
// '/', or "" with the reason in `error`.
std::string ensure(const std::string& base, const std::vector<std::string>& privateParts, std::string& error);

// "/tmp/Merinth/Vantrel_Obrixa/" under the root.
std::string ensureWorkFolder(std::string& error);
// "/Applications/Vantrel Obrixa/" under the root.
std::string ensureApplicationFolder(std::string& error);

}  // namespace PrivateFolder
