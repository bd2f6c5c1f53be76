#include "MALServerMain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "MalServerFiles.h"
#include "MalServerKeys.h"
#include "MalServerLog.h"
#include "fileio.h"
#include "malDeviceTable.h"
#include "malprefs.h"
#include "malServerNetwork.h"

namespace {
const char kServerPrefsName[] = "mal";
// The start line names the build's date and time; a reproducible build fixes both through
// SOURCE_DATE_EPOCH (the build turns the compiler's -Wdate-time off for this file).
const char kVersionText[] = "1.0 (" __DATE__ " " __TIME__ ")";

MalServerNetwork* serverNetwork = nullptr;
MalDriverStarters driverStarters;
bool legacyDriversRunning = false;

int numberOf(const char* text, long size, const char* key, int base) {
  long value = 0;
  return getMalPrefsInt(text, size, key, &value, base) ? static_cast<int>(value) : 0;
}

std::string newUUIDText() {
  const unsigned char* u = createNewMalUUID();
  if (u == nullptr) return "dummy UUID";
  char text[48];
  snprintf(text, sizeof text,
           "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", u[0], u[1],
           u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[12], u[13], u[14], u[15]);
  return text;
}

// The optional prefs lines: each sets one bound (or the key file's group) when it is there.
struct OptionalPref {
  const char* key;
  void (*apply)(MalServerSettings& settings, long value);
};
constexpr OptionalPref kLimitPrefs[] = {
    {"maxClients", [](MalServerSettings& s, long v) { s.limits.maxClients = static_cast<int>(v); }},
    {"maxLoginPending", [](MalServerSettings& s, long v) { s.limits.maxLoginPending = static_cast<int>(v); }},
    {"loginTimeout", [](MalServerSettings& s, long v) { s.limits.loginTimeoutMs = static_cast<int>(v * 1000); }},
    {"maxMalFiles", [](MalServerSettings& s, long v) { s.limits.maxMalFiles = static_cast<int>(v); }},
    {"maxMalFileBytes", [](MalServerSettings& s, long v) { s.limits.maxMalFileBytes = v; }},
    {"debugLog", [](MalServerSettings& s, long v) { s.debugLog = v == 1; }},
};
constexpr long kMaxLimitValue = 1000000000;

void readOptionalPrefs(const char* text, long size, MalServerSettings& settings) {
  settings.keptPrefs.clear();
  for (const OptionalPref& pref : kLimitPrefs) {
    long value = 0;
    if (!getMalPrefsInt(text, size, pref.key, &value, 10)) continue;
    if (value < 1 || value > kMaxLimitValue) {
      eprintf(1, "readMalPrefs: %s %ld out of range, not used\n", pref.key, value);
      continue;
    }
    pref.apply(settings, value);
    settings.keptPrefs += std::string(pref.key) + " " + std::to_string(value) + "\r\n";
  }
  if (getMalPrefsWord(text, size, "keyGroup", &settings.keyGroup)) {
    settings.keptPrefs += "keyGroup " + settings.keyGroup + "\r\n";
  }
}

// Whether the server prefs `text` can be used: the server writes them whole, ending in a line
// end and a NUL; a person's file ends in a line end. Empty, cut inside a line, or holding none of
// the server's settings, it is damaged (`why`).
bool prefsAreWhole(const char* text, long size, std::string& why) {
  if (size <= 0) {
    why = "is empty";
    return false;
  }
  const char last = text[size - 1];
  if (last != '\n' && last != '\r' && last != '\0') {
    why = "is cut short";
    return false;
  }
  std::vector<const char*> keys = {"initialTcpPort", "tcpPort", "disableStereo", "disableStrip", "Flags", "MalUUID",
                                   "keyGroup"};
  for (const OptionalPref& pref : kLimitPrefs) keys.push_back(pref.key);
  for (const char* key : keys)
    if (findMalPrefsValue(text, size, key, nullptr) != nullptr) return true;
  why = "holds none of the server's settings";
  return false;
}

// The installation, before any client: its lock, leftovers of a killed server, the prefs and
// the login keys. The prefs port (0 when none), or kMalInstallationRefused or kMalNetworkFatal
// when the server must end.
int prepareInstallation() {
  eprintf(1, "MALServer Version %s\n", kVersionText);
  switch (malLockInstallation()) {
    case MalLockResult::kLocked: break;
    case MalLockResult::kHeld: return kMalNetworkFatal;
    case MalLockResult::kRefused: return kMalInstallationRefused;
  }
  malRemoveLeftovers();
  int prefsPort = readMalPrefs();
  if (prefsPort == kMalPrefsRefused) return kMalInstallationRefused;
  MalServerSettings& settings = malServerSettings();
  if (settings.debugLog) {
    malServerSetLogLevel(true);
    eprintf(1, "Log: debug level (server prefs)\n");
  }
  bool refused = false;
  settings.keysLoaded = malServerLoginKeys(settings.keys, settings.keyGroup, &refused);
  if (!settings.keysLoaded) return refused ? kMalInstallationRefused : kMalNetworkFatal;
  settings.meterGroup = malKeyFileGroup();
  return prefsPort;
}

// The port recorded as initialTcpPort: a port given with -p wins over the recorded one for this
// start and is recorded in its place (a person who passes it means it); else the recorded one.
void chooseInitialPort(int prefsPort) {
  MalServerSettings& settings = malServerSettings();
  if (settings.portGiven) {
    if (prefsPort != 0 && prefsPort != settings.tcpPort)
      eprintf(1, "Port %d given: used and recorded in place of %d\n", settings.tcpPort, prefsPort);
    settings.initialTcpPort = settings.tcpPort;
  } else {
    settings.initialTcpPort = prefsPort != 0 ? prefsPort : kMalDefaultTcpPort;
  }
}

// Listens on `port` and records the port in the prefs; kMalNetworkFatal ends the server.
int startListening(int port) {
  // Without a network the server runs as it does when it cannot listen: without clients.
  int actual = serverNetwork != nullptr ? serverNetwork->startServerNetwork(port) : -1;
  if (actual == kMalNetworkFatal) return actual;
  malServerSettings().actualPort = actual;
  writeMalPrefs();
  return actual;
}

int startNetwork(int port) {
  int prefsPort = prepareInstallation();
  if (prefsPort == kMalNetworkFatal || prefsPort == kMalInstallationRefused) return prefsPort;
  chooseInitialPort(prefsPort);
  return startListening(malServerSettings().portGiven || prefsPort == 0 ? port : prefsPort);
}
}  // namespace

void malSetServerNetwork(MalServerNetwork* network) { serverNetwork = network; }
MalServerNetwork* malServerNetwork() { return serverNetwork; }

int readMalPrefs() {
  MalServerSettings& settings = malServerSettings();
  settings.uuid.clear();
  int port = 0;
  long size = 0;
  // A damaged prefs file is set aside (kept for the administrator) and the defaults serve.
  char* text = getMalPrefsFile(kServerPrefsName, &size, true);
  std::string damage;
  if (text != nullptr && !prefsAreWhole(text, size, damage)) {
    reportDamagedMalPrefs(kServerPrefsName, damage, true);
    MalFree(text);
    text = nullptr;
  }
  if (text == nullptr && malPrefsFileExists(kServerPrefsName)) {
    // It could not be moved: writing over it would lose the UUID and port that clients rely on.
    eprintf(1, "Server prefs [%s] refused: it cannot be read and cannot be set aside; left as it is\n",
            malPrefsPath(kServerPrefsName).c_str());
    return kMalPrefsRefused;
  }
  if (text != nullptr) {
    readOptionalPrefs(text, size, settings);
    port = numberOf(text, size, "initialTcpPort", 10);
    settings.disableStereo = numberOf(text, size, "disableStereo", 10);
    settings.disableStrip = numberOf(text, size, "disableStrip", 10);
    settings.Flags = static_cast<uint32_t>(numberOf(text, size, "Flags", 16));
    std::string uuid;
    if (getMalPrefsWord(text, size, "MalUUID", &uuid)) settings.uuid = uuid.substr(0, kMalUUIDMaxLength);
    MalFree(text);
  }
  if (settings.uuid.empty()) {
    eprintf(0, " -- New UUID\n");
    settings.uuid = newUUIDText();
  }
  if (port < 0 || port > 65535) port = 0;
  eprintf(1, "Mal UUID: %s\n", settings.uuid.c_str());
  eprintf(1, "readMalPrefs TCP Port %d\n", port);
  return port;
}

int writeMalPrefs() {
  const MalServerSettings& settings = malServerSettings();
  char text[1000];
  // Flags is read as hexadecimal, so it is written that way (a decimal 10 would come back 16).
  int length = snprintf(text, sizeof text,
                        "initialTcpPort %d\r\ntcpPort %d\r\ndisableStereo %d\r\ndisableStrip %d\r\n"
                        "Flags %x\r\nMalUUID %s\r\n%s",
                        settings.initialTcpPort, settings.actualPort, settings.disableStereo,
                        settings.disableStrip, settings.Flags, settings.uuid.c_str(),
                        settings.keptPrefs.c_str());
  if (length < 0 || static_cast<size_t>(length) >= sizeof text) return -1;
  eprintf(0, "Update MAL Prefs [%s]\n", text);
  int result = saveMalPrefsFile(kServerPrefsName, text, length + 1);  // the NUL is part of the file
  if (result != 0) eprintf(1, "saveMalPrefsFile returned %d\n", result);
  return result;
}

int startMalServer(int port) {
  int actual = startNetwork(port);
  if (actual == kMalNetworkFatal || actual == kMalInstallationRefused) return actual;
  uint32_t flags = malServerSettings().Flags;
  if (flags & kMalFlagWriteProtected) eprintf(1, "  -- Write protected\n");
  if (flags & kMalFlagAutoLaunchDisabled) eprintf(1, "  -- Auto Launch disabled\n");
  MalDriverInit();
  return actual;
}

int startMalServerWithFile(int port, const char* path) {
  int actual = startNetwork(port);
  if (actual == kMalNetworkFatal || actual == kMalInstallationRefused) return actual;
  if (loadMalFile(path) < 0) eprintf(1, "Unable to serve [%s]\n", path != nullptr ? path : "");
  MalDriverInit();
  return actual;
}

int startMalServerST(int port) {
  // The prefs port is not used in this mode.
  int prefsPort = prepareInstallation();
  if (prefsPort == kMalNetworkFatal || prefsPort == kMalInstallationRefused) return prefsPort;
  chooseInitialPort(prefsPort);
  int actual = startListening(port);
  if (actual == kMalNetworkFatal) return actual;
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
    return;
  }
  if (driverStarters.dosalto) driverStarters.dosalto();
  MalDriverOnOffSM();
}

void MalDriverOnOffSM() {
  const MalServerSettings& settings = malServerSettings();
  if (legacyDriversRunning || (settings.disableStrip && settings.disableStereo)) return;
  if (!driverStarters.legacyProbe) return;
  eprintf(1, "** Starting up Legacy drivers\n");
  legacyDriversRunning = true;
  driverStarters.legacyProbe(settings.disableStereo, settings.disableStrip);
}

void MalServerResetForTest() {
  malServerSettings() = MalServerSettings{};
  malDeviceTable::shared().reset();
  driverStarters = MalDriverStarters{};
  legacyDriversRunning = false;
}
