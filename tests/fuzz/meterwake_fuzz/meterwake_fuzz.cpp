// The launch client's handling of a private message from the server (sub-code, then a list of
// paths): every piece handed on is a part of the text without a ';', and the pieces with their
// separators never exceed the 1023 characters of the path buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzRoot.h"
#include "MALlaunchClient.h"

// Each message makes the client read its lists of programs again: from a root of the fuzzer's own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  useFuzzRoot("meterwake_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MALlaunchClient* client = new MALlaunchClient;
  std::vector<std::string> pieces;
  client->setLauncher([&pieces](const char* path) {
    pieces.emplace_back(path);
    return false;
  });
  // An exact-size copy, so that any read past the message is caught.
  std::unique_ptr<unsigned char[]> message(new unsigned char[size == 0 ? 1 : size]);
  if (size > 0) memcpy(message.get(), data, size);
  client->MALPrivDataMsg(0, size == 0 ? nullptr : message.get(), static_cast<int>(size));
  size_t total = 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  for (const std::string& piece : pieces) {
    if (piece.find(';') != std::string::npos) abort();
    if (text.find(piece) == std::string::npos) abort();
    total += piece.size() + 1;
  }
  if (total > 1024) abort();
  return 0;
}
