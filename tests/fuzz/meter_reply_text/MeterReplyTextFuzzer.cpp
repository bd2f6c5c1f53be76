// Meter reply text and driver prefs files through the framework's parsers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "MALMeterDriver.h"
#include "ResponseLines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  eprintfDebugLevel = 2;  // keep the fuzzer's output quiet
  std::string text(reinterpret_cast<const char*>(data), size);
  // Going through c_str() cuts the text at its first NUL, so these parsers see one terminated
  // string, while parsePrefsFile gets all the raw bytes.
  std::string copy = text.c_str();
  int values[16];
  int count = 0;
  MeterDriver::parseParams(16, copy.data(), values, &count);
  char field[8];
  for (char* p = copy.data(); *p != '\0';) {
    char* next = MeterDriver::parseStringParam(p, field, sizeof(field));
    // A parser that does not advance would otherwise loop here forever.
    if (next == p) break;
    p = next;
  }
  // A fresh copy, because the earlier parsers were given a writable pointer into the old one.
  copy = text.c_str();
  char storage[6][5];
  char* fields[6] = {storage[0], storage[1], storage[2], storage[3], storage[4], storage[5]};
  MeterDriver::parseZentryParams(6, copy.data(), fields, 5);
  ResponseLines lines(text.c_str());
  // Walking each line to its terminator makes a bad line pointer show up.
  for (int i = 0; i < lines.lineCount(); ++i) (void)strlen(lines.getLine(i));
  char launchPath[kLaunchPathSize];
  bool readMeter = false, disable = false;
  MeterDriver::parsePrefsFile(data, static_cast<int>(size), launchPath, &readMeter, &disable);
  return 0;
}
