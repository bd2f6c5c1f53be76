#include "SensorTesterTextModel.h"

#include <cstdio>
#include <cstdlib>

namespace {
std::string withoutLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// "STREAM n": n, or 0 when the line is no such command (or n is out of range).
int streamCount(const std::string& command) {
  static const std::string kStream = "STREAM ";
  if (command.rfind(kStream, 0) != 0) return 0;
  char* end = nullptr;
  long count = std::strtol(command.c_str() + kStream.size(), &end, 10);
  if (end == command.c_str() + kStream.size() || *end != '\0') return 0;
  return count >= 1 && count <= SensorTesterTextModel::kMaxSamples ? static_cast<int>(count) : 0;
}
}  // namespace

std::optional<std::string> SensorTesterTextModel::onLine(const std::string& line) {
  std::string command = withoutLineEnd(line);
  commands_.push_back(command);
  if (int count = streamCount(command); count > 0) stream(count);
  return "OK " + command + "\r\n";
}

void SensorTesterTextModel::stream(int count) {
  if (!push_) return;
  for (int i = 1; i <= count; ++i) {
    char sample[48];
    // A made-up sensor current that changes from sample to sample.
    snprintf(sample, sizeof sample, "SAMPLE %d %d.%02d nA\r\n", i, 10 + (i * 7) % 13, (i * 37) % 100);
    push_(static_cast<uint32_t>(i) * kSampleGapMs, sample);
  }
}
