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

// kDenied: the file is there but this user may not open it (a person outside the meters' group);
// kRefused: it is damaged (a link, not a regular file, unreadable, too large or malformed).
enum class MalKeyFileStatus { kRead, kMissing, kDenied, kRefused };

// Reads the key file into `keys`. kMissing when there is none; kDenied or kRefused, with the
// reason, when it cannot be used (then `keys` is left alone).
MalKeyFileStatus malReadLoginKeys(MalLoginKeys& keys, std::string* reason);

// The user that owns the key file (the device server's user, who made it), or empty when there
// is no key file (or it is not a regular file).
std::optional<uint32_t> malKeyFileOwner();

// Parses key-file text: each of the three keys exactly once, 16 hex digits, all three
// different; anything else is malformed (the reason names the line, never its value).
bool malParseLoginKeys(const std::string& text, MalLoginKeys& keys, std::string* reason);

// The key-file text of `keys`.
std::string malLoginKeysText(const MalLoginKeys& keys);
