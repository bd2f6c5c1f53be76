#pragma once
// The control lines a simulator program reads from its standard input, one command a line
// ("plug", "unplug", ...), handed over on the run loop. At the end of the input it stops
// reading and the program keeps running until a signal.
#include <functional>
#include <memory>
#include <string>

#include "GlibSource.h"

class ControlInput {
 public:
  ControlInput(GMainContext* context, int fd, std::function<void(const std::string& line)> onLine);
  ~ControlInput();
  ControlInput(const ControlInput&) = delete;
  ControlInput& operator=(const ControlInput&) = delete;

 private:
  void onReadable();

  int fd_;
  std::function<void(const std::string&)> onLine_;
  std::string pending_;
  std::unique_ptr<vantrel::usb::GlibFdWatch> watch_;
};
