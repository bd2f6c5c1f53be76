#pragma once
// The meter and computer details that the update service requests carry, taken together on the
// main thread (from the UI copy of the device data, the app-wide state, the string table, the
// update state and the settings), so that the requests themselves can go out from any thread.
#include <ctime>
#include <string>

struct UpdateRequestDetails {
  // Settings.
  std::string serviceHost;
  std::string requestKey;
  std::string certificateAuthorities;
  // The meter (from the UI copy of the device data).
  bool meterConnected = false;
  bool legacyMeter = false;
  std::string serialNo;
  std::string softVer;
  int recoveryFlag = 0;
  std::string recoveryFlagVersion;  // ".%d" of the recovery flag
  int meterHardwareVersion = 0;
  std::string meterLang;  // "" without a meter
  // The application and the computer.
  std::string currentVersion;
  std::string osName = "Linux";
  std::string osVersion;
  std::string processorVersion;
  std::string pcAppName;
  std::string pcAppTimeZone;
  std::string pcAppLanguage;  // "" without a meter
  std::string ipAddress;
  // Local date and time "YYYYMMDD HH:MM".
  std::string dateTime;

  // Takes the details now. Main thread.
  static UpdateRequestDetails gather();
  // The local date and time of `moment` in the requests' form.
  static std::string formatDateTime(time_t moment);
};
