// meterwake: the launch client. Logs in to the device server as a launch client and starts the
// application when a meter is attached. "-x" runs it detached (log to the system log, no
// console); without it a small console runs until "q". "-v" logs the detail of every attempt to
// reach the server and of every frame. SIGTERM ends it with status 0.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <glib-unix.h>
#include <memory>
#include <new>
#include <unistd.h>

#include "MALlaunchClient.h"
#include "MalLaunchConsole.h"
#include "MalLaunchProgramList.h"
#include "MalRunLoop.h"
#include "MalSignalPipe.h"
#include "fileio.h"
#include "malKeys.h"
#include "malprefs.h"

namespace {

int tcpPort = 5327;
volatile sig_atomic_t done = 0;

// A routed termination signal: reported, and the program ends normally.
void signalHandler(int number) {
  eprintf(1, "signalHandler %d\n", number);
  done = 1;
  MalRunLoop::current().stop();
}

gboolean onSignalPipe(gint, GIOCondition, gpointer) {
  int number = MalSignalPipe::take();
  if (number != 0) signalHandler(number);
  return G_SOURCE_CONTINUE;
}

// Returns false when the program must end at once (-h).
bool readCommandLine(int argc, char** argv) {
  // It runs in every person's session, whose log the system keeps: only errors and important
  // events go there unless the detail is asked for, so that a server that is away or turns the
  // person away does not fill it with a few lines at every attempt.
  eprintfDebugLevel = 1;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '-') continue;
    if (strcmp(argv[i], "-h") == 0) {
      printf("  -h             this message\n");
      printf("  -v, --verbose  also log every attempt to reach the device server and every exchange with it\n");
      printf("  -x             run detached\n");
      printf("Files: %s (the device server's login keys), %s (the application a meter driver names),\n"
             "  %s (the programs that may be started)\n",
             malKeyFilePath().c_str(), malPrefsPath("dosalto").c_str(), MalLaunchProgramList::path().c_str());
      return false;
    }
    if (strcmp(argv[i], "-x") == 0) detach = 1;
    else if (strcmp(argv[i], "-v") == 0 || strcmp(argv[i], "--verbose") == 0) eprintfDebugLevel = 0;
    else printf("Found [%d]   [%s]\n", i, argv[i]);
  }
  return true;
}

void waitDetached() {
  for (int number : {SIGHUP, SIGINT, SIGQUIT}) MalSignalPipe::ignoreQuietly(number);
  MalRunLoop& loop = MalRunLoop::main();
  guint watch = 0;
  if (MalSignalPipe::fd() >= 0) watch = g_unix_fd_add(MalSignalPipe::fd(), G_IO_IN, onSignalPipe, nullptr);
  while (!done) loop.run();
  if (watch != 0) g_source_remove(watch);
}

void runConsole() {
  MalLaunchConsole console(STDIN_FILENO, MalSignalPipe::fd(), stdout);
  if (console.run() == MalLaunchConsole::End::kSignal) signalHandler(MalSignalPipe::take());
}

}  // namespace

int main(int argc, char** argv) {
  // The options come first: -h prints the help and nothing else (no client is made, no key
  // file is read).
  if (!readCommandLine(argc, argv)) return 0;
  std::unique_ptr<MALlaunchClient> client(new (std::nothrow) MALlaunchClient);
  if (!client) {
    eprintf(kLogError, "MALlaunchClient initializer failed\n");
    return 1;
  }
  if (!MalSignalPipe::route(SIGTERM)) eprintf(1, "meterwake: SIGTERM cannot be handled\n");
  // The installation's launch-client key, from the key file the device server makes; a key
  // file that cannot be read is told in the log at every change of the reason.
  client->useInstallationKey(&MalLoginKeys::launch);
  client->initMAL(tcpPort);
  fflush(stdout);
  if (detach) waitDetached();
  else runConsole();
  fflush(stdout);
  client.reset();
  return 0;
}
