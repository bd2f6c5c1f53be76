// The driver prefs file of a family ("readMeter 1" and launchPathname "path"), the
// serial-number families of the legacy meters and the private-data payloads every family takes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "MALMeterDriver.h"
#include "malprefs.h"

namespace {
constexpr const char* kReadMeterKey = "readMeter";
constexpr const char* kLaunchKey = "launchPathname";
constexpr const char* kDisableWord = "disable";

// True when "disable" stands in the text outside double-quoted values, so that a launch path
// that happens to contain the word does not turn the family off.
bool saysDisable(const std::string& text) {
  bool quoted = false;
  size_t wordLength = strlen(kDisableWord);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && text.compare(i, wordLength, kDisableWord) == 0) {
      return true;
    }
  }
  return false;
}
}  // namespace

int MeterDriver::parsePrefsFile(const uint8_t* bytes, int length, char* launchPath, bool* readMeter, bool* disable) {
  std::string text;
  if (bytes != nullptr && length > 0) text.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
  // Text after a NUL is not part of the file's text.
  text = text.c_str();
  if (readMeter != nullptr) {
    *readMeter = true;
    size_t key = text.find(kReadMeterKey);
    if (key != std::string::npos) {
      size_t at = key + strlen(kReadMeterKey) + 1;
      if (at <= text.size()) {
        const char* start = text.c_str() + at;
        char* end = nullptr;
        long value = strtol(start, &end, 10);
        if (end != start && value == 0) *readMeter = false;
      }
    }
  }
  // The launch client reads the same files by the same rule: share it.
  std::string path;
  if (launchPath != nullptr && getMalPrefsLaunchPathname(text.data(), static_cast<long>(text.size()),
                                                         kLaunchPathSize - 1, &path)) {
    strncpy_t(launchPath, path.c_str(), kLaunchPathSize);
  }
  if (disable != nullptr) *disable = saysDisable(text);
  return 0;
}

char* MeterDriver::createPrefsFile(const char* launchPath, bool readMeter, int* length) {
  // A quote or line end in the path would end its value early and corrupt the file.
  std::string path;
  for (const char* p = launchPath ? launchPath : ""; *p != '\0'; ++p) {
    if (*p != '"' && *p != '\r' && *p != '\n') path.push_back(*p);
  }
  size_t size = path.size() + 55;
  auto* text = static_cast<char*>(MalAlloc(static_cast<long>(size)));
  if (text == nullptr) return nullptr;
  int written = snprintf(text, size, "%s %d\r\n%s \"%s\"\r\n", kReadMeterKey, readMeter ? 1 : 0, kLaunchKey, path.c_str());
  if (length != nullptr) *length = written;
  return text;
}

uint16_t MeterDriver::findMeterFamily(const meterSerial* table, const char* serialNumber) {
  if (table == nullptr || serialNumber == nullptr) return 0;
  for (const meterSerial* row = table; row->family != 0; ++row) {
    if (strncmp(row->prefix, serialNumber, 3) == 0) return row->family;
  }
  return 0;
}

uint16_t MeterDriver::logMeterFamily(const meterSerial* table, const char* serialNumber) {
  const uint16_t family = findMeterFamily(table, serialNumber);
  eprintf(0, "  Meter Family %d\n", family);
  if (family == 0) eprintf(0, "Meter Not Supported\n\n");
  return family;
}

bool MeterDriver::readFamilyPrefs(const char* name, char* launchPath, bool* readMeter) {
  launchPath[0] = '\0';
  *readMeter = true;
  bool disable = false;
  long size = 0;
  if (char* text = getMalPrefsFile(name, &size, true)) {
    parsePrefsFile(reinterpret_cast<const uint8_t*>(text), static_cast<int>(size), launchPath, readMeter, &disable);
    MalFree(text);
  }
  eprintf(0, "launch [%s]\n", launchPath);
  eprintf(0, "read meter %d\n", *readMeter ? 1 : 0);
  return disable;
}

int MeterDriver::writeFamilyPrefs(const char* name, const char* launchPath, bool readMeter) {
  int length = 0;
  char* text = createPrefsFile(launchPath, readMeter, &length);
  if (text == nullptr) return -1;
  eprintf(0, "Update Prefs [%s]\n", text);
  int result = saveMalPrefsFile(name, text, length);
  MalFree(text);
  return result;
}

bool MeterDriver::privDataValue(const uint8_t* data, uint16_t length, uint16_t* value) {
  if (data == nullptr || length < 2) return false;
  *value = static_cast<uint16_t>(data[0] | (data[1] << 8));
  return true;
}

const char* MeterDriver::termSendText(const uint8_t* data, uint16_t length, int logLevel) {
  if (data != nullptr && length >= 1 && data[length - 1] == '\0') return reinterpret_cast<const char*>(data);
  uint8_t shown[6] = {};
  for (int i = 0; i < 6 && i < length && data != nullptr; ++i) shown[i] = data[i];
  eprintf(logLevel, "kServerPrivTermSend bad payload (len %d  %02x %02x %02x %02x %02x %02x)\n", length, shown[0],
          shown[1], shown[2], shown[3], shown[4], shown[5]);
  return nullptr;
}
