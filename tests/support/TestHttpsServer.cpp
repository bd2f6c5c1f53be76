/*
 * Makes a throwaway authority and a server certificate signed by it, writes the authority to a
 * file for clients to trust, and serves HTTPS with them on a free port. An accept thread gives
 * each connection a thread of its own, so a held answer does not stop others. mutex_ guards the
 * handlers, the recorded requests, the open connections and the stop and release flags; changed_
 * wakes whoever waits for one of these to change. The destructor ends all waits before it joins
 * the threads.
 */
#include "TestHttpsServer.h"

#include "LoopbackAddress.h"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace vantrel_test {

namespace {

void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The context names both certificates because some values are worked out from them: "hash" from
  // the subject's key, "keyid:always" from the issuer's key identifier.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension == nullptr) throw std::runtime_error("test certificate extension");
  // The certificate takes a copy, so the extension is still ours to free.
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

// A certificate for `key` named `commonName`, signed by the issuer (or by itself).
X509* makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial) {
  X509* certificate = X509_new();
  // The field counts from zero: 2 means X.509 version 3, the one that allows extensions.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
  // Starting an hour back keeps the certificate valid for a clock that is a little behind.
  X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 30L * 24 * 3600);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                             0);
  // No issuer means a self-signed authority; its issuer name and signer are then its own.
  bool authority = issuer == nullptr;
  X509_set_issuer_name(certificate, authority ? name : X509_get_subject_name(issuer));
  X509* signer = authority ? certificate : issuer;
  addExtension(certificate, signer, NID_basic_constraints, authority ? "critical,CA:TRUE" : "critical,CA:FALSE");
  addExtension(certificate, signer, NID_key_usage,
               authority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature,keyEncipherment");
  // The authority needs this identifier itself: the server certificate's "keyid:always" below
  // copies it and fails without it.
  addExtension(certificate, signer, NID_subject_key_identifier, "hash");
  if (!authority) {
    addExtension(certificate, signer, NID_authority_key_identifier, "keyid:always");
    addExtension(certificate, signer, NID_ext_key_usage, "serverAuth");
    addExtension(certificate, signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  }
  // The signature covers everything set above, so it has to come last.
  X509_sign(certificate, authority ? key : issuerKey, EVP_sha256());
  return certificate;
}

void sendAll(SSL* ssl, const char* data, size_t length) {
  while (length > 0) {
    // 16384 bytes is the most one TLS record carries; longer data goes out in several writes.
    int n = SSL_write(ssl, data, static_cast<int>(std::min<size_t>(length, 16384)));
    if (n <= 0) return;
    data += n;
    length -= static_cast<size_t>(n);
  }
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

struct TestHttpsServer::Tls {
  EVP_PKEY* caKey = nullptr;
  X509* ca = nullptr;
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  SSL_CTX* context = nullptr;
  // The OpenSSL free functions accept null, so this also cleans up when the constructor throws
  // halfway.
  ~Tls() {
    SSL_CTX_free(context);
    X509_free(certificate);
    EVP_PKEY_free(key);
    X509_free(ca);
    EVP_PKEY_free(caKey);
  }
};

std::string TestHttpsServer::Request::header(const std::string& name) const {
  // HTTP header names ignore case, so "content-length" is found as "Content-Length". The first
  // match wins; a missing header gives an empty string.
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return {};
}

TestHttpsServer::TestHttpsServer(const std::string& folder) : tls_(std::make_unique<Tls>()) {
  // A client that hangs up while an answer is written must not end the test program.
  signal(SIGPIPE, SIG_IGN);
  tls_->caKey = EVP_EC_gen("P-256");
  tls_->key = EVP_EC_gen("P-256");
  if (tls_->caKey == nullptr || tls_->key == nullptr) throw std::runtime_error("test keys");
  tls_->ca = makeCertificate(tls_->caKey, "Vantrel test authority", nullptr, nullptr, 1);
  tls_->certificate = makeCertificate(tls_->key, "localhost", tls_->ca, tls_->caKey, 2);
  // The file holds only the authority's certificate, without its key; it stays in the caller's
  // folder.
  caFile_ = folder + "/test-ca.pem";
  FILE* file = fopen(caFile_.c_str(), "w");
  if (file == nullptr || PEM_write_X509(file, tls_->ca) != 1) throw std::runtime_error("test CA file");
  fclose(file);
  tls_->context = SSL_CTX_new(TLS_server_method());
  if (tls_->context == nullptr || SSL_CTX_use_certificate(tls_->context, tls_->certificate) != 1 ||
      SSL_CTX_use_PrivateKey(tls_->context, tls_->key) != 1)
    throw std::runtime_error("test TLS context");

  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = vantrel_test::loopbackAddress(0);
  socklen_t length = sizeof address;
  if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listenFd_, 16) != 0 || getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("test HTTPS server cannot listen");
  port_ = ntohs(address.sin_port);
  // Started last, because the thread uses the socket and the TLS context at once.
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

TestHttpsServer::~TestHttpsServer() {
  {
    // Setting the flag under the lock means no waiter can miss it between its check and its sleep.
    // Shutting the connections down wakes threads blocked in a read or a write.
    std::lock_guard<std::mutex> guard(mutex_);
    stopping_ = true;
    for (int connection : connections_) shutdown(connection, SHUT_RDWR);
  }
  changed_.notify_all();
  shutdown(listenFd_, SHUT_RDWR);
  // The accept thread goes first, since it is the one that adds to threads_. The joins run without
  // the lock, which each connection thread needs in order to finish.
  acceptThread_.join();
  for (std::thread& thread : threads_) thread.join();
  close(listenFd_);
}

std::string TestHttpsServer::host() const { return "localhost:" + std::to_string(port_); }

void TestHttpsServer::serve(const std::string& path, Reply reply) {
  // A fixed reply becomes a handler that returns a copy each time, so answer() has one kind to
  // deal with.
  serve(path, Handler([reply](const Request&) { return reply; }));
}

void TestHttpsServer::serve(const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> guard(mutex_);
  handlers_[path] = std::move(handler);
}

std::vector<TestHttpsServer::Request> TestHttpsServer::requests() {
  std::lock_guard<std::mutex> guard(mutex_);
  return requests_;
}

std::vector<TestHttpsServer::Request> TestHttpsServer::requests(const std::string& path) {
  std::lock_guard<std::mutex> guard(mutex_);
  std::vector<Request> out;
  std::copy_if(requests_.begin(), requests_.end(), std::back_inserter(out),
               [&path](const Request& request) { return request.path == path; });
  return out;
}

bool TestHttpsServer::waitForRequests(const std::string& path, size_t count, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Requests that came before the call count too, so the test may ask after the fact. False means
  // the time ran out first.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return std::count_if(requests_.begin(), requests_.end(),
                         [&path](const Request& request) { return request.path == path; }) >=
           static_cast<long>(count);
  });
}

void TestHttpsServer::release() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // The flag is never set back: one release lets go every held reply, and later ones pass their
    // hold without waiting.
    released_ = true;
  }
  changed_.notify_all();
}

bool TestHttpsServer::stopping() {
  std::lock_guard<std::mutex> guard(mutex_);
  return stopping_;
}

void TestHttpsServer::acceptLoop() {
  while (!stopping()) {
    struct pollfd ready {listenFd_, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    int connection = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::lock_guard<std::mutex> guard(mutex_);
    // Checked again under the lock: a connection added after the destructor went through
    // connections_ would not be shut down, and its thread could block the join.
    if (stopping_) {
      close(connection);
      break;
    }
    connections_.push_back(connection);
    // Finished threads stay in the list until the destructor joins them.
    threads_.emplace_back([this, connection] {
      answer(connection);
      std::lock_guard<std::mutex> done(mutex_);
      // Taken off the list and closed under one lock, so the destructor cannot shut down a
      // descriptor number that already belongs to something else.
      connections_.erase(std::find(connections_.begin(), connections_.end(), connection));
      close(connection);
    });
  }
}

void TestHttpsServer::answer(int connection) {
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(tls_->context), SSL_free);
  SSL_set_fd(ssl.get(), connection);
  if (SSL_accept(ssl.get()) != 1) return;  // e.g. a client that does not trust the authority
  std::string data;
  char buffer[8192];
  size_t headEnd;
  // A read may bring part of the head, or the head and some of the body; what follows the blank
  // line is kept for the body below.
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    int n = SSL_read(ssl.get(), buffer, sizeof buffer);
    if (n <= 0 || data.size() > 65536) return;
    data.append(buffer, static_cast<size_t>(n));
  }
  Request request;
  size_t lineEnd = data.find("\r\n");
  std::string first = data.substr(0, lineEnd);
  size_t space = first.find(' ');
  request.method = first.substr(0, space);
  request.path = first.substr(space + 1, first.find(' ', space + 1) - space - 1);
  // headEnd is where the last header line ends, so the loop stops after that line; a request
  // without headers skips it.
  for (size_t at = lineEnd + 2; at < headEnd;) {
    size_t end = data.find("\r\n", at);
    std::string line = data.substr(at, end - at);
    size_t colon = line.find(':');
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    request.headers.emplace_back(line.substr(0, colon), value);
    at = end + 2;
  }
  // Without the header the text is empty, atol() gives 0 and no body is waited for.
  size_t bodyLength = static_cast<size_t>(std::atol(request.header("Content-Length").c_str()));
  request.body = data.substr(headEnd + 4);
  while (request.body.size() < bodyLength) {
    int n = SSL_read(ssl.get(), buffer, sizeof buffer);
    if (n <= 0) return;
    request.body.append(buffer, static_cast<size_t>(n));
  }
  Handler handler;
  {
    // The request is recorded before it is answered, so waitForRequests() also sees those whose
    // reply is held. The handler is copied and called without the lock, so it may take its time or
    // call the server's own methods.
    std::lock_guard<std::mutex> guard(mutex_);
    requests_.push_back(request);
    auto found = handlers_.find(request.path);
    if (found != handlers_.end()) handler = found->second;
  }
  changed_.notify_all();
  Reply reply = handler ? handler(request) : Reply{404, "not here"};
  auto waitFor = [this](bool released) {
    std::unique_lock<std::mutex> lock(mutex_);
    // With false only the server's end stops the wait; with true release() does as well.
    changed_.wait(lock, [&] { return stopping_ || (released && released_); });
  };
  // The client is left connected and without a byte of reply until the server goes away.
  if (reply.noAnswer) return waitFor(false);
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) +
                     "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
  sendAll(ssl.get(), head.data(), head.size());
  size_t sent = 0;
  size_t piece = reply.chunkBytes > 0 ? reply.chunkBytes : reply.body.size();
  while (sent < reply.body.size()) {
    // The head has already promised the full length, so a held client knows that more is due. With
    // a body of 100, pieces of 30 and a hold at 50, it gets 30 and 20, waits for release(), then
    // gets 30 and 20.
    if (sent >= reply.holdAfterBytes) {
      waitFor(true);
      if (stopping()) return;
      // The largest size_t takes the hold out of both the check above and the minimum below, so
      // the rest flows without another wait.
      reply.holdAfterBytes = static_cast<size_t>(-1);
    }
    size_t length = std::min({piece, reply.body.size() - sent, reply.holdAfterBytes - sent});
    sendAll(ssl.get(), reply.body.data() + sent, length);
    sent += length;
  }
  SSL_shutdown(ssl.get());
}

}  // namespace vantrel_test
