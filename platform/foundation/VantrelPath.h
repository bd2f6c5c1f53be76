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
bool writeFileAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0644);

// Reads a whole regular file of at most `maxBytes`; false when missing, not regular or too large.
bool readSmallFile(const std::string& path, std::string& bytes, size_t maxBytes);

// Makes a text from outside safe as a single file-name component: only letters, digits, blank,
// '-', '_' and '.' stay, anything else becomes '_', and a leading '.' becomes '_'.
std::string sanitizeFileName(std::string_view name);

}  // namespace vantrel
