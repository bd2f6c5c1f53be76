/*
 * Splits the host's byte stream into lines, records each one and sends it back with a prefix.
 * Bytes gather in pending_ until an LF arrives, so a line may be spread over several receive()
 * calls. make() reads the baud rate and the greeting flag from the scenario, and stops at the
 * first word it cannot use.
 */
#include "SerialEchoModel.h"

#include <fstream>
#include <sstream>

std::unique_ptr<SerialMeterModel> SerialEchoModel::make(const std::string& scenarioPath, std::string& error) {
  int baud = 9600;
  bool greet = false;
  if (!scenarioPath.empty()) {
    std::ifstream in(scenarioPath);
    if (!in) {
      error = "cannot read " + scenarioPath;
      return nullptr;
    }
    std::string word;
    while (in >> word) {
      // A missing, non-numeric or non-positive rate falls through to the error below, which then
      // names "baud".
      if (word == "baud" && in >> baud && baud > 0) continue;
      if (word == "greet") {
        greet = true;
        continue;
      }
      error = "bad echo scenario near \"" + word + "\"";
      return nullptr;
    }
  }
  return std::make_unique<SerialEchoModel>(baud, greet);
}

void SerialEchoModel::receive(const uint8_t* bytes, size_t length) {
  pending_.append(reinterpret_cast<const char*>(bytes), length);
  // With "AB" pending, the bytes "C\nD" give the line "ABC\n" and leave "D" for the next call.
  for (size_t end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
    std::string line = pending_.substr(0, end + 1);
    pending_.erase(0, end + 1);
    lines_.push_back(line);
    send("ECHO " + line);
  }
}

void SerialEchoModel::attached() {
  if (greet_) send(std::string("HELLO\r\n"));
}

std::string SerialEchoModel::dumpJson() const {
  std::ostringstream out;
  out << "{\"baud\":" << baudRate_ << ",\"lines\":" << lines_.size() << "}";
  return out.str();
}
