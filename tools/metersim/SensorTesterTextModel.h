#pragma once
// The text side of a simulated sensor tester, the manufacturing device that the device server's
// sensor tester driver serves as a terminal. Its command language is this simulator's own:
// every line is answered at once with "OK " and the command; "STREAM n" (1-100) then sends n
// further lines "SAMPLE i <value>" as deliveries of their own, a little apart, which reach the
// host after its command has completed (as the tester's unsolicited output).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "MeterTextModel.h"

class SensorTesterTextModel : public MeterTextModel {
 public:
  // Sends `text` to the host as a delivery of its own after `ms`.
  using Push = std::function<void(uint32_t ms, std::string text)>;

  static constexpr uint32_t kSampleGapMs = 20;
  static constexpr int kMaxSamples = 100;

  void setPush(Push push) { push_ = std::move(push); }
  std::optional<std::string> onLine(const std::string& line) override;

  const std::vector<std::string>& commands() const { return commands_; }

 private:
  void stream(int count);

  Push push_;
  std::vector<std::string> commands_;
};
