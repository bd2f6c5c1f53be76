#pragma once
// What a simulated meter does with the text its host sends (the text-out reports): a family's
// command layer plugs in here.
#include <optional>
#include <string>

class MeterTextModel {
 public:
  virtual ~MeterTextModel() = default;
  // One line from the host, with its line end. The reply text, if the meter answers now.
  virtual std::optional<std::string> onLine(const std::string& line) = 0;
  // The host has sent nothing for a while: a reply that waited for the end of a multi-line
  // command without an end marker.
  virtual std::optional<std::string> onQuiet() { return std::nullopt; }
  // True when the meter leaves the bus as this line arrives (an injected fault of the model's
  // own commands); the line is then not taken.
  virtual bool unplugsOn(const std::string& /*line*/) { return false; }
};
