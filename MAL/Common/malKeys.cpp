#include "malKeys.h"

#include <cstring>
#include <sstream>

#include "VantrelPath.h"
#include "fileio.h"

namespace {
constexpr size_t kKeyFileMaxBytes = 4096;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 16 hex digits into 8 bytes; false for anything else.
bool parseKey(const std::string& value, MalKey& key) {
  if (value.size() != 2 * kMalKeyLength) return false;
  for (size_t i = 0; i < kMalKeyLength; ++i) {
    int high = hexValue(value[2 * i]);
    int low = hexValue(value[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    key.bytes[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return true;
}

MalKey* keyNamed(MalLoginKeys& keys, const std::string& name) {
  if (name == "readWriteKey") return &keys.readWrite;
  if (name == "readOnlyKey") return &keys.readOnly;
  if (name == "launchKey") return &keys.launch;
  return nullptr;
}
}  // namespace

std::string malKeyFilePath() { return vantrel::rootPath("/Library/Preferences/com.merinth.mal.keys"); }

MalLoginKeys malParseLoginKeys(const std::string& text) {
  MalLoginKeys keys;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    std::string name = line.substr(0, blank);
    MalKey* key = keyNamed(keys, name);
    if (key == nullptr) continue;
    MalKey parsed{};
    if (parseKey(line.substr(blank + 1), parsed)) {
      *key = parsed;
    } else {
      eprintf(1, "key file: %s is malformed, the default is used\n", name.c_str());
    }
  }
  return keys;
}

MalLoginKeys malLoadLoginKeys() {
  std::string text;
  if (!vantrel::readSmallFile(malKeyFilePath(), text, kKeyFileMaxBytes)) return MalLoginKeys{};
  return malParseLoginKeys(text);
}
