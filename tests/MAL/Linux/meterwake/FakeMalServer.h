#pragma once
// A device server stand-in for the launch client's tests: listens on 127.0.0.1 and a free port,
// accepts one client at a time, answers its login and sends the messages a test asks for.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "malProtocol.h"

class FakeMalServer {
 public:
  FakeMalServer();
  ~FakeMalServer();
  FakeMalServer(const FakeMalServer&) = delete;
  FakeMalServer& operator=(const FakeMalServer&) = delete;

  int port() const { return port_; }
  // Waits until a client has logged in; the key it sent.
  bool waitForLogin(MalKey& key, int timeoutMs = 20000);
  // Announces a meter (kClientCmmdMeterAttach without a serial number).
  void attachMeter(uint16_t serverRef);
  // Private data: serverRef, sub-code, then `data` as it stands (give the NUL yourself).
  void sendPrivData(uint16_t serverRef, uint16_t subCode, const std::string& data);

 private:
  void serve();
  void send(const std::vector<uint8_t>& frame);

  int listenFd_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  int clientFd_ = -1;
  bool loggedIn_ = false;
  bool stopping_ = false;
  MalKey key_{};
  std::thread thread_;
};
