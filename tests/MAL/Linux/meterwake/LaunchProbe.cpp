// A stand-in application for the launch tests: notes its start in the file named by
// LAUNCH_PROBE_LOG (one line: its own program name) and then waits until it is terminated.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int, char** argv) {
  const char* log = getenv("LAUNCH_PROBE_LOG");
  const char* slash = strrchr(argv[0], '/');
  if (log != nullptr) {
    FILE* file = fopen(log, "a");
    if (file != nullptr) {
      fprintf(file, "%s\n", slash != nullptr ? slash + 1 : argv[0]);
      fclose(file);
    }
  }
  for (;;) pause();
}
