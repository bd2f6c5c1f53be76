/*
 * Maps model names to the factories that build serial meters. makeSerialMeterModel() looks the
 * name up in the same table that serialMeterModelNames() lists, so a new row shows up in both.
 */
#include "SerialMeterModels.h"

#include "SerialEchoModel.h"
#include "VantrelMeterModel.h"
#include "ZentryMeterModel.h"

// A family's meter: add its header above and its row below, and link its library to
// metersim_core (tools/metersim/CMakeLists.txt adds tools/metersim/<family>/ when it exists).
const std::map<std::string, SerialMeterFactory>& serialMeterModels() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::map<std::string, SerialMeterFactory> models = {
      {"echo", &SerialEchoModel::make},
      {"zentry", &ZentryMeterModel::make},
      {"vantrel", &VantrelMeterModel::make},
  };
  return models;
}

std::vector<std::string> serialMeterModelNames() {
  std::vector<std::string> names;
  // The map is sorted by key, so the names come out alphabetically, whatever the order of the
  // rows.
  for (const auto& [name, factory] : serialMeterModels()) names.push_back(name);
  return names;
}

std::unique_ptr<SerialMeterModel> makeSerialMeterModel(const std::string& name, const std::string& scenarioPath,
                                                       std::string& error) {
  auto it = serialMeterModels().find(name);
  if (it == serialMeterModels().end()) {
    error = "unknown serial meter model \"" + name + "\"";
    return nullptr;
  }
  std::unique_ptr<SerialMeterModel> model = it->second(scenarioPath, error);
  // A factory's own reason is kept; this general text fills in when it returned null and left the
  // error empty.
  if (!model && error.empty()) error = "cannot make serial meter model \"" + name + "\"";
  return model;
}
