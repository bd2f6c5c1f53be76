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
// What an administrator runs when the device server's files cannot be used: the package's set-up
// sets aside what another user left in the server's preferences folder, gives the server its
// folders back and restarts it, and the server makes new keys as it starts.
constexpr char kMalRepairCommand[] = "sudo dpkg-reconfigure vantrel-obrixa";
constexpr size_t kMalKeyFileMaxBytes = 4096;

// kUntrusted: someone other than the device server's user (the owner of the key file's folder)
// and root could have changed the key file, the port record beside it (the server prefs) or
// their folder (it, or one above it, is open to others): a client relies on nothing there, and
// sends no login to any listener, until the device server's files are its own again.
// kDenied: this user may not read the file only because she is not in the meters' group: the
// file has that group, the group may read it, and her account is not a member yet (or has not
// logged in again since it became one). Once she is, she may use the meters.
// kRefused: it is damaged to her: a link, not a regular file, too large or malformed, or she
// may not read it though joining the meters' group would not help (the file's group is another
// one or may not read it, or she owns it or is in its group already).
enum class MalKeyFileStatus { kRead, kMissing, kDenied, kRefused, kUntrusted };

// Reads the key file into `keys`. kMissing when there is none; kUntrusted, kDenied or kRefused,
// with the reason for the log, when it cannot be used (then `keys` is left alone). With kDenied,
// `group` gets the name of the meters' group she has to join.
// `link` gets the link that the folder is refused through (the folder itself, or one on the way
// to it), "" when none.
MalKeyFileStatus malReadLoginKeys(MalLoginKeys& keys, std::string* reason, std::string* group = nullptr,
                                  std::string* link = nullptr);

// The command that mends the device server's files when they are refused through `link`: the
// package's set-up makes the folders where none are but does not replace a link, so the link is
// removed first (only the link: what it leads to stays). kMalRepairCommand when `link` is "".
std::string malRepairCommand(const std::string& link);

// The user that owns the folder of the key file, or empty when it is not a folder. The device
// server serves only from a folder of its own user's or of root's, and nobody else may write in
// it: this tells who the device server is.
std::optional<uint32_t> malKeyFolderOwner();

// Parses key-file text: each of the three keys exactly once, 16 hex digits, all three
// different; anything else is malformed (the reason names the line, never its value).
bool malParseLoginKeys(const std::string& text, MalLoginKeys& keys, std::string* reason);

// The key-file text of `keys`.
std::string malLoginKeysText(const MalLoginKeys& keys);
