// The simulated sensor tester's text side: every line is answered at once, and only a
// well-formed "STREAM n" within 1-100 sends further deliveries, each later than the one before.
#include <gtest/gtest.h>

#include "SensorTesterTextModel.h"

namespace {

// One delivery the model asked for: its delay and its text, kept in the order they were pushed.
struct Pushed {
  uint32_t ms;
  std::string text;
};

TEST(SensorTesterTextModel, EveryLineIsAnsweredAndStreamsSendTheirSamplesLater) {
  // `samples` is the number of deliveries expected beyond the immediate answer. The refused
  // counts, the trailing "x", the missing number and the lower-case word all get their answer but
  // no samples, and a line ending in a bare \n is answered with \r\n.
  const struct {
    const char* line;
    const char* answer;
    size_t samples;
  } cases[] = {
      {"ID?\r\n", "OK ID?\r\n", 0},
      {"STREAM 2\r\n", "OK STREAM 2\r\n", 2},
      {"STREAM 100\n", "OK STREAM 100\r\n", 100},
      {"STREAM 0\r\n", "OK STREAM 0\r\n", 0},
      {"STREAM 101\r\n", "OK STREAM 101\r\n", 0},
      {"STREAM -3\r\n", "OK STREAM -3\r\n", 0},
      {"STREAM 2x\r\n", "OK STREAM 2x\r\n", 0},
      {"STREAM \r\n", "OK STREAM \r\n", 0},
      {"stream 2\r\n", "OK stream 2\r\n", 0},
      {"\r\n", "OK \r\n", 0},
  };
  for (const auto& c : cases) {
    SensorTesterTextModel model;
    std::vector<Pushed> pushed;
    // Set before onLine, since the samples are pushed during that call and counted right after it.
    model.setPush([&pushed](uint32_t ms, std::string text) { pushed.push_back({ms, std::move(text)}); });
    EXPECT_EQ(c.answer, model.onLine(c.line).value_or("<none>")) << c.line;
    ASSERT_EQ(c.samples, pushed.size()) << c.line;
    for (size_t i = 0; i < pushed.size(); ++i) {
      // rfind with position 0 can match only at the start, so 0 means the text has this prefix.
      // The space after the number keeps "SAMPLE 1" from matching "SAMPLE 10".
      EXPECT_EQ(0u, pushed[i].text.rfind("SAMPLE " + std::to_string(i + 1) + " ", 0)) << pushed[i].text;
      EXPECT_EQ("\r\n", pushed[i].text.substr(pushed[i].text.size() - 2)) << "each sample is a whole line";
      if (i > 0) {
        EXPECT_GT(pushed[i].ms, pushed[i - 1].ms) << "samples go out in order";
      }
    }
  }
}

TEST(SensorTesterTextModel, WithoutAPushTheAnswerStillComes) {
  SensorTesterTextModel model;
  EXPECT_EQ("OK STREAM 3\r\n", model.onLine("STREAM 3\r\n").value_or("<none>"));
  // Commands are recorded without their line ending, and also when no push is set.
  EXPECT_EQ(std::vector<std::string>{"STREAM 3"}, model.commands());
}

}  // namespace
