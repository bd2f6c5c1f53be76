#pragma once
// An HTTPS server for tests on 127.0.0.1 and a free port, with a certificate authority of its
// own: it makes the authority and a server certificate for "localhost" and 127.0.0.1 when it
// starts and writes the authority's certificate to a file, which the client under test is told
// to trust. Each path answers with a set reply or a handler's; other paths get 404. Every
// connection gets one answer on a thread of its own and is then closed.
//
// Replies can misbehave on purpose: say nothing (a service that does not answer), or stop after
// part of the body until released (a slow download).
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel_test {

class TestHttpsServer {
 public:
  struct Request {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The first header of that name (any letter case), "" when missing.
    std::string header(const std::string& name) const;
  };
  struct Reply {
    int status = 200;
    std::string body;
    bool noAnswer = false;  // read the request, then answer nothing until the server stops
    size_t holdAfterBytes = static_cast<size_t>(-1);  // send this much of the body, then wait for release()
    size_t chunkBytes = 0;  // send the body in pieces of this size (0: at once)
  };
  using Handler = std::function<Reply(const Request&)>;

  // Writes the authority's certificate to `folder` + "/test-ca.pem".
  explicit TestHttpsServer(const std::string& folder);
  ~TestHttpsServer();
  TestHttpsServer(const TestHttpsServer&) = delete;
  TestHttpsServer& operator=(const TestHttpsServer&) = delete;

  void serve(const std::string& path, Reply reply);
  void serve(const std::string& path, Handler handler);

  int port() const { return port_; }
  // "localhost:<port>": the host an update client is configured with.
  std::string host() const;
  const std::string& certificateAuthorityFile() const { return caFile_; }

  // The requests received so far, in order (all, or those of one path).
  std::vector<Request> requests();
  std::vector<Request> requests(const std::string& path);
  // Waits until `count` requests of `path` have come.
  bool waitForRequests(const std::string& path, size_t count, int timeoutMs = 20000);
  // Lets held replies go on.
  void release();

 private:
  struct Tls;
  void acceptLoop();
  void answer(int connection);
  bool stopping();

  std::unique_ptr<Tls> tls_;
  std::string caFile_;
  int listenFd_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool released_ = false;
  std::map<std::string, Handler> handlers_;
  std::vector<Request> requests_;
  std::vector<int> connections_;
  std::vector<std::thread> threads_;
  std::thread acceptThread_;
};

}  // namespace vantrel_test
