#pragma once
// The device server's settings and the run loop it works on: what every part of the server
// reads, so that it sits below all of them.
#include <cstdint>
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
  int tcpPort = kMalDefaultTcpPort;  // -p, or the default when no initialTcpPort is recorded
  bool portGiven = false;            // -p was given: it wins over the recorded port, and is recorded
  int initialTcpPort = kMalDefaultTcpPort;  // the prefs' initialTcpPort, written back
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
  int meterGroup = -1;      // the key file's group: its members may log in (-1: none)
  MalServerLimits limits;
  std::string keptPrefs;    // the optional prefs lines as read, written back unchanged
  bool debugLog = false;    // prefs "debugLog 1": the log's debug level (as devhubd -v)
};
MalServerSettings& malServerSettings();

// The run loop that all protocol handling, device-table changes and driver calls run on: the
// process's main loop, or another one a test installs before the server starts.
MalRunLoop& malServerLoop();
void malSetServerLoop(MalRunLoop* loop);

