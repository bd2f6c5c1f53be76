#pragma once
// Every absolute path the programs use goes through here, so that tests and the demo can
// move the whole file system of the suite under a temporary root (VANTREL_ROOT).
#include <string>
#include <string_view>

namespace vantrel {

// The root that absolute paths are placed under: $VANTREL_ROOT, or "" for the real root.
std::string rootPrefix();

// `absolute` placed under the root ("/Library/x" -> "$VANTREL_ROOT/Library/x").
std::string rootPath(std::string_view absolute);

// Creates every missing folder of `folder` (like mkdir -p) with `mode`; true when it exists after.
bool makeFolders(const std::string& folder, unsigned mode = 0755);

// Writes `bytes` to `path` through a temporary file in the same folder and a rename, so that a
// reader never sees a half-written file. False (and errno set) on failure; the old file stays.
// A `group` of 0 or more gives the file that group before it appears under its name.
bool writeFileAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0644,
                         int group = -1);

// True when `name` (a plain file name) is the temporary file of a writeFileAtomically that did
// not finish (the process was killed); `target` then holds the name it was meant to get.
bool isAtomicWriteLeftover(std::string_view name, std::string* target);

// Makes `folder` when it is missing (its parents 0755, itself 0700 when `keepPrivate`, else
// 0755) and checks that it can be trusted: a real folder, not a link, owned by this process's
// user (or by root). A private folder that others could enter is set back to 0700. False with
// the reason when it is refused.
bool trustedFolder(const std::string& folder, bool keepPrivate, std::string* reason);

// Reads a whole regular file of at most `maxBytes`. It is opened without following a link and
// without blocking (a FIFO or a device never holds the caller), and checked before it is read.
// False when it is missing, a link, not a regular file or too large; `reason` then says which.
bool readSmallFile(const std::string& path, std::string& bytes, size_t maxBytes, std::string* reason = nullptr);

// As readSmallFile, for a file of the user's own folders: it must also belong to the user.
bool readOwnFile(const std::string& path, std::string& bytes, size_t maxBytes, std::string* reason = nullptr);

// Makes a text from outside safe as a single file-name component: only letters, digits, blank,
// '-', '_' and '.' stay, anything else becomes '_', and a leading '.' becomes '_'.
std::string sanitizeFileName(std::string_view name);

}  // namespace vantrel
