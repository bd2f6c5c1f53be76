// The prefs key lookup on arbitrary text (not NUL-terminated): every value found must lie inside
// the buffer and must not start with a character that could belong to the key.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "malprefs.h"

namespace {

void checkKey(const char* prefs, long size, const char* key) {
  size_t length = 0;
  const char* value = findMalPrefsValue(prefs, size, key, &length);
  if (value != nullptr) {
    size_t keyLength = strlen(key);
    if (value < prefs + keyLength + 1 || value + length > prefs + size) abort();
    if (memcmp(value - keyLength - 1, key, keyLength) != 0) abort();
  }
  long number = 0;
  getMalPrefsInt(prefs, size, key, &number, 10);
  getMalPrefsInt(prefs, size, key, &number, 16);
  std::string text;
  getMalPrefsText(prefs, size, key, &text);
  getMalPrefsWord(prefs, size, key, &text);
}

// The application path of a driver prefs text: a piece of the text's own bytes, without a
// quote, no longer than asked.
void checkLaunchPathname(const char* prefs, long size) {
  for (size_t maxLength : {size_t{0}, size_t{7}, size_t{1023}}) {
    std::string value;
    if (!getMalPrefsLaunchPathname(prefs, size, maxLength, &value)) continue;
    if (value.size() > maxLength || value.find('"') != std::string::npos) abort();
    if (std::string(prefs, static_cast<size_t>(size)).find(value) == std::string::npos) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that any read past the text is caught.
  std::unique_ptr<char[]> prefs(new char[size == 0 ? 1 : size]);
  if (size > 0) memcpy(prefs.get(), data, size);
  long length = static_cast<long>(size);
  for (const char* key : {"tcpPort", "initialTcpPort", "Flags", "MalUUID", "readMeter",
                          "launchPathname", "disableStereo", "a"})
    checkKey(prefs.get(), length, key);
  checkLaunchPathname(prefs.get(), length);
  // A key taken from the input's first line as well.
  size_t keyEnd = 0;
  while (keyEnd < size && keyEnd < 32 && data[keyEnd] != '\n' && data[keyEnd] != '\0') ++keyEnd;
  std::string key(reinterpret_cast<const char*>(data), keyEnd);
  checkKey(prefs.get(), length, key.c_str());
  return 0;
}
