#pragma once
// A devhubd serving one MAL Binary fixture, for the protocol tests of the running program: at
// its debug level, so that the line of every frame it handles and sends is in its log.
#include <gtest/gtest.h>

#include "DevhubdServer.h"
#include "MalFixtures.h"
#include "MalRawClient.h"

namespace vantrel_test {

constexpr uint16_t kFileRef = 0xC000;

class DevhubdFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_ = server_.root() + "/fixture.mal";
    ASSERT_TRUE(writeMalFile(fixture_, shape_));
    ASSERT_TRUE(server_.start({"-v", "-f", fixture_, "-p", std::to_string(DevhubdServer::freePort())}))
        << server_.log();
    keys_ = server_.keys();
  }
  void TearDown() override {
    if (server_.running()) {
      EXPECT_EQ(server_.stop(), 0) << server_.log();
    }
  }

  // A client logged in with `key` (asserting success).
  std::unique_ptr<MalRawClient> loggedIn(const MalKey& key) {
    auto client = std::make_unique<MalRawClient>();
    EXPECT_TRUE(client->connect(server_.port()));
    EXPECT_EQ(client->login(key), 0);
    return client;
  }

  CollectionSpec shape_;
  DevhubdServer server_;
  MalLoginKeys keys_;  // the keys the server made for its installation
  std::string fixture_;
};

}  // namespace vantrel_test
