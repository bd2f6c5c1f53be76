#pragma once
// guidefetch [address folder]: saves the document at the address into the folder and prints
// "OK <path>", or prints the user's language and region code when fewer arguments are given.
// Callers read the one output line and the exit status. "-h" or "--help" alone prints the help.
#include <cstdio>

class GuideFetchTool {
 public:
  enum Status { kSuccess = 0, kFailure = 1 };

  // Runs the tool on the command line and writes its output line to `out`.
  static int run(int argc, const char* const* argv, FILE* out);

 private:
  static int printHelp(FILE* out);
  static int printLocaleCode(FILE* out);
  static int fetchInto(const char* addressText, const char* folder, FILE* out);
  // Prints " FAIL <word>" and logs `sentence` to the system log.
  static int fail(FILE* out, const char* word, const char* sentence);
};
