#pragma once
// MAL prefs files: the small plain-text settings files of the device server ("mal"), its meter
// drivers ("dosalto", "vantrel", "zentry") and their clients, at
// "/Library/Preferences/com.merinth.mal.<name>" under vantrel::rootPath. Each line is a key, one
// blank and a value, ending CR LF; a file may end with one NUL byte. A missing file is normal:
// readers then use their defaults.
#include <cstddef>
#include <string>

// Largest prefs file that is read (they are well below 1 KB).
constexpr long kMaxMalPrefsFileSize = 64 * 1024;

// The path of the prefs file `name`, or "" when the name is empty or holds a '/'.
std::string malPrefsPath(const char* name);

// Reads the whole prefs file `name` into a new buffer (free it with MalFree) holding one extra
// NUL after the file's bytes, and stores the file's size in *size. Returns null and a size of
// -1 when the path cannot be built, the file is missing, not a regular file or larger than
// kMaxMalPrefsFileSize, holds no text, memory runs out or the read comes up short. An empty file
// gives an empty buffer and size 0. A file that is there but cannot be used is told once
// (DamagedFile) and, when it is the program's `own` (the device server's prefs), set aside so
// that the defaults serve and the next start is clean; another program's file stays in place.
char* getMalPrefsFile(const char* name, long* size, bool own = false);
// Tells that the prefs file `name`, read whole, cannot be used (`reason`), as getMalPrefsFile
// tells one it cannot read (set aside when `own`).
void reportDamagedMalPrefs(const char* name, const std::string& reason, bool own);

// True when something (a file, a link, anything) stands at the path of the prefs file `name`.
bool malPrefsFileExists(const char* name);

// Writes `length` bytes of `data` as the whole prefs file `name` (mode 0644), through a
// temporary file and a rename, so a reader never sees half a file and a failed write keeps the
// old one. Creates the preferences folder when it is missing. Returns 0, -1 when the bytes
// could not all be written, -2 when the file cannot be created, -3 when the path cannot be built.
int saveMalPrefsFile(const char* name, const void* data, long length);

// Finding a key's value in a prefs buffer (of `size` bytes, which need not end in a NUL).
//
// A key is found only where it starts a line (the buffer start, or after CR, LF or NUL) and is
// followed by a separator character that cannot be part of a key (anything but a letter, digit
// or '_', and not a line end), so one key is never found inside another ("tcpPort" is not found
// in "initialTcpPort" nor in "tcpPortOld"). The first such line counts. The value is the rest of
// that line after the separator, up to CR, LF, NUL or the end of the buffer.

// The value's first byte and its length, or null when the key is absent.
const char* findMalPrefsValue(const char* prefs, long size, const char* key, size_t* length);

// The value as text, blanks and tabs at both ends removed; false when the key is absent.
bool getMalPrefsText(const char* prefs, long size, const char* key, std::string* value);

// The first word of the value (up to a blank or tab); false when absent or empty.
bool getMalPrefsWord(const char* prefs, long size, const char* key, std::string* word);

// The number that begins the value after any blanks and tabs, in `base` (10 or 16, an optional
// sign and, for 16, an optional "0x"); false when the key is absent, no digit follows or the
// number does not fit in a long. *value is changed only on success.
bool getMalPrefsInt(const char* prefs, long size, const char* key, long* value, int base = 10);

// The application path(s) of a meter driver's prefs text, by the drivers' own rule (which the
// launch client must share, since it starts only what a driver would send): the text ends at
// its first NUL; the key "launchPathname" may stand anywhere; one character after it is
// skipped, then blanks and tabs; a double quote must follow, and the value runs to the next
// double quote (or the end of the text), cut to `maxLength` characters. False when the key or
// the opening quote is missing; *value is changed only on success.
bool getMalPrefsLaunchPathname(const char* prefs, long size, size_t maxLength, std::string* value);
