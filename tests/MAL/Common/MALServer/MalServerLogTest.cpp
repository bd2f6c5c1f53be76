// The line that says the server ends on a fatal error is written whatever else the log leaves
// out: at the default level once a flood spent the events' budget, and where only the program's
// own errors are written.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CapturedLog.h"
#include "MalServerLog.h"
#include "fileio.h"

namespace {

TEST(MalServerLog, TheServersEndIsWrittenWhateverTheLevelAndTheBudgetLeaveOut) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
  };
  // Events shorter than a line's least cost: what a flood of them leaves of the budget is less
  // than any line costs, so the event after it is left out whatever the flood's speed.
  const std::string event(40, 'e');
  const Case cases[] = {
      {"the events' budget spent by a flood",
       [&event] {
         malServerSetLogLevel(false);
         // The default level's burst, refilled too slowly to matter while the case runs.
         eprintfLimitRate(1, 1, kMalServerLogEventBurstBytes);
         for (size_t spent = 0; spent < 2 * kMalServerLogEventBurstBytes; spent += event.size()) eprintf(1, "%s\n", event.c_str());
       }},
      {"only the program's own errors written", [] { eprintfDebugLevel = kLogError; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vantrel_test::captureLog();
    c.setUp();
    eprintf(1, "an event after it\n");
    malServerLogFatalEnd();
    const std::string log = vantrel_test::capturedLog();
    EXPECT_EQ(log.find("an event after it\n"), std::string::npos) << "the event was not left out: the case tests nothing";
    EXPECT_NE(log.find("devhubd ends\n"), std::string::npos) << log.substr(log.size() > 400 ? log.size() - 400 : 0);
    // Back to the start: every level, no budget.
    eprintfDebugLevel = 0;
    eprintfLimitRate(1, 0, 0);
    eprintfLimitRate(0, 0, 0);
  }
}

}  // namespace
