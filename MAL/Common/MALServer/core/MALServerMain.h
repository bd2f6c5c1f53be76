#pragma once
// Start-up of the device server: its settings, the server prefs file "mal", the three ways to
// start, and the start of the meter drivers.
#include <functional>

#include "MalServerSettings.h"
#include "malServerNetwork.h"

// The server prefs file: readMalPrefs returns initialTcpPort (0 when absent) and sets the other
// settings. A prefs file that is there but cannot be used is set aside and the defaults serve;
// kMalPrefsRefused when it could not even be moved (it is then left as it is); writeMalPrefs writes the whole file and returns the prefs write's result
// (0 good).
constexpr int kMalPrefsRefused = -1;
int readMalPrefs();
int writeMalPrefs();

// The three ways to start; each returns the port the server listens on, -1 when it serves no
// clients, kMalInstallationRefused when the server must end because its folder or files are
// refused (what an administrator mends: starting again would only refuse them again), or
// kMalNetworkFatal when it must end for another reason (another server holds the installation,
// its key file cannot be made, or its port cannot be bound).
constexpr int kMalInstallationRefused = -3;
int startMalServer(int port);
int startMalServerWithFile(int port, const char* path);
int startMalServerST(int port);

// The network the server listens on (the platform's, or none: the server then serves no
// clients). Set before the server starts; the server never owns it.
void malSetServerNetwork(MalServerNetwork* network);
MalServerNetwork* malServerNetwork();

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
