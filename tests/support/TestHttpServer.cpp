/*
 * One thread accepts a connection, answers it in full and closes it before it takes the next, so a
 * slow reply holds up later clients. The test's thread sets replies and reads the recorded paths
 * while that thread runs; mutex_ guards both. The port is open once the constructor returns.
 */
#include "TestHttpServer.h"

#include "LoopbackAddress.h"
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vantrel_test {

namespace {

const char* reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// send() may take only part of the bytes, so the rest is offered again. MSG_NOSIGNAL turns a
// departed client into a false result instead of a SIGPIPE that would end the test program.
bool sendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

TestHttpServer::TestHttpServer() {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = vantrel_test::loopbackAddress(0);
  socklen_t length = sizeof address;
  if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listenFd_, 16) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("test HTTP server cannot listen");
  // getsockname() has replaced the requested address with the bound one, which holds the port the
  // system chose.
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { acceptLoop(); });
}

TestHttpServer::~TestHttpServer() {
  // The flag goes first, so the loop ends once it wakes. The socket is closed only after the join,
  // because the thread may still be polling its descriptor.
  stopping_ = true;
  shutdown(listenFd_, SHUT_RDWR);
  thread_.join();
  close(listenFd_);
}

void TestHttpServer::serve(const std::string& path, Reply reply) {
  std::lock_guard<std::mutex> guard(mutex_);
  replies_[path] = std::move(reply);
}

std::string TestHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> TestHttpServer::requests() {
  std::lock_guard<std::mutex> guard(mutex_);
  return requests_;
}

void TestHttpServer::acceptLoop() {
  while (!stopping_) {
    struct pollfd ready {listenFd_, POLLIN, 0};
    // The 100 ms limit makes the loop look at stopping_ again even when nobody connects.
    if (poll(&ready, 1, 100) <= 0) continue;
    int connection = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    answer(connection);
    close(connection);
  }
}

void TestHttpServer::answer(int connection) {
  std::string request;
  char buffer[4096];
  // Reading stops at the blank line that ends the headers, or once 64 KB have come without one. A
  // client silent for 5 s is dropped, so it cannot block the only thread for good.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    struct pollfd ready {connection, POLLIN, 0};
    if (poll(&ready, 1, 5000) <= 0) return;
    ssize_t n = recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request.append(buffer, static_cast<size_t>(n));
  }
  size_t start = request.find(' ');
  size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
  if (end == std::string::npos) return;
  // The path lies between the first two blanks: "GET /a HTTP/1.1" has them at 3 and 6, which gives
  // "/a". A query string stays part of it and must be in the path given to serve().
  std::string path = request.substr(start + 1, end - start - 1);
  Reply reply;
  {
    // The reply is copied under the lock and sent without it, so a slow body does not block
    // serve() or requests().
    std::lock_guard<std::mutex> guard(mutex_);
    requests_.push_back(path);
    auto found = replies_.find(path);
    if (found != replies_.end()) reply = found->second;
    else reply = Reply{404, "not here", {}, false};
  }
  // The path is already recorded, so a test can count attempts that were hung up on.
  if (reply.hangUp) return;
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) +
                     "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                     "\r\nConnection: close\r\n";
  for (const auto& header : reply.headers) head += header + "\r\n";
  if (reply.dripMs <= 0) {
    sendAll(connection, head + "\r\n" + reply.body);
    return;
  }
  // A slow server: each byte on its own, paced by a poll that also sees the client leave.
  if (!sendAll(connection, head + "\r\n")) return;
  for (char byte : reply.body) {
    struct pollfd gone {connection, POLLIN, 0};
    // Zero means the full pause passed with nothing to read. A client that closes makes the socket
    // readable, which ends the reply early.
    if (stopping_ || poll(&gone, 1, reply.dripMs) != 0) return;
    if (!sendAll(connection, std::string(1, byte))) return;
  }
}

}  // namespace vantrel_test
