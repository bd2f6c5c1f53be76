#pragma once
// The application's own folders (the work folder that holds update packages and firmware images,
// the application folder with report preferences, backups and print files): made 0700 by the
// user, and refused when they are links or another user's, since what is in them is trusted.
// Every reader and writer of them goes through the one check here; files read from them are
// read with vantrel::readOwnFile.
#include <string>
#include <vector>

#include "DamagedFile.h"

namespace PrivateFolder {

// The one check: makes `folder` 0700 when it is missing (its parent must exist); it must then be
// a real folder (not a link) owned by the user. One of the user's that others may enter is
// narrowed to 0700. False with the reason in `error`.
bool check(const std::string& folder, std::string& error);

// Makes `base` (missing folders 0755) and below it each of `privateParts` in turn, each passing
// `check`. Returns the full path with a trailing '/', or "" with the reason in `error`.
std::string ensure(const std::string& base, const std::vector<std::string>& privateParts, std::string& error);

// "/tmp/Merinth/Vantrel_Obrixa/" under the root.
std::string ensureWorkFolder(std::string& error);
// "/Applications/Vantrel Obrixa/" under the root.
std::string ensureApplicationFolder(std::string& error);
// As ensureApplicationFolder, once at the start: a folder that cannot be used is told as `kind` names it
// (DamagedFile). What stands in its place and is neither a folder nor a link (a file, a FIFO) is
// set aside and the folder made; a link or another user's folder stays refused.
std::string ensureApplicationFolderOrTell(std::string& error, const DamagedFile::Kind& kind);
// Where ensureApplicationFolder makes it, with nothing asked of the disk.
std::string applicationFolderPath();
// The folder `part` ("Back up") of the work folder, checked like the work folder itself.
std::string ensureWorkSubfolder(const std::string& part, std::string& error);

// True when `folder` (links followed) is a folder of the user's own that others cannot write
// to: where the user's files may be written (an auto-save folder). False with the reason.
bool isUsersOwn(const std::string& folder, std::string& error);

}  // namespace PrivateFolder
