// A program that logs what its standard input tells it to, one command a line, for the tests of
// the log's output (standard output, or the system log when detached):
//   log <text>      a level-0 line          err <text>    a level-1 line
//   many <n> <p>    n lines "<p> <k>"       block <n> <p> the same lines in one eprintLines
//   errs <n> <p>    n level-1 lines "<p> <k>"
//   fatal <text>    a line of the program's own errors (kLogError)
//   print <text>    a line of the program's own printf
//   detach          the log goes to the system log from now on
//   rate <level> <bytes a second> <burst>   bounds the lines of a level
//   mark <path>     makes the file `path` (the commands before it are done)
//   quit            ends with exit(0) (so does the end of the input)
#include <syslog.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "fileio.h"

int main() {
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream words(line);
    std::string command, rest;
    words >> command;
    std::getline(words >> std::ws, rest);
    if (command == "log") {
      eprintf(0, "%s\n", rest.c_str());
    } else if (command == "err") {
      eprintf(1, "%s\n", rest.c_str());
    } else if (command == "fatal") {
      eprintf(kLogError, "%s\n", rest.c_str());
    } else if (command == "print") {
      printf("%s\n", rest.c_str());
    } else if (command == "many" || command == "block" || command == "errs") {
      std::istringstream counted(rest);
      int count = 0;
      std::string prefix;
      counted >> count >> prefix;
      std::string lines;
      for (int k = 0; k < count; ++k) {
        const std::string text = prefix + " " + std::to_string(k) + "\n";
        if (command == "many") eprintf(0, "%s", text.c_str());
        if (command == "errs") eprintf(1, "%s", text.c_str());
        if (command == "block") lines += text;
      }
      if (command == "block") eprintLines(0, lines.data(), lines.size());
    } else if (command == "detach") {
      detach = 1;
      openSystemLog("logprobe", LOG_USER);
    } else if (command == "rate") {
      std::istringstream numbers(rest);
      int level = 0;
      size_t bytes = 0, burst = 0;
      numbers >> level >> bytes >> burst;
      eprintfLimitRate(level, bytes, burst);
    } else if (command == "mark") {
      std::ofstream(rest).put('\n');
    } else if (command == "quit") {
      exit(0);
    }
  }
  return 0;
}
