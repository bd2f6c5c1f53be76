#pragma once
// Start-up of the device server: its settings, the server prefs file "mal", the three ways to
// start, and the start of the meter drivers.
#include <cstdint>
#include <functional>
#include <string>

#include "malKeys.h"

class MalRunLoop;

// Bits of the server prefs' Flags.
constexpr uint32_t kMalFlagSensorTester = 0x1;
constexpr uint32_t kMalFlagWriteProtected = 0x2;
constexpr uint32_t kMalFlagAutoLaunchDisabled = 0x4;

constexpr int kMalDefaultTcpPort = 5327;
constexpr size_t kMalUUIDMaxLength = 47;

// Bounds of what clients may hold. Each is an optional line of the server prefs ("maxClients
// 2000"); a line that is there is kept when the prefs are rewritten.
struct MalServerLimits {
  int maxClients = 2000;         // connections at once (further ones are closed at once)
  int maxLoginPending = 32;      // connections waiting to log in (the oldest makes room)
  int loginTimeoutMs = 5000;     // prefs "loginTimeout", seconds: time to log in
  int maxMalFiles = 2;           // MAL Binary files loaded by clients at once
  long maxMalFileBytes = 8L << 20;  // their total size
};

// Process-wide settings; read and changed on the server's run loop only (after start-up).
struct MalServerSettings {
  int tcpPort = kMalDefaultTcpPort;  // asked for when the prefs hold no initialTcpPort (-p)
  int actualPort = 0;                // the port the server listens on
  int saveAfterRead = 0;             // -d, or bit 1 of kServerCmmdSaveMalFile
  int sensorTester = 0;              // -s
  int disableStereo = 0;
  int disableStrip = 0;
  uint32_t Flags = 0;
  std::string uuid;  // MalUUID, at most 47 characters
  MalLoginKeys keys;
  bool keysLoaded = false;  // false: every login is refused
  std::string keyGroup;     // prefs "keyGroup": the group that may read the key file
  MalServerLimits limits;
  std::string keptPrefs;    // the optional prefs lines as read, written back unchanged
};
MalServerSettings& malServerSettings();

// The run loop that all protocol handling, device-table changes and driver calls run on: the
// process's main loop, or another one a test installs before the server starts.
MalRunLoop& malServerLoop();
void malSetServerLoop(MalRunLoop* loop);

// The server prefs file: readMalPrefs returns initialTcpPort (0 when absent) and sets the other
// settings, or kMalPrefsRefused when a prefs file is there but cannot be read whole (it is then
// left as it is); writeMalPrefs writes the whole file and returns the prefs write's result
// (0 good).
constexpr int kMalPrefsRefused = -1;
int readMalPrefs();
int writeMalPrefs();

// The three ways to start; each returns the port the server listens on, -1 when it serves no
// clients, or kMalNetworkFatal when the server must end with status 1 (another server holds
// the installation, its prefs, folders or key file are refused, or its port cannot be bound).
int startMalServer(int port);
int startMalServerWithFile(int port, const char* path);
int startMalServerST(int port);

// Starters of the meter drivers, filled in by the program that links them. An empty starter
// means that kind of driver is not part of this build.
struct MalDriverStarters {
  std::function<void()> dosalto;
  std::function<void()> sensorTester;
  std::function<void(int disableStereo, int disableStrip)> legacyProbe;
};
void MalSetDriverStarters(MalDriverStarters starters);

void MalDriverInit();
void MalDriverOnOffSM();

// Puts the server back to its state before start-up (tests run it more than once per process).
void MalServerResetForTest();
