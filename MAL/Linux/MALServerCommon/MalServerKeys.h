#pragma once
// The device server's login keys: read from the installation's key file, or made with random
// keys when there is none or it cannot be used.
#include <string>

#include "malKeys.h"

// Reads the key file into `keys`; when it is missing, makes three random keys and writes the
// file, readable by its owner and the group `groupName` (empty: the group of the meters'
// device nodes). One that is there but cannot be used (damaged, of the wrong kind, a link,
// unreadable) is first set aside beside itself, logged, and new keys are made the same way.
// False, with a clear log line, when it cannot be set aside or the file cannot be made: the
// server must not run then (no client could read keys it made up), and built-in keys never
// stand in.
// `refused`, when given, is set when what failed needs an administrator (a key file that cannot
// be set aside), and left alone otherwise.
bool malServerLoginKeys(MalLoginKeys& keys, const std::string& groupName, bool* refused = nullptr);

// The group the key file is given when the server prefs name none: the group of the meters'
// device nodes (the simulated bus folder, or the first hidraw node), else the server's own.
int malDefaultKeyGroup();

// The key file's group (whose members may use the meters), or -1 when there is no key file.
int malKeyFileGroup();
