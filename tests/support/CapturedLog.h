#pragma once
// The log's lines as a test in the process sees them: the log is written by a thread of its own,
// so a capture of standard output first lets every line logged before it be written out, and its
// end waits for every line logged before it (with a generous deadline).
#include <gtest/gtest.h>

#include <string>

#include "fileio.h"

namespace vantrel_test {

constexpr unsigned kLogDrainMs = 60000;

inline void captureLog() {
  eprintfDrain(kLogDrainMs);
  testing::internal::CaptureStdout();
}

inline std::string capturedLog() {
  eprintfDrain(kLogDrainMs);
  return testing::internal::GetCapturedStdout();
}

}  // namespace vantrel_test
