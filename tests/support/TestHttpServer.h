#pragma once
// A small HTTP/1.1 server for tests on 127.0.0.1 and a free port: each path answers with a set
// status, headers and body; other paths get 404. One connection at a time, closed after each
// answer.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantrel_test {

class TestHttpServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    std::vector<std::string> headers;  // "Name: value"
    bool hangUp = false;               // close the connection without answering
    int dripMs = 0;                    // > 0: the body goes out one byte per this many ms
  };

  TestHttpServer();
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  void serve(const std::string& path, Reply reply);
  int port() const { return port_; }
  // "http://127.0.0.1:<port><path>".
  std::string url(const std::string& path) const;
  // The request paths received so far, in order.
  std::vector<std::string> requests();

 private:
  void acceptLoop();
  void answer(int connection);

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace vantrel_test
