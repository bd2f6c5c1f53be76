// The download under a server that never finishes: it keeps sending a byte now and then, so
// no stall check ends it; the overall time limit does.
#include <chrono>
#include <gtest/gtest.h>

#include "../support/TestHttpServer.h"
#include "GuideAddress.h"
#include "GuideDownload.h"

namespace {

using vantrel_test::TestHttpServer;

TEST(GuideDownloadTest, ADrippingServerIsGivenUpAtTheTimeLimit) {
  TestHttpServer server;
  TestHttpServer::Reply slow{200, std::string(100000, 'g'), {}, false};
  slow.dripMs = 100;  // the whole guide would take hours
  server.serve("/en/guide.pdf", slow);
  server.serve("/en/quick.pdf", {200, "quick", {}, false});
  GuideAddress address;
  ASSERT_TRUE(GuideAddress::parse(server.url("/en/guide.pdf"), address));
  std::string bytes;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(GuideDownload::fetch(address, bytes, 2));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, 1.5);
  EXPECT_LT(seconds, 30.0) << "ended by the limit, not by the end of the document";
  EXPECT_TRUE(bytes.empty()) << "a part of a document is no document";

  ASSERT_TRUE(GuideAddress::parse(server.url("/en/quick.pdf"), address));
  EXPECT_TRUE(GuideDownload::fetch(address, bytes, 2));
  EXPECT_EQ(bytes, "quick");
  EXPECT_GE(GuideDownload::kTimeLimitSeconds, 60) << "the tool's own limit leaves room for large guides";
}

}  // namespace
