// devhubd under a crowd, for a bounded time: 200 clients that come, log in and go, 20 that never
// log in, 1,000 that log in and stay idle, while 5 good clients read the simulated meter over and
// over. Every good read completes and equals the meter's scenario, the server stays up, and once
// the crowd has gone it holds no more descriptors than before, what its heap holds in use is
// back within a small margin (the allocator's own count, so in sanitized builds too) and its
// resident memory within 20 MB. A sanitized server's resident size is not checked: the
// sanitizer keeps shadow and bookkeeping memory for every thread and allocation it has seen
// (well over 20 MB for a thousand clients) and never returns it.
#include <gtest/gtest.h>
#include <csignal>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DescriptorRoom.h"
#include "DevhubdServer.h"
#include "DosaltoExpect.h"
#include "DosaltoScenario.h"
#include "DosaltoSimMeter.h"
#include "Eventually.h"
#include "MalClientTestKit.h"
#include "MalRawClient.h"
#include "ProcessStatus.h"
#include "malKeys.h"

namespace {

using maltest::Event;
using maltest::RecordingClient;
using vantrel_test::DevhubdServer;
using vantrel_test::DosaltoSimMeter;
using vantrel_test::MalRawClient;
using vantrel_test::kSanitized;
using vantrel_test::openDescriptors;
using vantrel_test::processStatusKb;

constexpr int kGoodClients = 5;
constexpr int kChurn = 200;
constexpr int kNeverLogIn = 20;
constexpr int kIdle = 1000;
constexpr long kResidentSlackKb = 20 * 1024;
// Live heap a crowd of 1,220 connections may leave behind: grown tables, counters of repeated
// log lines. A leak of 2 kB per connection already goes beyond it.
constexpr long kHeapSlackBytes = 2 * 1024 * 1024;
constexpr int kWaitMs = 30000;
// A thousand connections end one sending thread each; under a sanitizer beside a full machine
// that alone has taken over 30 s.
constexpr int kCrowdGoneMs = 180000;


// A good client: logs in with the installation's read-write key, hears of the meter, connects
// to it and reads it again and again.
struct GoodClient {
  RecordingClient client;
  int reads = 0;

  bool start(const MalKey& key) {
    client.setKey(key.bytes);
    client.setRetryInterval(50);
    client.initMAL(0);
    if (!client.waitLoggedIn(kWaitMs) || !client.waitFor(Event::kAttach, 1, kWaitMs)) return false;
    if (client.connectDevice(0, key.bytes) != 0) return false;
    return client.waitFor(Event::kConnect, 1, kWaitMs);
  }
  void askRead() { EXPECT_EQ(0, reads == 0 ? client.syncMALMeterData(0, 1) : client.refreshMALMeterData(0)); }
  // Waits for the read asked for and compares it with `meter`; true when it completed without
  // error (a difference is a test failure).
  bool checkRead(const DosaltoMeterModel& meter) {
    if (!client.waitFor(Event::kSync, static_cast<size_t>(reads) + 1, kWaitMs)) {
      ADD_FAILURE() << "read " << reads + 1 << " never completed";
      return false;
    }
    Event done = client.events(Event::kSync)[static_cast<size_t>(reads)];
    ++reads;
    EXPECT_EQ(0, done.a) << "read " << reads;
    dosalto_e2e::expectCollection(dosalto_e2e::receive(client, 0), meter);
    return done.a == 0;
  }
};

std::unique_ptr<MalRawClient> connectTo(int port) {
  auto c = std::make_unique<MalRawClient>();
  return c->connect(port) ? std::move(c) : nullptr;
}

class DevhubdSoak : public ::testing::Test {
 protected:
  void SetUp() override {
    // The crowd needs more descriptors than a login gives; the server raises its own. Beside the
    // crowd: the good clients, the passing client and the simulated meter.
    const vantrel_test::DescriptorRoom room(kIdle + kNeverLogIn + kGoodClients + 200);
    if (!room.enough()) GTEST_SKIP() << room.shortage();

    bus_ = server_.root() + "/usb-bus";
    ASSERT_EQ(0, mkdir(bus_.c_str(), 0700));
    setenv("VANTREL_USB_BUS", bus_.c_str(), 1);
    server_.writePrefs("loginTimeout 1\r\n");
    ASSERT_TRUE(server_.start({"-p", std::to_string(DevhubdServer::freePort())})) << server_.log();
    keys_ = server_.keys();
    std::string error;
    ASSERT_TRUE(loadDosaltoScenario(vantrel_test::defaultDosaltoScenario(), meter_, error)) << error;
    ASSERT_TRUE(sim_.start(bus_, "meter1", vantrel_test::defaultDosaltoScenario())) << sim_.output();
    setenv("VANTREL_ROOT", server_.root().c_str(), 1);
    simStarted_ = true;
  }
  void TearDown() override {
    for (auto& good : good_) good.client.stopMAL();
    if (simStarted_) {
      EXPECT_EQ(0, sim_.quit()) << sim_.output();
    }
    if (server_.pid() > 0) {
      EXPECT_TRUE(server_.running()) << "the server stays up\n" << server_.log();
      if (server_.running()) {
        EXPECT_EQ(0, server_.stop()) << server_.log();
      }
    }
    unsetenv("VANTREL_ROOT");
    unsetenv("VANTREL_USB_BUS");
  }

  // One round: every good client asks for a read, then each read is checked.
  bool readRound() {
    for (auto& good : good_) good.askRead();
    bool all = true;
    for (auto& good : good_) all = good.checkRead(meter_) && all;
    return all;
  }

  long residentKb() const { return processStatusKb(server_.pid(), "VmRSS"); }

  // The bytes in use on the server's heap, from the report it writes on SIGUSR1 (-1 when none
  // came).
  long heapInUse() {
    static const std::string kReport = "Memory: ";
    auto reports = [this] {
      std::string log = server_.log();
      size_t count = 0;
      for (size_t at = log.find(kReport); at != std::string::npos; at = log.find(kReport, at + 1)) ++count;
      return count;
    };
    size_t before = reports();
    kill(server_.pid(), SIGUSR1);
    if (!vantrel_test::eventually([&] { return reports() > before; }, kWaitMs, 20)) return -1;
    std::string log = server_.log();
    return std::stol(log.substr(log.rfind(kReport) + kReport.size()));
  }

  // The end of the server's log (all of it is far too long to show).
  std::string logTail() const {
    std::string log = server_.log();
    return log.substr(log.size() > 6000 ? log.size() - 6000 : 0);
  }

  DevhubdServer server_;
  MalLoginKeys keys_;
  std::string bus_;
  DosaltoSimMeter sim_;
  bool simStarted_ = false;
  DosaltoMeterModel meter_;
  std::vector<GoodClient> good_{kGoodClients};
};

TEST_F(DevhubdSoak, GoodClientsAreServedThroughACrowdAndItsMemoryComesBack) {
  for (auto& good : good_) ASSERT_TRUE(good.start(keys_.readWrite)) << logTail();
  ASSERT_TRUE(readRound()) << "the first reads\n" << logTail();
  const long residentBefore = residentKb();
  const long heapBefore = heapInUse();
  const size_t descriptorsBefore = openDescriptors(server_.pid());
  ASSERT_GT(residentBefore, 0);
  ASSERT_GT(heapBefore, 0) << logTail();

  std::atomic<bool> crowdDone{false};
  std::atomic<int> churned{0};
  std::atomic<int> closedWithoutLogin{0};
  // Clients that come, log in and go at once.
  std::thread churn([&] {
    for (int i = 0; i < kChurn; ++i) {
      auto c = connectTo(server_.port());
      if (c && c->login(keys_.readOnly) == 0) ++churned;
    }
  });
  // Clients that never log in: the server closes them at the deadline; each comes back while
  // the crowd is there.
  std::thread silent([&] {
    std::vector<std::unique_ptr<MalRawClient>> waiting(kNeverLogIn);
    while (!crowdDone) {
      for (auto& c : waiting) {
        if (c && !c->closedByServer(10)) continue;
        if (c) ++closedWithoutLogin;
        c = connectTo(server_.port());
      }
    }
  });
  // Clients that log in and stay idle.
  std::vector<std::unique_ptr<MalRawClient>> idle;
  for (int i = 0; i < kIdle; ++i) {
    auto c = connectTo(server_.port());
    if (!c || !c->sendFrame(kServerCmmdLogin, vantrel_test::keyPayload(keys_.readOnly))) break;
    idle.push_back(std::move(c));
  }
  int idleLoggedIn = 0;
  for (auto& c : idle) idleLoggedIn += c->receiveCommand(kClientCmmdLoginRsp, kWaitMs) ? 1 : 0;
  // The good clients read while the crowd is there: at least three rounds, and until the
  // passing and the silent clients have all been through.
  int rounds = 0;
  while (!HasFailure() && (rounds < 3 || churned < kChurn || closedWithoutLogin < kNeverLogIn) && rounds < 300) {
    readRound();
    ++rounds;
  }
  const long residentPeak = residentKb();
  churn.join();
  crowdDone = true;
  silent.join();
  ASSERT_FALSE(HasFailure()) << "read round " << rounds << "\n" << logTail();
  EXPECT_EQ(kIdle, idleLoggedIn) << "every idle client logs in";
  EXPECT_EQ(kChurn, churned) << "every passing client logs in";
  EXPECT_GE(closedWithoutLogin, kNeverLogIn) << "clients that never log in are closed";

  // The crowd goes; the server lets go of its connections and their memory.
  idle.clear();
  EXPECT_TRUE(vantrel_test::eventually([&] { return openDescriptors(server_.pid()) <= descriptorsBefore; }, kCrowdGoneMs, 20))
      << openDescriptors(server_.pid()) << " descriptors, " << descriptorsBefore << " before";
  ASSERT_TRUE(readRound()) << "served after the crowd\n" << logTail();
  long heapAfter = 0;
  EXPECT_TRUE(vantrel_test::eventually([&] { return (heapAfter = heapInUse()) <= heapBefore + kHeapSlackBytes; },
                                       kWaitMs, 200))
      << "heap in use: " << heapAfter << " bytes after, " << heapBefore << " before";
  long residentAfter = residentKb();
  if (!kSanitized) {
    EXPECT_TRUE(vantrel_test::eventually(
        [&] { return (residentAfter = residentKb()) <= residentBefore + kResidentSlackKb; }, kWaitMs, 50))
        << "resident " << residentAfter << " kB after, " << residentBefore << " kB before, " << residentPeak
        << " kB at the peak";
  }
  std::cout << "devhubd: heap in use " << heapBefore << " bytes before, " << heapAfter << " after; resident "
            << residentBefore << " kB before, " << residentPeak << " kB in the crowd, " << residentAfter << " kB after"
            << (kSanitized ? " (not checked: sanitized build)" : "") << "; " << rounds << " read rounds\n";
  for (auto& good : good_) EXPECT_GE(good.reads, 5);
}

}  // namespace
