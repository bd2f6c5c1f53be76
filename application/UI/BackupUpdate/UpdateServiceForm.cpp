/*
 * Keeps a request as an ordered list of fields and joins them into text on demand. Values are
 * encoded when added, so joining only copies them, and the order of the add calls is the order
 * sent. The three builders start from an empty form and differ in their fields; the sent and the
 * loggable body come from the same join.
 */
#include "UpdateServiceForm.h"

#include "UpdateAddress.h"

void UpdateServiceForm::add(std::string name, std::string value) {
  fields_.push_back({std::move(name), UpdateAddress::percentEncode(value), false});
}

// Bypasses add() because encoding would change a key already in wire form; the true flag marks the
// field as secret.
void UpdateServiceForm::addRequestKey(std::string key) { fields_.push_back({"seckey", std::move(key), true}); }

std::string UpdateServiceForm::join(bool withSecret) const {
  std::string text;
  for (const Field& field : fields_) {
    // Skipping before the separator is written leaves no stray "&": appID, seckey and version
    // become "appID=0002&version=..." in the log.
    if (field.secret && !withSecret) continue;
    if (!text.empty()) text += '&';
    text += field.name;
    text += '=';
    text += field.wireValue;
  }
  return text;
}

// Shared by two requests that name the model field differently; the position of the fields is
// otherwise the same.
void UpdateServiceForm::addComputerAndMeter(const UpdateRequestDetails& d, const char* modelField) {
  add("osName", d.osName);
  add("osVersion", d.osVersion);
  add("processorVersion", d.processorVersion);
  add("servicePackVer", "NA");
  add("pcAppName", d.pcAppName);
  add("pcAppTimeZone", d.pcAppTimeZone);
  add("pcAppLanguage", d.pcAppLanguage);
  add("meterID", d.serialNo);
  add(modelField, "NA");
  add("meterVersion", "NA");
  add("meterLang", d.meterLang);
  add("meterHardwareVersion", std::to_string(d.meterHardwareVersion));
}

std::string UpdateServiceForm::body() const { return join(true); }

std::string UpdateServiceForm::loggableBody() const { return join(false); }

UpdateServiceForm UpdateServiceForm::checkConfig(const UpdateRequestDetails& d) {
  UpdateServiceForm form;
  form.add("appID", "0002");
  form.addRequestKey(d.requestKey);
  // A legacy meter with software version "1.2" and recovery flag 0 gives "NI_1.2.0"; any other
  // meter gives "1.2.0".
  form.add("frmVersion", (d.legacyMeter ? "NI_" : "") + d.softVer + d.recoveryFlagVersion);
  form.add("appVersion", d.currentVersion);
  form.addComputerAndMeter(d, "meterMode");
  return form;
}

// Carries the version on offer, not the installed one, and leaves out the computer details.
UpdateServiceForm UpdateServiceForm::getURL(const UpdateRequestDetails& d, const std::string& availableVersion) {
  UpdateServiceForm form;
  form.add("appID", "0002");
  form.addRequestKey(d.requestKey);
  form.add("version", availableVersion);
  form.add("dateTime", d.dateTime);
  form.add("userID", "001");
  form.add("meterID", d.serialNo);
  form.add("ip", d.ipAddress);
  return form;
}

UpdateServiceForm UpdateServiceForm::statusUpdate(const UpdateRequestDetails& d, int downloadStatus) {
  UpdateServiceForm form;
  form.add("appID", "0001");
  form.addRequestKey(d.requestKey);
  form.add("userID", "001");
  form.add("dateTime", d.dateTime);
  form.add("currentVersion", d.currentVersion);
  // The status goes out as plain decimal text, so 1 becomes "downloadStatus=1".
  form.add("downloadStatus", std::to_string(downloadStatus));
  form.add("ip", d.ipAddress);
  form.add("meterID", "100");
  form.addComputerAndMeter(d, "meterModel");
  return form;
}
