/*
 * Brings the device server up: it loads the login keys and the prefs, opens the network port,
 * writes the prefs back with the port obtained, and then starts the meter drivers. The start
 * functions share one settings object, which readMalPrefs fills and the later steps consult, so
 * the prefs must be read before the port is chosen and before any driver starts. The drivers are
 * reached through callbacks, which have to be installed before a start function runs.
 */
#include "MALServerMain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "MalRunLoop.h"
#include "fileio.h"
#include "malDeviceTable.h"
#include "malprefs.h"
#include "malServerMsg.h"
#include "malServerNetwork.h"

namespace {
const char kServerPrefsName[] = "mal";
const char kVersionText[] = "1.0 (" __DATE__ " " __TIME__ ")";

MalRunLoop* serverLoop = nullptr;
MalDriverStarters driverStarters;
bool legacyDriversRunning = false;

// A missing key gives 0, the same as a stored 0; this is what lets port 0 mean "not set" in
// startNetwork.
int numberOf(const char* text, long size, const char* key, int base) {
  long value = 0;
  return getMalPrefsInt(text, size, key, &value, base) ? static_cast<int>(value) : 0;
}

// 16 bytes become 32 hex digits and 4 hyphens, 36 characters, which fits both the buffer and
// kMalUUIDMaxLength.
std::string newUUIDText() {
  const unsigned char* u = createNewMalUUID();
  if (u == nullptr) return "dummy UUID";
  char text[48];
  snprintf(text, sizeof text,
           "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", u[0], u[1],
           u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[12], u[13], u[14], u[15]);
  return text;
}

int startNetwork(int port) {
  eprintf(1, "MALServer Version %s\n", kVersionText);
  malServerSettings().keys = malLoadLoginKeys();
  int prefsPort = readMalPrefs();
  // A port in the prefs wins over the argument: prefs 6000 with argument 5327 asks for 6000, prefs
  // 0 asks for 5327.
  int actual = startServerNetwork(prefsPort != 0 ? prefsPort : port);
  malServerSettings().actualPort = actual;
  writeMalPrefs();
  return actual;
}
}  // namespace

// Built on the first call; the reference stays valid across MalServerResetForTest, which assigns
// into the same object.
MalServerSettings& malServerSettings() {
  static MalServerSettings settings;
  return settings;
}

MalRunLoop& malServerLoop() { return serverLoop != nullptr ? *serverLoop : MalRunLoop::main(); }
// The loop is not owned and must outlive its use here; null goes back to the main loop.
void malSetServerLoop(MalRunLoop* loop) { serverLoop = loop; }

int readMalPrefs() {
  MalServerSettings& settings = malServerSettings();
  settings.uuid.clear();
  int port = 0;
  long size = 0;
  char* text = getMalPrefsFile(kServerPrefsName, &size);
  if (text != nullptr) {
    port = numberOf(text, size, "initialTcpPort", 10);
    settings.disableStereo = numberOf(text, size, "disableStereo", 10);
    settings.disableStrip = numberOf(text, size, "disableStrip", 10);
    settings.Flags = static_cast<uint32_t>(numberOf(text, size, "Flags", 16));
    std::string uuid;
    if (getMalPrefsWord(text, size, "MalUUID", &uuid)) settings.uuid = uuid.substr(0, kMalUUIDMaxLength);
    MalFree(text);
  }
  // A new UUID lasts beyond this run only once writeMalPrefs has stored it.
  if (settings.uuid.empty()) {
    eprintf(0, " -- New UUID\n");
    settings.uuid = newUUIDText();
  }
  // An out-of-range port such as 70000 counts as not set.
  if (port < 0 || port > 65535) port = 0;
  eprintf(1, "Mal UUID: %s\n", settings.uuid.c_str());
  eprintf(1, "readMalPrefs TCP Port %d\n", port);
  return port;
}

int writeMalPrefs() {
  const MalServerSettings& settings = malServerSettings();
  char text[1000];
  int length = snprintf(text, sizeof text,
                        "initialTcpPort %d\r\ntcpPort %d\r\ndisableStereo %d\r\ndisableStrip %d\r\n"
                        "Flags %u\r\nMalUUID %s\r\n",
                        kMalDefaultTcpPort, settings.actualPort, settings.disableStereo,
                        settings.disableStrip, settings.Flags, settings.uuid.c_str());
  // snprintf returns the length the full text needs, so a cut text is detected here and never
  // saved.
  if (length < 0 || static_cast<size_t>(length) >= sizeof text) return -1;
  eprintf(0, "Update MAL Prefs [%s]\n", text);
  int result = saveMalPrefsFile(kServerPrefsName, text, length + 1);  // the NUL is part of the file
  if (result != 0) eprintf(1, "saveMalPrefsFile returned %d\n", result);
  return result;
}

int startMalServer(int port) {
  int actual = startNetwork(port);
  uint32_t flags = malServerSettings().Flags;
  if (flags & kMalFlagWriteProtected) eprintf(1, "  -- Write protected\n");
  if (flags & kMalFlagAutoLaunchDisabled) eprintf(1, "  -- Auto Launch disabled\n");
  MalDriverInit();
  return actual;
}

// The file is loaded once the network is up; if that fails, the server still runs and starts its
// drivers.
int startMalServerWithFile(int port, const char* path) {
  int actual = startNetwork(port);
  if (loadMalFile(path) < 0) eprintf(1, "Unable to serve [%s]\n", path != nullptr ? path : "");
  MalDriverInit();
  return actual;
}

// Unlike the other starts, this one ignores the prefs port and runs the sensor tester whatever
// Flags says.
int startMalServerST(int port) {
  eprintf(1, "MALServer Version %s\n", kVersionText);
  malServerSettings().keys = malLoadLoginKeys();
  readMalPrefs();
  int actual = startServerNetwork(port);
  malServerSettings().actualPort = actual;
  writeMalPrefs();
  if (driverStarters.sensorTester) {
    driverStarters.sensorTester();
  } else {
    eprintf(1, "  -- no sensor tester driver in this build\n");
  }
  return actual;
}

void MalSetDriverStarters(MalDriverStarters starters) { driverStarters = std::move(starters); }

void MalDriverInit() {
  if (malServerSettings().Flags & kMalFlagSensorTester) {
    eprintf(1, "  -- Sensor Tester\n");
    if (driverStarters.sensorTester) driverStarters.sensorTester();
    // Sensor tester mode excludes the other drivers, even when its starter is empty.
    return;
  }
  if (driverStarters.dosalto) driverStarters.dosalto();
  MalDriverOnOffSM();
}

void MalDriverOnOffSM() {
  const MalServerSettings& settings = malServerSettings();
  // Only both switches together prevent the start; with just disableStrip set to 1 the probe runs
  // with (0, 1).
  if (legacyDriversRunning || (settings.disableStrip && settings.disableStereo)) return;
  if (!driverStarters.legacyProbe) return;
  eprintf(0, "** Starting up Legacy drivers\n");
  // Set before the probe, so a repeated or nested call cannot start the drivers twice.
  legacyDriversRunning = true;
  driverStarters.legacyProbe(settings.disableStereo, settings.disableStrip);
}

// A loop installed with malSetServerLoop stays in place, but driver starters must be set again.
void MalServerResetForTest() {
  malServerSettings() = MalServerSettings{};
  malDeviceTable::shared().reset();
  driverStarters = MalDriverStarters{};
  legacyDriversRunning = false;
}
