#pragma once
// The simplest meter text: every line is answered with "ECHO " and the line itself.
#include <vector>

#include "MeterTextModel.h"

class EchoTextModel : public MeterTextModel {
 public:
  std::optional<std::string> onLine(const std::string& line) override;
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};
