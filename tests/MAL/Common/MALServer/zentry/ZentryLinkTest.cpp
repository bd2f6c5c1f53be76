// The Zentry meters' framed link: frames built and checked, the opening handshake, ACK and NAK,
// the NAK limit, duplicate frames, frame numbers and their wrap, contention when both sides send
// ENQ, and the link timer's resends and limits.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ZentryLink.h"

namespace {

// Strings rather than characters, so they join with + into frames. Keeping them apart from the
// text also stops a hexadecimal escape from swallowing a digit that follows, as it would in
// "\x03b7".
const std::string STX = "\x02", ETX = "\x03", EOT = "\x04", ENQ = "\x05", ACK = "\x06", NAK = "\x15",
                  ETB = "\x17";

// A meter frame built here, independently of the link's own builder.
std::string meterFrame(const std::string& text, char number = '1', bool final = true, int checksumDelta = 0) {
  // The checksum covers the frame number, the text and the end mark, but not the STX. ETX closes
  // the last frame of a message, ETB one that has more to follow.
  std::string summed = std::string(1, number) + text + (final ? ETX : ETB);
  // A delta other than 0 spoils the checksum and nothing else, so a refusal can have no other
  // cause.
  unsigned sum = checksumDelta;
  for (unsigned char c : summed) sum += c;
  char digits[3];
  snprintf(digits, sizeof digits, "%02X", sum & 0xFF);
  return STX + summed + digits + "\r\n";
}

// Runs the link without a port or a clock. Bytes go in through feed(), time passes only when a
// test calls tick(), once for each second, and the callbacks record what comes out. The callbacks
// hold this, so a Rig must not be copied or moved. The logs are declared before the link and so
// exist for as long as it does.
struct Rig {
  std::vector<std::string> writes;
  std::vector<std::pair<std::string, bool>> delivered;
  int abandoned = 0;
  ZentryLink link{ZentryLink::Callbacks{
      [this](const std::string& bytes) { writes.push_back(bytes); },
      [this](const std::string& line, bool final) { delivered.emplace_back(line, final); },
      [this]() { abandoned++; },
      {},
  }};

  void feed(const std::string& bytes) {
    link.receive(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::string lastWrite() const { return writes.empty() ? "" : writes.back(); }
  // Brings the link to the point where the meter acknowledged one command frame.
  void openAndSendCommand(const std::string& text = "ID") {
    // The text must be queued before the first ACK. An ACK that finds nothing waiting is answered
    // with EOT, and the second ACK would then not confirm any command. Tests that expect delivered
    // lines depend on this, since frames are passed up only after a command was acknowledged.
    link.queueMsg(text);
    feed(ACK);  // the meter answered an ENQ (the probe's): our frame goes out
    feed(ACK);  // the meter took the frame: EOT
  }
};

// For ID the sum is 0x31 + 0x49 + 0x44 + 0x03 = 0xC1. GET_EVENTS adds up to 0x348, of which only
// the low byte 48 is sent.
TEST(ZentryFrame, BuildsFramesWithTheChecksumOfNumberTextAndEtx) {
  struct Case {
    const char* text;
    const char* checksum;
  } cases[] = {{"ID", "C1"}, {"GET_METER", "F0"}, {"GET_EVENTS", "48"}, {"!FF", "E1"}};
  for (const Case& c : cases) {
    EXPECT_EQ(STX + "1" + c.text + ETX + c.checksum + "\r\n", ZentryLink::buildFrame(c.text)) << c.text;
  }
}

// Good frames may have digits in either case and end in ETX or ETB. A bad one fails on its
// checksum, its length, a missing end mark or its number. The frames numbered 8 and with an inner
// ETX have correct checksums, so a check of the sum alone would let them through.
TEST(ZentryFrame, ChecksAReceivedFrame) {
  struct Case {
    std::string frame;  // after the STX
    bool good;
    bool final;
  } cases[] = {
      {meterFrame("ZENTRY\tZGA1").substr(1), true, true},
      {meterFrame("partial", '3', false).substr(1), true, false},
      {"1AB" + ETX + "b7\r\n", true, true},  // 0x31 + 0x41 + 0x42 + 0x03 = 0xB7, lower-case digits
      {"1AB" + ETX + "c7\r\n", false, true},
      {meterFrame("ZENTRY", '1', true, 1).substr(1), false, true},
      {"1ZENTRY\r\n", false, true},                        // no ETX
      {"1AB" + ETX + "B7x\r\n", false, true},              // five bytes after the ETX
      {meterFrame("AB", '8').substr(1), false, true},      // frame numbers run 0-7
      {meterFrame("A" + ETX + "B").substr(1), false, true},  // ETX inside the text
      {"", false, true},
  };
  for (const Case& c : cases) {
    std::string body;
    bool final = false;
    EXPECT_EQ(c.good, ZentryLink::checkFrame(c.frame, &body, &final)) << ZentryLink::describe(
        reinterpret_cast<const uint8_t*>(c.frame.data()), c.frame.size());
    // The final flag is compared for good frames only, as it has no meaning for a refused one.
    if (c.good) {
      EXPECT_EQ(c.final, final);
    }
  }
  std::string body;
  // The body keeps the frame number in front of the text and loses the end mark, checksum and line
  // end. Either output pointer may be null when the caller does not need it.
  EXPECT_TRUE(ZentryLink::checkFrame("1AB" + ETX + "b7\r\n", &body, nullptr));
  EXPECT_EQ("1AB", body);
  EXPECT_TRUE(ZentryLink::checkFrame("1AB" + ETX + "B7\r\n", nullptr, nullptr));
}

TEST(ZentryLinkTest, AFrameWaitsUntilTheMeterAcknowledgesAndThenEndsWithEot) {
  Rig rig;
  EXPECT_TRUE(rig.link.queueMsg("ID"));
  EXPECT_TRUE(rig.writes.empty()) << "the link is not up yet";
  rig.feed(ACK);
  EXPECT_EQ(ZentryLink::buildFrame("ID"), rig.lastWrite());
  EXPECT_EQ(ZentryLink::kFrameSent, rig.link.state());
  // Writing the frame is not enough: the command counts as sent only when the meter's ACK arrives,
  // and until then the frame is kept for a resend.
  EXPECT_FALSE(rig.link.commandSent());
  rig.feed(ACK);
  EXPECT_EQ(EOT, rig.lastWrite());
  EXPECT_TRUE(rig.link.commandSent());
  EXPECT_FALSE(rig.link.frameWaiting());
  EXPECT_EQ(ZentryLink::kIdle, rig.link.state());
  // Once up, the next command opens with our ENQ.
  rig.link.queueMsg("GET_METER");
  // The link is idle and up, so queueMsg writes the ENQ itself. The frame must wait for the ACK to
  // that ENQ.
  EXPECT_EQ(ENQ, rig.lastWrite());
  EXPECT_EQ(ZentryLink::kEnqSent, rig.link.state());
  rig.feed(ACK);
  EXPECT_EQ(ZentryLink::buildFrame("GET_METER"), rig.lastWrite());
}

TEST(ZentryLinkTest, AckWithNothingToSendIsAnsweredWithEot) {
  Rig rig;
  rig.feed(ACK);
  EXPECT_EQ(std::vector<std::string>{EOT}, rig.writes);
  // Even with nothing to send the ACK proves that a meter is there, so the link is up. The EOT
  // hands the line back.
  EXPECT_TRUE(rig.link.linkUp());
}

TEST(ZentryLinkTest, MeterFramesAreAcknowledgedAndPassedUpWithoutTheirTrailer) {
  Rig rig;
  rig.openAndSendCommand("GET_EVENTS");
  rig.feed(ENQ);
  EXPECT_EQ(ACK, rig.lastWrite());
  rig.feed(meterFrame("1\t1\t20261201\t7:5\t112\t0", '1', false));
  EXPECT_EQ(ACK, rig.lastWrite());
  // A frame in two chunks.
  std::string second = meterFrame("END_OF_DATA", '2', true);
  // The cut falls inside the text, after STX, 2 and END. The link has to keep the partial frame
  // between two calls of receive().
  rig.feed(second.substr(0, 5));
  rig.feed(second.substr(5));
  EXPECT_EQ(ACK, rig.lastWrite());
  rig.feed(EOT);
  EXPECT_EQ(ZentryLink::kIdle, rig.link.state());
  ASSERT_EQ(2u, rig.delivered.size());
  // The first 1 is the frame number and the second one begins the text, so readers above the link
  // must skip one character. STX, end mark and checksum are gone, while the line end stays.
  EXPECT_EQ("11\t1\t20261201\t7:5\t112\t0\r\n", rig.delivered[0].first);
  EXPECT_FALSE(rig.delivered[0].second);
  EXPECT_EQ("2END_OF_DATA\r\n", rig.delivered[1].first);
  EXPECT_TRUE(rig.delivered[1].second);
}

TEST(ZentryLinkTest, FramesBeforeTheFirstAcknowledgedCommandOnlyOpenTheLink) {
  Rig rig;
  // The rest of the chunk must go, or those bytes would stand in front of the frame that follows.
  rig.feed(ENQ + "garbage after the ENQ is dropped");
  EXPECT_EQ(ZentryLink::kMeterMaySend, rig.link.state());
  rig.feed(meterFrame("ZENTRY\tZGA1"));
  EXPECT_EQ(ACK, rig.lastWrite());
  EXPECT_TRUE(rig.link.linkUp());
  EXPECT_TRUE(rig.link.frameReceived());
  // No command has been acknowledged yet, so this text answers nothing the driver asked. It is
  // acknowledged all the same to keep the meter going, and serves only to bring the link up.
  EXPECT_TRUE(rig.delivered.empty());
  // A command waiting meanwhile goes out after the meter's EOT.
  rig.link.queueMsg("ID");
  rig.feed(EOT);
  EXPECT_EQ(ENQ, rig.lastWrite());
}

TEST(ZentryLinkTest, BadChecksumIsAnsweredWithNakAndTheResentFrameIsTaken) {
  Rig rig;
  rig.openAndSendCommand();
  rig.feed(ENQ);
  rig.feed(meterFrame("ZENTRY\tZGA1", '1', true, 5));
  EXPECT_EQ(NAK, rig.lastWrite());
  EXPECT_TRUE(rig.delivered.empty());
  // The resent frame carries the same number 1. It is accepted because a refused frame does not
  // move the expected number on.
  rig.feed(meterFrame("ZENTRY\tZGA1"));
  EXPECT_EQ(ACK, rig.lastWrite());
  ASSERT_EQ(1u, rig.delivered.size());
  EXPECT_EQ("1ZENTRY\tZGA1\r\n", rig.delivered[0].first);
}

// A frame with the number of the one just taken is a repeat. It needs an ACK, or the meter would
// go on sending it, but delivering it again would double a result.
TEST(ZentryLinkTest, ARepeatedFrameIsAcknowledgedButPassedUpOnce) {
  Rig rig;
  rig.openAndSendCommand();
  rig.feed(ENQ);
  rig.feed(meterFrame("first", '1', false));
  rig.feed(meterFrame("first", '1', false));  // our ACK was lost: the meter sends it again
  EXPECT_EQ(ACK, rig.lastWrite());
  rig.feed(meterFrame("second", '2'));
  ASSERT_EQ(2u, rig.delivered.size());
  EXPECT_EQ("1first\r\n", rig.delivered[0].first);
  EXPECT_EQ("2second\r\n", rig.delivered[1].first);
}

TEST(ZentryLinkTest, FrameNumbersWrapFromSevenToZeroAndAGapIsRefused) {
  Rig rig;
  rig.openAndSendCommand();
  rig.feed(ENQ);
  // Numbering starts at 1 and 0 appears only after 7, so the eighth frame, at index 7, is the
  // first with number 0. The expected number has to be counted modulo 8.
  const char numbers[] = {'1', '2', '3', '4', '5', '6', '7', '0', '1', '2'};
  for (size_t i = 0; i < std::size(numbers); ++i) {
    rig.feed(meterFrame("event " + std::to_string(i), numbers[i], false));
    EXPECT_EQ(ACK, rig.lastWrite()) << i;
  }
  EXPECT_EQ(std::size(numbers), rig.delivered.size());
  EXPECT_EQ("0event 7\r\n", rig.delivered[7].first);
  // The last frame taken was 2, so 3 is due. Accepting 4 would lose a frame unnoticed. The NAK
  // leaves the expected number at 3, which is why the next frame is taken.
  rig.feed(meterFrame("skipped one", '4'));
  EXPECT_EQ(NAK, rig.lastWrite());
  EXPECT_EQ(std::size(numbers), rig.delivered.size());
  rig.feed(meterFrame("END_OF_DATA", '3'));
  EXPECT_EQ(ACK, rig.lastWrite());
  EXPECT_EQ(std::size(numbers) + 1, rig.delivered.size());
}

TEST(ZentryLinkTest, OurFrameIsResentAfterEachNakUpToTheLimit) {
  Rig rig;
  rig.link.queueMsg("ID");
  rig.feed(ACK);
  // Each NAK below the limit brings exactly one more copy of the frame. The NAK that reaches the
  // limit brings EOT instead, drops the frame and reports it once.
  for (int nak = 1; nak < ZentryLink::kNakLimit; ++nak) {
    size_t before = rig.writes.size();
    rig.feed(NAK);
    ASSERT_EQ(before + 1, rig.writes.size());
    EXPECT_EQ(ZentryLink::buildFrame("ID"), rig.lastWrite()) << nak;
    EXPECT_EQ(0, rig.abandoned);
  }
  rig.feed(NAK);
  EXPECT_EQ(EOT, rig.lastWrite());
  EXPECT_EQ(1, rig.abandoned);
  EXPECT_FALSE(rig.link.frameWaiting());
  EXPECT_EQ(ZentryLink::kIdle, rig.link.state());
  // A new frame gets a fresh count.
  rig.link.queueMsg("ID");
  rig.feed(ACK);
  rig.feed(NAK);
  EXPECT_EQ(ZentryLink::buildFrame("ID"), rig.lastWrite());
  // If the count were carried over from the dropped frame, this first NAK would abandon the new
  // one at once and make this 2.
  EXPECT_EQ(1, rig.abandoned);
}

// When both sides ask for the line, the link gives way: it answers the meter's ENQ and keeps its
// own frame. That frame is offered again with a new ENQ after the meter's EOT, so losing the
// contention delays a command but does not abandon it.
TEST(ZentryLinkTest, ContentionTheMeterWinsAndOurFrameFollowsItsEot) {
  Rig rig;
  rig.openAndSendCommand();
  rig.link.queueMsg("GET_METER");
  EXPECT_EQ(ENQ, rig.lastWrite());
  rig.feed(ENQ);  // the meter's ENQ crossed ours
  EXPECT_EQ(ACK, rig.lastWrite());
  EXPECT_EQ(ZentryLink::kMeterMaySend, rig.link.state());
  rig.feed(meterFrame("ZENTRY\tZGA1"));
  EXPECT_EQ(1u, rig.delivered.size());
  rig.feed(EOT);
  EXPECT_EQ(ENQ, rig.lastWrite());
  rig.feed(ACK);
  EXPECT_EQ(ZentryLink::buildFrame("GET_METER"), rig.lastWrite());
  rig.feed(ACK);
  EXPECT_EQ(EOT, rig.lastWrite());
  EXPECT_EQ(0, rig.abandoned);
}

// The meter may take the line and give it back without sending a frame. The link must not go on
// waiting for one, or the queued command would be held up.
TEST(ZentryLinkTest, MeterEotRightAfterItsEnqEndsTheTransfer) {
  Rig rig;
  rig.openAndSendCommand();
  rig.link.queueMsg("GET_METER");
  rig.feed(ENQ);
  rig.feed(EOT);
  EXPECT_EQ(ENQ, rig.lastWrite()) << "our waiting frame is offered next";
  EXPECT_EQ(ZentryLink::kEnqSent, rig.link.state());
}

TEST(ZentryLinkTest, AnOverlongFrameIsRefused) {
  Rig rig;
  rig.openAndSendCommand();
  rig.feed(ENQ);
  // This frame never ends, so the refusal must come from its length and not from a checksum. What
  // was collected is dropped with it, which lets the next STX start a clean frame, still with
  // number 1.
  rig.feed(STX + "1" + std::string(ZentryLink::kMaxFrame + 10, 'x'));
  EXPECT_EQ(NAK, rig.lastWrite());
  rig.feed(meterFrame("fine"));
  EXPECT_EQ(ACK, rig.lastWrite());
  ASSERT_EQ(1u, rig.delivered.size());
  EXPECT_EQ("1fine\r\n", rig.delivered[0].first);
}

TEST(ZentryLinkTest, ControlBytesInACommandAreRefused) {
  Rig rig;
  // An ETX with two digits after it would look to the meter like the end of the frame and its
  // checksum. A refused text must not stay queued either.
  EXPECT_FALSE(rig.link.queueMsg("ID" + ETX + "77"));
  EXPECT_FALSE(rig.link.queueMsg("ID\r\n"));
  EXPECT_FALSE(rig.link.frameWaiting());
}

TEST(ZentryLinkTimer, ASilentMeterGetsEnqAfterFiveSecondsThenEveryThreeAndIsGivenUpAtFifteen) {
  Rig rig;
  std::vector<int> enqAt;
  int gaveUpAt = 0;
  // The loop runs on to 20 although the meter is given up at 15. Any ENQ sent after that would
  // show up in the list.
  for (int second = 1; second <= 20; ++second) {
    size_t before = rig.writes.size();
    if (rig.link.tick() && gaveUpAt == 0) gaveUpAt = second;
    if (rig.writes.size() > before && rig.lastWrite() == ENQ) enqAt.push_back(second);
  }
  EXPECT_EQ((std::vector<int>{5, 8, 11, 14}), enqAt);
  EXPECT_EQ(15, gaveUpAt);
}

TEST(ZentryLinkTimer, AGoodFrameStopsTheFirstReceiveCountdown) {
  Rig rig;
  rig.feed(ENQ);
  rig.feed(meterFrame("hello"));
  rig.feed(EOT);
  // A minute is four times the 15 s after which a silent meter is given up. Once a good frame has
  // come in, an idle link may stay quiet without tick() reporting a loss.
  for (int second = 0; second < 60; ++second) EXPECT_FALSE(rig.link.tick());
}

TEST(ZentryLinkTimer, AnUnansweredEnqIsResentAndTheFrameGivenUpAfterFifteenSeconds) {
  Rig rig;
  rig.openAndSendCommand();
  rig.feed(ENQ);
  rig.feed(meterFrame("x"));
  rig.feed(EOT);
  rig.link.queueMsg("GET_METER");
  int enqs = 0;
  // The first ENQ was written by queueMsg before the count began, so the four counted here are
  // resends. The loop stops one second short of the limit, and the single tick after it has to
  // give the frame up.
  for (int second = 1; second < ZentryLink::kAnswerLimitSeconds; ++second) {
    size_t before = rig.writes.size();
    rig.link.tick();
    if (rig.writes.size() > before && rig.lastWrite() == ENQ) enqs++;
    ASSERT_EQ(0, rig.abandoned) << second;
  }
  EXPECT_EQ(4, enqs);
  rig.link.tick();
  EXPECT_EQ(1, rig.abandoned);
  EXPECT_EQ(EOT, rig.lastWrite());
}

TEST(ZentryLinkTimer, AnUnansweredFrameIsGivenUp) {
  Rig rig;
  rig.feed(ENQ);
  rig.feed(meterFrame("x"));
  rig.feed(EOT);
  rig.link.queueMsg("ID");
  rig.feed(ACK);
  // The meter accepted the ENQ but says neither ACK nor NAK to the frame itself. This wait has its
  // own way out through the same limit, without any NAK being counted.
  ASSERT_EQ(ZentryLink::kFrameSent, rig.link.state());
  for (int second = 0; second < ZentryLink::kAnswerLimitSeconds; ++second) rig.link.tick();
  EXPECT_EQ(1, rig.abandoned);
  EXPECT_EQ(ZentryLink::kIdle, rig.link.state());
}

TEST(ZentryLinkTimer, AStalledMeterTransferFallsBackToIdleAndOffersTheWaitingFrame) {
  Rig rig;
  rig.openAndSendCommand();
  rig.feed(ENQ);
  rig.feed(meterFrame("whole"));
  // The meter stops in the middle of its second frame and no EOT follows. The command queued next
  // cannot be offered during the meter's turn, so without the receive limit it would wait for
  // good.
  rig.feed(STX + "2half a fra");
  rig.link.queueMsg("GET_METER");
  for (int second = 0; second < ZentryLink::kReceiveLimitSeconds; ++second) rig.link.tick();
  EXPECT_EQ(ENQ, rig.lastWrite());
  EXPECT_EQ(ZentryLink::kEnqSent, rig.link.state());
}

// The ENQ is answered with ACK at once, before the loop, so the list holds only the repeats. They
// come every 3 s in case that first ACK was lost and the meter is still waiting for it.
TEST(ZentryLinkTimer, AfterTheMetersEnqOurAckIsRepeatedUntilItSends) {
  Rig rig;
  rig.feed(ENQ);
  std::vector<int> ackAt;
  for (int second = 1; second <= 7; ++second) {
    size_t before = rig.writes.size();
    rig.link.tick();
    if (rig.writes.size() > before && rig.lastWrite() == ACK) ackAt.push_back(second);
  }
  EXPECT_EQ((std::vector<int>{3, 6}), ackAt);
}

TEST(ZentryLinkTest, NothingIsWrittenOnceStopped) {
  Rig rig;
  rig.link.stop();
  rig.feed(ENQ);
  rig.link.queueMsg("ID");
  // Twenty ticks go past the 15 s at which a silent meter is normally given up. A stopped link
  // must not report that either, as its owner has already finished with it.
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(rig.link.tick());
  EXPECT_TRUE(rig.writes.empty());
}

}  // namespace
