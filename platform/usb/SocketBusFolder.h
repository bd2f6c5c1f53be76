#pragma once
// The host's watch on the socket bus folder: tells when a device socket whose name ends in a
// given suffix appears or goes. Hidden names (starting with ".") are never devices.
#include <functional>
#include <memory>
#include <string>

#include "GlibSource.h"

namespace vantrel::usb {

class SocketBusFolder {
 public:
  using NameCallback = std::function<void(const std::string& name)>;

  SocketBusFolder(GMainContext* context, std::string folder, std::string suffix);
  ~SocketBusFolder();
  SocketBusFolder(const SocketBusFolder&) = delete;
  SocketBusFolder& operator=(const SocketBusFolder&) = delete;

  // Starts watching; the sockets there now are told to `appeared` (in name order) before it
  // returns. False when the folder cannot be watched.
  bool watch(NameCallback appeared, NameCallback gone);
  void unwatch();
  bool watching() const { return inotifyFd_ >= 0; }
  const std::string& folder() const { return folder_; }
  bool isDeviceName(const std::string& name) const;

 private:
  void onEvent();

  GMainContext* context_;
  std::string folder_;
  std::string suffix_;
  NameCallback appeared_, gone_;
  int inotifyFd_ = -1;
  std::unique_ptr<GlibFdWatch> watch_;
};

}  // namespace vantrel::usb
