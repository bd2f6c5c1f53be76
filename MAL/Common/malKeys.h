#pragma once
// The three login keys of the MAL client protocol. They are settings: an installation keeps its
// own keys in the key file beside the MAL prefs files, readable only by the device server's group;
// without the file (or for a key it lacks) the built-in defaults hold. Keys are never logged.
#include <string>

#include "malProtocol.h"

struct MalLoginKeys {
  MalKey readWrite = kMalDefaultReadWriteKey;
  MalKey readOnly = kMalDefaultReadOnlyKey;
  MalKey launch = kMalDefaultLaunchKey;
};

// The key file: "/Library/Preferences/com.merinth.mal.keys" under the root. Lines of a name, one
// blank and 16 hexadecimal digits (the 8 key bytes), each ending CR LF or LF:
//   readWriteKey 0123456789abcdef
//   readOnlyKey ...
//   launchKey ...
std::string malKeyFilePath();

// Reads the key file; a missing file, or a line that is missing or malformed, keeps that key's
// default (a malformed line is logged by its name only).
MalLoginKeys malLoadLoginKeys();

// Parses key-file text (exposed for tests and the fuzzer).
MalLoginKeys malParseLoginKeys(const std::string& text);
