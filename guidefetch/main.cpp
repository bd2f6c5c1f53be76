// guidefetch: saves a user guide from a web address into a folder, or prints the user's
// language and region code.
#include <csignal>
#include <cstdio>
#include <curl/curl.h>
#include <syslog.h>
#include <unistd.h>

#include "GuideFetchTool.h"

namespace {
// Stopped from outside: end at once, as a finished run would.
void onTerminate(int) { _exit(0); }
}  // namespace

int main(int argc, char** argv) {
  struct sigaction action {};
  action.sa_handler = onTerminate;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGTERM, &action, nullptr) != 0) syslog(LOG_ERR, "Setting up signal handler failed");
  curl_global_init(CURL_GLOBAL_DEFAULT);
  int status = GuideFetchTool::run(argc, argv, stdout);
  curl_global_cleanup();
  return status;
}
