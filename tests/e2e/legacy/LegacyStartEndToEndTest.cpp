// devhubd and the server prefs keys disableStereo and disableStrip: the legacy probe starts unless
// both kinds of legacy meter are switched off, and the keys are kept in the prefs it rewrites.
#include <gtest/gtest.h>

#include <string>

#include "DevhubdServer.h"
#include "MalRawClient.h"
#include "malKeys.h"

using namespace vantrel_test;

namespace {

constexpr const char* kLegacyStarted = "** Starting up Legacy drivers";

TEST(LegacyStartEndToEnd, ProbeStartsUnlessBothKindsAreSwitchedOff) {
  struct Case {
    int disableStereo, disableStrip;
    bool starts;
  } cases[] = {{0, 0, true}, {1, 0, true}, {0, 1, true}, {1, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "disableStereo " << c.disableStereo << " disableStrip " << c.disableStrip);
    DevhubdServer server;
    server.writePrefs("disableStereo " + std::to_string(c.disableStereo) + "\r\ndisableStrip " +
                      std::to_string(c.disableStrip) + "\r\n");
    ASSERT_TRUE(server.start({"-p", std::to_string(DevhubdServer::freePort())})) << server.log();
    // A client's login runs on the main loop after the whole start-up, and a client's state
    // change asks for the legacy drivers once more.
    MalRawClient client;
    ASSERT_TRUE(client.connect(server.port()));
    ASSERT_EQ(0, client.login(server.keys().readWrite));
    if (c.starts) {
      EXPECT_TRUE(server.waitForLog(kLegacyStarted)) << server.log();
    } else {
      EXPECT_EQ(std::string::npos, server.log().find(kLegacyStarted)) << server.log();
    }
    std::string prefs = server.prefs();
    EXPECT_NE(std::string::npos, prefs.find("disableStereo " + std::to_string(c.disableStereo) + "\r\n")) << prefs;
    EXPECT_NE(std::string::npos, prefs.find("disableStrip " + std::to_string(c.disableStrip) + "\r\n")) << prefs;
    client.close();
    EXPECT_EQ(0, server.stop()) << server.log();
    // Started once at most, however many client changes there were.
    size_t first = server.log().find(kLegacyStarted);
    if (first != std::string::npos) {
      EXPECT_EQ(std::string::npos, server.log().find(kLegacyStarted, first + 1));
    }
  }
}

}  // namespace
