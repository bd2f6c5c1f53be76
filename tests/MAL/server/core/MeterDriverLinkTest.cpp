// A driver of the driver framework, entered into the device table through its link.
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#include "InProcessServer.h"
#include "MalFixtures.h"
#include "MalRawClient.h"
#include "MeterDriverServerLink.h"

namespace vantrel_test {
namespace {

// A family whose reads and writes end when the test says so.
class LinkedFamily : public MeterDriver {
 public:
  // The base gets the server's own attach callback, so attachCallback in the test enters this
  // driver into the device table and takes it out again.
  LinkedFamily() : MeterDriver(7, nullptr, malServerAttachCallback()) {
    meterData = makeCollection({.serial = "LK0001"});
  }
  ~LinkedFamily() override { freeMeterCollection(meterData); }
  int GetMeterType() override { return kMeterTypeDosalto; }
  // Accepts the read and finishes nothing: the test ends it with ReadMeterComplete, as it ends a
  // write with WriteRecordsComplete.
  bool ReadMeter() override { return true; }
  bool WriteRecords(MeterDataRecord* records, int count) override {
    written = count;
    firstType = records->type;
    return true;
  }
  int OnVerifyRsp(char*, int) override { return kVerifyGood; }
  int sendPrivDataToMeter(MalClientId, uint16_t subCode, uint8_t* data, uint16_t length) override {
    lastSubCode = subCode;
    // Built from the length given, so text that arrives without a terminator is kept exactly.
    lastText.assign(reinterpret_cast<char*>(data), length);
    return 0;
  }
  int written = 0;
  uint16_t firstType = 0;
  uint16_t lastSubCode = 0;
  std::string lastText;
};

TEST(MeterDriverLinkTest, AFrameworkDriverIsServedLikeAnyMeter) {
  InProcessServer server;
  MalRawClient client;
  ASSERT_TRUE(client.connect(server.port()));
  ASSERT_EQ(client.login(testLoginKeys().readWrite), 0);

  std::unique_ptr<LinkedFamily> driver;
  // The driver is made, attached and later destroyed on the server's loop, the thread that also
  // calls it.
  server.run([&] {
    driver = std::make_unique<LinkedFamily>();
    driver->attachCallback(driver.get(), true, nullptr);
    EXPECT_NE(MeterDriverServerLink::find(driver.get()), nullptr);
    EXPECT_EQ(driver->serverRef, 0xC000);
  });
  std::optional<MalFrame> attach = client.receiveCommand(kClientCmmdMeterAttach);
  ASSERT_TRUE(attach);
  ASSERT_EQ(client.connectMeter(0xC000, testLoginKeys().readWrite), kMalConnectWrite);

  ASSERT_TRUE(client.sendFrameU16(kServerCmmdReadMeterData, 0xC000));
  // The request has to stay unanswered while the driver's read goes on; ReadMeterComplete then
  // releases the answer.
  ASSERT_TRUE(client.quietFor(100));
  server.run([&] { driver->ReadMeterComplete(true); });
  std::vector<MalFrame> records;
  ASSERT_TRUE(client.receiveCommand(kClientCmmdReadComplete, 5000, &records));
  EXPECT_EQ(topSerial(records), "LK0001");

  // Works on a copy, so the mark for the clock goes into the frame and the driver's own MeterTop
  // stays as it was. Without a mark the server would refuse the record.
  MeterTop top = *driver->meterData->meterTop;
  top.changeMask = kTopChangeDateTime;
  std::vector<uint8_t> payload = u16Payload(0xC000);
  payload.insert(payload.end(), reinterpret_cast<uint8_t*>(&top), reinterpret_cast<uint8_t*>(&top) + sizeof top);
  ASSERT_TRUE(client.sendFrame(kServerCmmdWriteMeterData, payload));
  ASSERT_TRUE(server.runUntil([&] { return driver->written > 0; })) << "the write reaches the driver";
  ASSERT_TRUE(client.quietFor(100)) << "nothing is answered before the driver is done";
  server.run([&] {
    EXPECT_EQ(driver->written, 1);
    EXPECT_EQ(driver->firstType, kMeterTopRecord);
    driver->WriteRecordsComplete(true);
  });
  std::optional<MalFrame> answer = client.receiveCommand(kClientCmmdWriteMeterRsp);
  ASSERT_TRUE(answer);
  // The result is a signed 16-bit number at offset 4: 0 here, where a refused write gives -1.
  EXPECT_EQ(static_cast<int16_t>(payloadU16(*answer, 4)), 0);
  ASSERT_TRUE(client.receiveCommand(kClientCmmdPrivData)) << "the meter state after the write";

  std::vector<uint8_t> priv = u16Payload(kServerPrivTermSend);
  priv.insert(priv.end(), {'$', 's', 'w', 'v', 'e', 'r', '?'});  // no terminator
  ASSERT_TRUE(client.sendFrameU16(kServerCmmdPrivData, 0xC000, priv));
  ASSERT_TRUE(server.runUntil([&] { return driver->lastSubCode != 0; })) << "the text reaches the driver";
  server.run([&] {
    EXPECT_EQ(driver->lastSubCode, kServerPrivTermSend);
    EXPECT_EQ(driver->lastText, "$swver?");
  });

  // Detaching comes before the reset, so the link is gone while the driver still exists and the
  // server keeps no pointer to a destroyed one.
  server.run([&] {
    driver->attachCallback(driver.get(), false, nullptr);
    EXPECT_EQ(MeterDriverServerLink::find(driver.get()), nullptr);
    driver.reset();
  });
  std::optional<MalFrame> detach = client.receiveCommand(kClientCmmdMeterDetach);
  ASSERT_TRUE(detach);
  EXPECT_EQ(payloadU16(*detach, 0), 0xC000);
}

}  // namespace
}  // namespace vantrel_test
