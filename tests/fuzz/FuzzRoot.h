#pragma once
// A root of the fuzzer's own for the suite's files (VANTREL_ROOT): whatever the code under test
// reads or writes there (prefs, lists, saved files) is never the machine's. It lies in memory when
// the machine has /dev/shm and is removed when the fuzzer ends. Called once, from
// LLVMFuzzerInitialize, before anything reads a file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

inline void useFuzzRoot(const char* fuzzer) {
  static std::string root;
  root = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/" + fuzzer + "-root-XXXXXX";
  if (mkdtemp(root.data()) == nullptr) {
    perror("mkdtemp: no root of the fuzzer's own");
    abort();
  }
  setenv("VANTREL_ROOT", root.c_str(), 1);
  atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  });
}
