/*
 * Collects into one value what the update requests need, reading the settings, the device data,
 * the app-wide state and the update manager in a single pass. The result holds its own strings and
 * numbers, so later changes to those sources do not reach a request already being built.
 */
#include "UpdateRequestDetails.h"

#include <unistd.h>

#include <climits>
#include <ctime>

#include "AppBundle.h"
#include "AppConfig.h"
#include "AppSettings.h"
#include "GlobalVariableClass.h"
#include "Joined.h"
#include "UpdateManager.h"
#include "WallClock.h"
#include "stDeviceObject.h"

namespace {

std::string detail(GlobalVariableClass& state, const char* key) {
  auto& details = state.systemDetails();
  auto found = details.find(key);
  // A missing key gives an empty text and, unlike operator[], adds no entry to the shared map.
  return found != details.end() ? found->second : std::string();
}

// The running program's file name.
std::string programName() {
  std::string name = AppBundle::infoDictionaryValue("CFBundleExecutable");
  if (!name.empty()) return name;
  char path[PATH_MAX];
  // readlink writes no terminating zero, so the text is built from the returned length; zero or an
  // error gives an empty name.
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  std::string full(path, static_cast<size_t>(length));
  // Without a slash, rfind gives npos, and npos + 1 wraps to 0, which keeps the whole text.
  return full.substr(full.rfind('/') + 1);
}

}  // namespace

std::string UpdateRequestDetails::formatDateTime(time_t moment) {
  struct tm local {};
  localtime_r(&moment, &local);
  char text[32];
  // For example, 5 March 2024 at 9:07 local time gives "20240305 09:07", well within the 32 bytes.
  strftime(text, sizeof text, "%Y%m%d %H:%M", &local);
  return text;
}

UpdateRequestDetails UpdateRequestDetails::gather() {
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  const stDeviceObject& ui = stDeviceObject::sharedDevObj();
  const AppSettings& settings = AppSettings::shared();
  const UpdateManager& manager = UpdateManager::sharedManager();
  UpdateRequestDetails d;
  d.serviceHost = settings.updateServiceHost();
  d.requestKey = settings.updateRequestKey();
  d.certificateAuthorities = settings.updateCertificateAuthorities();

  d.meterConnected = ui.m_nIsDeviceConnected != 0;
  d.legacyMeter = state.isLegacy();
  // The field's size goes along as the limit for the conversion of the fixed-size text.
  d.serialNo = GlobalVariableClass::convertCharToString(ui.sz_SerialNumber, sizeof ui.sz_SerialNumber);
  d.softVer = GlobalVariableClass::convertCharToString(ui.szSoftwareVer_$swver, sizeof ui.szSoftwareVer_$swver);
  d.recoveryFlag = ui.nRcvryNeeded_$swver;
  // A flag of 2 gives ".2", ready to be appended to the software version.
  d.recoveryFlagVersion = vantrel::joined(".", std::to_string(ui.nRcvryNeeded_$swver));
  d.meterHardwareVersion = ui.nhardwareVer_$hwver;
  // Without a meter both languages keep their empty defaults.
  if (d.meterConnected) {
    d.meterLang = GlobalVariableClass::meterLanguage(ui.nLanguageID_$lang);
    d.pcAppLanguage = GlobalVariableClass::getFullAppLanguageName(AppConfig::sharedConfigFile().getValueOfKey(1000));
  }

  d.currentVersion = manager.currentVersion();
  d.osVersion = detail(state, "OSVersion");
  d.processorVersion = detail(state, "ProcessorName");
  d.pcAppName = programName();
  std::string uuid = state.getMalUUID();
  d.pcAppTimeZone = uuid.empty() ? detail(state, "TimeZone") : uuid;
  d.ipAddress = manager.ipAddress().value_or("");
  d.dateTime = formatDateTime(wallClockNow());
  return d;
}
