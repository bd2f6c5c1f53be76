#include <gtest/gtest.h>
#include <vector>

#include "malProtocol.h"

namespace {

std::vector<uint8_t> bytesOf(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

TEST(malProtocolTest, FramesCarryLengthCommandAndPayloadLittleEndian) {
  const uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(malBuildFrame(kServerCmmdLogin, key, 8),
            bytesOf({10, 0, 0, 0, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(malBuildFrameU16(kClientCmmdMeterDetach, 0xC001, nullptr, 0),
            bytesOf({4, 0, 0, 0, 0x02, 0x40, 0x01, 0xC0}));
  const uint8_t result[2] = {0xFF, 0xFF};
  EXPECT_EQ(malBuildFrame2U16(kClientCmmdWriteMeterRsp, 0xC000, 2, result, 2),
            bytesOf({8, 0, 0, 0, 0x04, 0x80, 0x00, 0xC0, 2, 0, 0xFF, 0xFF}));
}

TEST(malProtocolTest, ReaderReassemblesFramesSplitAnywhere) {
  std::vector<uint8_t> stream;
  for (uint16_t ref = 0; ref < 3; ++ref) {
    std::vector<uint8_t> text(ref * 700, static_cast<uint8_t>('a' + ref));
    auto frame = malBuildFrameU16(kClientCmmdSendMeterData, static_cast<uint16_t>(0xC000 + ref),
                                  text.data(), text.size());
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  for (size_t chunk : {size_t{1}, size_t{3}, size_t{7}, size_t{1000}, stream.size()}) {
    MalFrameReader reader(kMalClientMaxLength);
    std::vector<MalFrame> frames;
    for (size_t at = 0; at < stream.size(); at += chunk) {
      reader.feed(stream.data() + at, std::min(chunk, stream.size() - at));
      MalFrame frame;
      while (reader.next(frame) == MalFrameReader::Status::kFrame) frames.push_back(frame);
    }
    ASSERT_EQ(frames.size(), 3u) << "chunk " << chunk;
    for (uint16_t ref = 0; ref < 3; ++ref) {
      EXPECT_EQ(frames[ref].command, kClientCmmdSendMeterData);
      ASSERT_EQ(frames[ref].payload.size(), 2u + ref * 700);
      EXPECT_EQ(malGetU16(frames[ref].payload.data()), 0xC000 + ref);
    }
  }
}

TEST(malProtocolTest, AbsurdOrEmptyLengthBreaksTheStream) {
  struct Case {
    std::vector<uint8_t> bytes;
    MalFrameReader::Status status;
  } cases[] = {
      {bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 1, 0}), MalFrameReader::Status::kTooLong},
      {bytesOf({0x21, 0x4E, 0, 0, 7, 0x40}), MalFrameReader::Status::kTooLong},  // 20001 > 19996
      {bytesOf({1, 0, 0, 0, 1}), MalFrameReader::Status::kTooShort},
      {bytesOf({0, 0, 0, 0}), MalFrameReader::Status::kTooShort},
  };
  for (const Case& c : cases) {
    MalFrameReader reader(kMalClientMaxLength);
    reader.feed(c.bytes.data(), c.bytes.size());
    MalFrame frame;
    EXPECT_EQ(reader.next(frame), c.status);
    // Once broken, later bytes are never taken for frames.
    auto good = malBuildFrame(kClientCmmdNewServerState, "\x01", 1);
    reader.feed(good.data(), good.size());
    EXPECT_EQ(reader.next(frame), c.status);
  }
}

TEST(malProtocolTest, LargestClientFrameIsAcceptedAndOneMoreIsNot) {
  // A MeterSecond record: 14244 bytes after the length field is well inside the limit.
  std::vector<uint8_t> record(14240, 0x5A);
  auto frame = malBuildFrameU16(kClientCmmdSendMeterData, 0xC000, record.data(), record.size());
  MalFrameReader reader(kMalClientMaxLength);
  reader.feed(frame.data(), frame.size());
  MalFrame out;
  ASSERT_EQ(reader.next(out), MalFrameReader::Status::kFrame);
  EXPECT_EQ(out.payload.size(), 14242u);

  std::vector<uint8_t> edge(kMalClientMaxLength - 2, 1);
  auto atLimit = malBuildFrame(kClientCmmdSendMeterData, edge.data(), edge.size());
  reader.feed(atLimit.data(), atLimit.size());
  EXPECT_EQ(reader.next(out), MalFrameReader::Status::kFrame);
  edge.push_back(1);
  auto overLimit = malBuildFrame(kClientCmmdSendMeterData, edge.data(), edge.size());
  reader.feed(overLimit.data(), overLimit.size());
  EXPECT_EQ(reader.next(out), MalFrameReader::Status::kTooLong);
  EXPECT_EQ(reader.badLength(), kMalClientMaxLength + 1);
}

TEST(malProtocolTest, WantedNeverReadsPastTheCurrentFrame) {
  MalFrameReader reader(kMalClientMaxLength);
  EXPECT_EQ(reader.wanted(), 4u);
  auto frame = malBuildFrame(kMalCmmdText, "hello", 6);
  reader.feed(frame.data(), 4);
  EXPECT_EQ(reader.wanted(), 8u);
  reader.feed(frame.data() + 4, 8);
  MalFrame out;
  ASSERT_EQ(reader.next(out), MalFrameReader::Status::kFrame);
  EXPECT_EQ(malPayloadText(out.payload.data(), out.payload.size()), "hello");
  EXPECT_EQ(reader.wanted(), 4u);
}

TEST(malProtocolTest, PayloadTextStopsAtTheBufferWithoutTerminator) {
  const uint8_t unterminated[3] = {'a', 'b', 'c'};
  EXPECT_EQ(malPayloadText(unterminated, 3), "abc");
  EXPECT_EQ(malPayloadText(unterminated, 0), "");
  EXPECT_EQ(malPayloadText(nullptr, 5), "");
}

TEST(malProtocolTest, DefaultKeysDifferFromEachOther) {
  EXPECT_FALSE(kMalDefaultReadWriteKey == kMalDefaultReadOnlyKey);
  EXPECT_FALSE(kMalDefaultReadWriteKey == kMalDefaultLaunchKey);
  EXPECT_FALSE(kMalDefaultReadOnlyKey == kMalDefaultLaunchKey);
}

}  // namespace
