#pragma once
// Every absolute path the programs use goes through here. Installed, the paths are kept below
// two roots: the device server's files (its prefs, key file, lock and MAL folder) below the
// server's system-wide state folder, and everything else below roots of the user's own (the work
// folder "/tmp/..." below the user's runtime folder, lasting files below the user's data folder),
// so that no user can make, block or steer another user's folders. VANTREL_ROOT, set, puts
// everything below that one root (tests and the demo).
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vantrel {

// The one root of tests and the demo: $VANTREL_ROOT without a final '/', or "" when unset.
std::string rootPrefix();

// `absolute` placed under its root ("/Library/x" -> "$VANTREL_ROOT/Library/x"). With
// VANTREL_ROOT unset: the server's files go below serverRoot(), "/tmp" and what lies in it below
// userRuntimeRoot(), anything else below userDataRoot().
std::string rootPath(std::string_view absolute);

// The device server's root, the same for every user: the installed default (the package's state
// folder), which clients use to find the server's port and key file.
std::string serverRoot();

// The user's lasting files: $XDG_DATA_HOME/vantrel-obrixa, else ~/.local/share/vantrel-obrixa.
std::string userDataRoot();

// The user's work files: $XDG_RUNTIME_DIR/vantrel-obrixa, else ~/.cache/vantrel-obrixa/runtime
// (the home folder is the user's own, where /tmp is shared).
std::string userRuntimeRoot();

// The application bundle the package installs (strings, settings, pictures).
std::string installedBundlePath();

// Creates every missing folder of `folder` (like mkdir -p) with `mode`; true when it exists after.
bool makeFolders(const std::string& folder, unsigned mode = 0755);

// Writes `bytes` to `path` through a temporary file in the same folder and a rename, so that a
// reader never sees a half-written file. False (and errno set) on failure; the old file stays.
// A `group` of 0 or more gives the file that group before it appears under its name.
bool writeFileAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0644,
                         int group = -1);

// The first half of writeFileAtomically, for a caller that puts several files in place together:
// `bytes` written whole (and flushed to the disk) to a new temporary file beside `path`. Returns
// the temporary file's name, or "" (errno set, nothing left behind) on failure.
std::string stageFile(const std::string& path, std::string_view bytes, unsigned mode = 0644, int group = -1);

// True when `name` (a plain file name) is the temporary file of a writeFileAtomically that did
// not finish (the process was killed); `target` then holds the name it was meant to get.
bool isAtomicWriteLeftover(std::string_view name, std::string* target);

// The name of the user `uid`, or "uid N" when the system knows none.
std::string userName(uint32_t uid);

// The owner and mode of the entry `st`, for the log: "owner bob (uid 1001), mode 0777".
std::string ownerAndMode(const struct stat& st);

// Why a user other than root and `users` could change the entry `st` (of lstat or fstat): it
// belongs to another user, or its group or everyone may write to it (the mode of a link itself
// counts for nothing). "" when no one else can.
std::string changeableByOthers(const struct stat& st, std::initializer_list<uid_t> users);

// Why a user other than root and `users` could put another folder in the place of `folder`: an
// entry on the way to it, walked as the system walks the path (each folder above it, each link
// and the folders on the way to where the link leads), belongs to another user, or is a folder
// others may write to (in a sticky folder such as /tmp each removes only her own entries, so that
// one passes). "" when no one else can. An entry at fault that the way reaches through a link is
// told with the link ("..., where the link [/x/Library] leads"); that link, or a link at fault
// itself, goes to `link` when given (left alone when no link is at fault).
std::string replaceableByOthers(const std::string& folder, std::initializer_list<uid_t> users,
                                std::string* link = nullptr);

// What replaceableByOthers finds, in parts: `why` as it tells it ("" when nothing is at fault),
// the entry at fault, whether it is at fault for being another user's (`othersOwn`, that user
// in `owner`), and the link the fault comes through.
struct WayFault {
  std::string why;
  std::string entry;
  bool othersOwn = false;
  uid_t owner = 0;
  std::string link;
};
WayFault wayFault(const std::string& folder, std::initializer_list<uid_t> users);

// Makes `folder` when it is missing (its parents 0755, itself 0700 when `keepPrivate`, else
// 0755) and checks that it can be trusted: a real folder, not a link, owned by this process's
// user (or by root), in folders that no other user may change (replaceableByOthers). One of this
// user's that others could write to (or, when private, enter) is narrowed; `narrowing`, when
// given, then tells it for the log ("was open to others (owner ..., mode 0777): narrowed to
// 0755"), and is left alone otherwise. False with the reason when it is refused; but for a link
// or what is no folder, the reason names the owner and mode of the folder at fault. `link`, when
// given, gets the link on the way that the refusal comes through (see replaceableByOthers).
bool trustedFolder(const std::string& folder, bool keepPrivate, std::string* reason,
                   std::string* narrowing = nullptr, std::string* link = nullptr);

// Reads a whole regular file of at most `maxBytes`. It is opened without following a link and
// without blocking (a FIFO or a device never holds the caller), and checked before it is read.
// False when it is missing, a link, not a regular file or too large; `reason` then says which.
bool readSmallFile(const std::string& path, std::string& bytes, size_t maxBytes, std::string* reason = nullptr);

// As readSmallFile, for a file of the user's own folders: it must also belong to the user.
bool readOwnFile(const std::string& path, std::string& bytes, size_t maxBytes, std::string* reason = nullptr);

// Makes a UTF-8 text from outside safe as a single file-name component: only letters and digits
// (of any script, with the accents that follow a letter), blank, '-', '_' and '.' stay; anything
// else, and each malformed sequence, becomes '_', and a leading '.' becomes '_'.
std::string sanitizeFileName(std::string_view name);

}  // namespace vantrel
