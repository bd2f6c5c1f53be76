// devhubd: the device server. Owns the meters, keeps the device table and serves the meters'
// records to local clients over the MAL client protocol.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glib-unix.h>
#include <string>
#include <syslog.h>

#include "LegacySerialDriver.h"
#include "MALServerMain.h"
#include "VantrelPath.h"
#include "malprocessbinfile.h"
#include "MALTransLegacySerial.h"
#include "MALTupdate.h"
#include "MalFileWriter.h"
#include "MalHeapTrim.h"
#include "MalDosaltoDriver.h"
#include "MalRunLoop.h"
#include "MalServerLog.h"
#include "MeterDriverServerLink.h"
#include "fileio.h"
#include "malDeviceTable.h"
#include "LegacyVantrelDriver.h"
#include "LegacyZentryDriver.h"
#include "linuxMalNetwork.h"
#include "sensorTesterDriver.h"

namespace {
// How long the stop waits for meter files still on their way to the disk.
constexpr unsigned kFileDrainMs = 2000;
// The end on a preferences folder or a file of the server's that is refused (sysexits'
// EX_CONFIG): devhubd.service names it in RestartPreventExitStatus=.
constexpr int kRefusedExitStatus = 78;

struct Options {
  const char* file = nullptr;
  int port = kMalDefaultTcpPort;
  bool portGiven = false;
  bool detached = false;
  bool sensorTester = false;
  bool saveAfterRead = false;
  bool debugLog = false;
};

void printUsage() {
  fputs("  -h          this message\n"
        "  -f filename start server with filename\n"
        "  -p<n>       tcp port n\n"
        "  -x          run detached\n"
        "  -s          Use Quillon SensorTest driver\n"
        "  -d          Save Attached Meter's Data in Mal File\n"
        "  -C          load ZENTRY driver\n"
        "  -z          load composite ZENTRY/Vantrel driver\n"
        "  -v          debug log: every frame and reply, the meters' data among it\n",
        stdout);
  printf("Files: %s* (settings, login keys, lock), %s (saved meter data)\n",
         vantrel::rootPath("/Library/Preferences/com.merinth.mal.").c_str(), vantrel::rootPath(kMalBinFolder).c_str());
  fflush(stdout);
}

// A port of 1-65535, or -1.
int parsePort(const char* text) {
  if (text == nullptr || *text == '\0') return -1;
  char* end = nullptr;
  errno = 0;
  long value = strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < 1 || value > 65535) return -1;
  return static_cast<int>(value);
}

// Reads the options; returns -1 to go on, else the exit status.
int parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (argument[0] != '-') continue;
    switch (argument[1]) {
      case 'h': printUsage(); return 0;
      case 'f':
        if (i + 1 < argc) options.file = argv[++i];
        break;
      case 'p': {
        const char* text = argument[2] != '\0' ? argument + 2 : (i + 1 < argc ? argv[++i] : nullptr);
        options.port = parsePort(text);
        options.portGiven = true;
        if (options.port < 0) {
          printf("Bad port [%s]\n", text != nullptr ? text : "");
          printUsage();
          return 1;
        }
        break;
      }
      case 'x': options.detached = true; break;
      case 's': options.sensorTester = true; break;
      case 'd': options.saveAfterRead = true; break;
      case 'v': options.debugLog = true; break;
      case 'C': printf("Loading ZENTRY Driver\n"); break;
      case 'z': printf("Loading Composite Driver\n"); break;
      default: printf("Unknown [%d]   [%s]\n", i, argument); break;
    }
  }
  fflush(stdout);
  return -1;
}

gboolean onSignal(gpointer number) {
  eprintf(1, "signalHandler %d\n", GPOINTER_TO_INT(number));
  linuxMalNetwork::shared().shutdownServer();
  malServerLoop().stop();
  return G_SOURCE_CONTINUE;
}

// SIGUSR1 writes what the heap holds to the log (memory checks of a running server).
gboolean onMemoryReport(gpointer) {
  eprintf(1, "Memory: %zu bytes in use on the heap\n", MalHeapTrim::heapInUse());
  return G_SOURCE_CONTINUE;
}

void watchSignal(int number, GSourceFunc handler = onSignal) {
  GSource* source = g_unix_signal_source_new(number);
  g_source_set_callback(source, handler, GINT_TO_POINTER(number), nullptr);
  g_source_attach(source, malServerLoop().context());
  g_source_unref(source);
}
}  // namespace

int main(int argc, char** argv) {
  // A client that vanishes must never take the server with it.
  signal(SIGPIPE, SIG_IGN);
  MalHeapTrim::keepFreedMemory();
  Options options;
  int status = parseOptions(argc, argv, options);
  if (status >= 0) return status;
  // What the options' parser printed goes before the log's lines (written past stdio's buffer).
  fflush(stdout);
  // Before the first line: the default level carries no patient data.
  malServerSetLogLevel(options.debugLog);

  watchSignal(SIGTERM);
  watchSignal(SIGUSR1, onMemoryReport);
  if (options.detached) {
    detach = 1;
    openSystemLog("devhubd", LOG_DAEMON);
    signal(SIGHUP, SIG_IGN);
    signal(SIGINT, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);
  } else {
    watchSignal(SIGINT);
  }
  eprintfSystemLog(LOG_NOTICE, "Start Meter Driver\n");
  if (options.debugLog) eprintf(1, "Log: debug level\n");

  MalServerSettings& settings = malServerSettings();
  settings.tcpPort = options.port;
  settings.portGiven = options.portGiven;
  settings.saveAfterRead = options.saveAfterRead ? 1 : 0;
  settings.sensorTester = options.sensorTester ? 1 : 0;
  MALTupdate::registerEngine();
  malSetServerNetwork(&linuxMalNetwork::shared());
  LegacyZentry_registerWithProbe();
  LegacyVantrel_registerWithProbe();
  MalDriverStarters starters;
  starters.sensorTester = [] { SensorTester_start(malServerAttachCallback()); };
  starters.dosalto = DosaltoServerStart;
  LegacySerial_setTransportFactory([]() -> MALTransportManager* { return MALTransLegacySerial::create().release(); });
  starters.legacyProbe = [](int disableStereo, int disableStrip) {
    LegacySerial_start(malServerAttachCallback(), disableStereo, disableStrip);
  };
  MalSetDriverStarters(starters);
  int port = 0;
  if (options.file != nullptr) {
    port = startMalServerWithFile(settings.tcpPort, options.file);
  } else if (options.sensorTester) {
    port = startMalServerST(settings.tcpPort);
  } else {
    port = startMalServer(settings.tcpPort);
  }
  if (port == kMalInstallationRefused) {
    // The unit does not start it again on this status (RestartPreventExitStatus=): what is
    // refused stays refused until an administrator mends it, and the log says it once.
    malServerLogFatalEnd();
    return kRefusedExitStatus;
  }
  if (port == kMalNetworkFatal) {
    malServerLogFatalEnd();
    return 1;
  }

  malServerLoop().run();
  linuxMalNetwork::shared().stopServerNetwork();
  SensorTester_stop();
  LegacySerial_stop();
  Dosalto_stop();
  malDeviceTable::shared().reset();
  // Meter files saved just before the end get a moment to reach the disk, no more: a disk that
  // stalls does not hold up the stop.
  if (!MalFileWriter::shared().drain(kFileDrainMs)) eprintf(1, "MAL data files not written: the disk did not take them\n");
  eprintf(1, "devhubd stopped\n");
  return 0;
}
