#pragma once
// The simulated meters that can sit behind a simulated bridge, by model name. Each family adds
// its factory with one line in SerialMeterModels.cpp.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SerialMeterModel.h"

// Makes a meter from a scenario file (an empty path: the family's default meter); null with the
// reason in `error` when the file cannot be used.
using SerialMeterFactory =
    std::function<std::unique_ptr<SerialMeterModel>(const std::string& scenarioPath, std::string& error)>;

const std::map<std::string, SerialMeterFactory>& serialMeterModels();
std::vector<std::string> serialMeterModelNames();
// The meter of that model; null with the reason in `error` for an unknown name or a bad scenario.
std::unique_ptr<SerialMeterModel> makeSerialMeterModel(const std::string& name, const std::string& scenarioPath,
                                                       std::string& error);
