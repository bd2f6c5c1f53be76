#pragma once
// What the package's systemd unit does when devhubd ends, read from the unit file itself: a
// refusal that only an administrator mends must end the server with a status the unit does not
// restart it on, else systemd starts it again every few seconds and it logs the same refusal
// each time.
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace vantrel_test {

struct UnitRestart {
  std::string restart;             // Restart=
  std::set<int> preventedStatuses;  // RestartPreventExitStatus= (numbers only)

  // True when an end with `status` is not followed by another start.
  bool staysEnded(int status) const {
    if (status == 0 && restart == "on-failure") return true;
    return restart == "no" || preventedStatuses.count(status) != 0;
  }
};

inline UnitRestart readUnitRestart(const std::string& unitFile = DEVHUBD_UNIT_FILE) {
  UnitRestart unit;
  std::ifstream in(unitFile);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Restart=", 0) == 0) unit.restart = line.substr(8);
    if (line.rfind("RestartPreventExitStatus=", 0) != 0) continue;
    std::istringstream words(line.substr(25));
    std::string word;
    while (words >> word)
      if (word.find_first_not_of("0123456789") == std::string::npos) unit.preventedStatuses.insert(std::stoi(word));
  }
  return unit;
}

}  // namespace vantrel_test
