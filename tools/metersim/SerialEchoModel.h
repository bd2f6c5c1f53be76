#pragma once
// A test meter on a serial line: at its baud rate (9600 unless the scenario says otherwise) it
// answers every line it hears (ending in LF) with "ECHO " and the line, and announces itself
// with "HELLO\r\n" when the bridge comes up, if the scenario asks for it.
#include <memory>

#include "SerialMeterModel.h"

class SerialEchoModel : public SerialMeterModel {
 public:
  explicit SerialEchoModel(int baudRate = 9600, bool greet = false) : baudRate_(baudRate), greet_(greet) {}
  // Scenario: an optional text file with "baud N" and/or "greet" lines.
  static std::unique_ptr<SerialMeterModel> make(const std::string& scenarioPath, std::string& error);

  int baudRate() const override { return baudRate_; }
  void receive(const uint8_t* bytes, size_t length) override;
  void attached() override;
  std::string dumpJson() const override;

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  int baudRate_;
  bool greet_;
  std::string pending_;
  std::vector<std::string> lines_;
};
