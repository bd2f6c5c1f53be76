#pragma once
// The three login keys of the MAL client protocol. Every installation has keys of its own in
// the key file beside the MAL prefs files: the device server makes it with random keys when it
// is missing, readable only by its owner and one group; clients read it. There are no built-in
// keys. Keys are never logged.
#include <cstdint>
#include <optional>
#include <string>

#include "malProtocol.h"

struct MalLoginKeys {
  MalKey readWrite{};
  MalKey readOnly{};
  MalKey launch{};
};

// The key file: "/Library/Preferences/com.merinth.mal.keys" under the root. Exactly three
// lines of a name, one blank and 16 hexadecimal digits (the 8 key bytes), each ending CR LF or
// LF, in any order; blank lines and lines starting with '#' are skipped:
//   readWriteKey 0123456789abcdef
//   readOnlyKey ...
//   launchKey ...
std::string malKeyFilePath();
constexpr size_t kMalKeyFileMaxBytes = 4096;

// kDenied: this user may not read the file only because she is not in the meters' group: the
// file has that group, the group may read it, and her account is not a member yet (or has not
// logged in again since it became one). Once she is, she may use the meters.
// kRefused: it is damaged to her: a link, not a regular file, too large or malformed, or she
// may not read it though joining the meters' group would not help (the file's group is another
// one or may not read it, or she owns it or is in its group already).
enum class MalKeyFileStatus { kRead, kMissing, kDenied, kRefused };

// Reads the key file into `keys`. kMissing when there is none; kDenied or kRefused, with the
// reason for the log, when it cannot be used (then `keys` is left alone). With kDenied, `group`
// gets the name of the meters' group she has to join.
MalKeyFileStatus malReadLoginKeys(MalLoginKeys& keys, std::string* reason, std::string* group = nullptr);

// The user that owns the key file (who made it, or was given it by an administrator: either way
// one who holds the keys), or empty when there is no key file (or it is not a regular file).
std::optional<uint32_t> malKeyFileOwner();
// The user that owns the folder of the key file, or empty when it is not a folder. The device
// server serves only from a folder of its own user's or of root's, and an administrator may
// give the key file to anyone: this, not the file's owner, tells who the device server is.
std::optional<uint32_t> malKeyFolderOwner();

// Parses key-file text: each of the three keys exactly once, 16 hex digits, all three
// different; anything else is malformed (the reason names the line, never its value).
bool malParseLoginKeys(const std::string& text, MalLoginKeys& keys, std::string* reason);

// The key-file text of `keys`.
std::string malLoginKeysText(const MalLoginKeys& keys);
