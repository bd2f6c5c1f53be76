// The registry of simulated serial meters and its test meter.
#include <gtest/gtest.h>

#include <fstream>

#include "SerialEchoModel.h"
#include "SerialMeterModels.h"
#include "TempRoot.h"

namespace {

// The stream is a temporary, so it is flushed and closed at the end of its statement and the file
// is complete before its path is returned. Each call in one root replaces the same scenario.txt.
std::string writeFile(const vantrel::testing::TempRoot& root, const std::string& text) {
  std::string path = root.path() + "/scenario.txt";
  std::ofstream(path) << text;
  return path;
}

TEST(SerialMeterModels, AnUnknownModelIsRefusedWithItsName) {
  std::string error;
  EXPECT_EQ(makeSerialMeterModel("nosuch", "", error), nullptr);
  EXPECT_NE(error.find("nosuch"), std::string::npos);
}

TEST(SerialMeterModels, EveryRegisteredModelHasADefaultMeter) {
  for (const std::string& name : serialMeterModelNames()) {
    SCOPED_TRACE(name);
    std::string error;
    auto model = makeSerialMeterModel(name, "", error);
    ASSERT_NE(model, nullptr) << error;
    EXPECT_GT(model->baudRate(), 0);
  }
}

TEST(SerialMeterModels, TheEchoMeterTakesItsScenarioAndRefusesABadOne) {
  vantrel::testing::TempRoot root;
  std::string error;
  auto model = makeSerialMeterModel("echo", writeFile(root, "baud 19200\ngreet\n"), error);
  ASSERT_NE(model, nullptr) << error;
  EXPECT_EQ(model->baudRate(), 19200);
  std::string sent;
  // The sender goes in before attached(), because the greeting asked for by "greet" is sent from
  // there.
  model->setSender([&](const std::vector<uint8_t>& bytes) { sent.append(bytes.begin(), bytes.end()); });
  model->attached();
  EXPECT_EQ(sent, "HELLO\r\n");

  // One text for each kind of error: a rate that is no number, an unknown keyword and a negative
  // rate. Clearing error keeps the message of one round from passing the check of the next.
  for (const char* bad : {"baud fast\n", "speed 9600\n", "baud -5\n"}) {
    SCOPED_TRACE(bad);
    error.clear();
    EXPECT_EQ(makeSerialMeterModel("echo", writeFile(root, bad), error), nullptr);
    EXPECT_FALSE(error.empty());
  }
  error.clear();
  EXPECT_EQ(makeSerialMeterModel("echo", root.path() + "/missing", error), nullptr);
  EXPECT_NE(error.find("missing"), std::string::npos);
}

TEST(SerialMeterModels, TheEchoMeterAnswersWholeLinesOnly) {
  SerialEchoModel model;
  std::string sent;
  model.setSender([&](const std::vector<uint8_t>& bytes) { sent.append(bytes.begin(), bytes.end()); });
  const std::string first = "$me";
  // Completes "$mem\r\n" and starts another line with "x". Only the finished line is echoed and
  // recorded, with its line end; the "x" stays unanswered.
  const std::string rest = "m\r\nx";
  model.receive(reinterpret_cast<const uint8_t*>(first.data()), first.size());
  EXPECT_EQ(sent, "");
  model.receive(reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
  EXPECT_EQ(sent, "ECHO $mem\r\n");
  EXPECT_EQ(model.lines(), std::vector<std::string>{"$mem\r\n"});
}

}  // namespace
