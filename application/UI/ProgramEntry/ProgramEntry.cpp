#include "ProgramEntry.h"

#include <cstdio>
#include <cstring>

#include "ActionMap.h"
#include "AppBundle.h"
#include "AppConfig.h"
#include "AppDelegate.h"
#include "AppSettings.h"
#include "Application.h"
#include "GlobalVariableClass.h"
#include "GtkBackend.h"
#include "OQMALClient.h"
#include "PrintService.h"
#include "PrivateFolder.h"
#include "SingleInstanceLock.h"
#include "fileio.h"
#include "VantrelPath.h"
#include "malKeys.h"

namespace {

constexpr int kFolderNameText = 9630;  // "the folder of your report settings"

bool hasOption(int argc, char** argv, const char* shortName, const char* longName) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], shortName) == 0 || std::strcmp(argv[i], longName) == 0) return true;
  }
  return false;
}

void printUsage() {
  std::printf("usage: vantrel-obrixa [-v]\n"
              "Reads a meter through the device server, edits its settings and makes reports.\n"
              "  -v, --verbose  also write the detail of every meter exchange to standard output; it\n"
              "                 holds the patient's data (names, results, notes, insulin settings)\n"
              "Files: %s (report settings, backups, exported data), %s (the work folder),\n"
              "       %s (settings), %s (the device server's login keys; its group may use the meters),\n"
              "       %s (strings, pictures, configuration)\n",
              vantrel::rootPath("/Applications/Vantrel Obrixa/").c_str(), vantrel::rootPath("/tmp/Merinth/Vantrel_Obrixa/").c_str(),
              AppSettings::settingsFilePath().c_str(), malKeyFilePath().c_str(), AppBundle::bundlePath().c_str());
}

}  // namespace

int runVantrelObrixa(int argc, char** argv) {
  if (hasOption(argc, argv, "-h", "--help")) {
    printUsage();
    return 0;
  }
  // A program started from the desktop has its output kept in the system's journal, where other
  // users and administrators read it: only errors and important events go there unless the
  // detail is asked for.
  eprintfDebugLevel = hasOption(argc, argv, "-v", "--verbose") ? 0 : 1;
  std::string error;
  if (PrivateFolder::ensureWorkFolder(error).empty()) {
    std::fprintf(stderr, "vantrel-obrixa: the work folder cannot be used (%s); updates will not work\n", error.c_str());
  }
  error.clear();
  // The person is told once the main window shows (DamagedFileNotice).
  const DamagedFile::Kind folderKind{"application folder", AppConfig::sharedConfigFile().getValueOfKey(kFolderNameText),
                                     0, true, true};
  if (PrivateFolder::ensureApplicationFolderOrTell(error, folderKind).empty()) {
    std::fprintf(stderr, "vantrel-obrixa: the application folder cannot be used (%s)\n", error.c_str());
  }
  error.clear();
  SingleInstanceLock lock;
  switch (lock.acquire(error)) {
    case SingleInstanceLock::Result::HeldByAnother: return 0;
    case SingleInstanceLock::Result::Unavailable:
      std::fprintf(stderr, "vantrel-obrixa: runs without the single-instance lock (%s)\n", error.c_str());
      break;
    case SingleInstanceLock::Result::Acquired: break;
  }
  std::unique_ptr<kit::GtkBackend> backend = kit::GtkBackend::create();
  if (!backend) {
    std::fprintf(stderr, "vantrel-obrixa: no display to show the windows on (is DISPLAY set?)\n");
    return 1;
  }
  kit::Application& application = kit::Application::shared();
  application.setBackend(std::move(backend));
  // The desktop's print dialog and CUPS.
  kit::PrintService::setShared(std::make_unique<kit::GtkPrintService>());
  ActionMap::install();
  AppDelegate delegate;
  application.setDelegate(&delegate);
  application.run();
  application.setDelegate(nullptr);
  // The meter link's thread stops before the program's statics (its clock among them) go.
  if (OQMALClient* link = GlobalVariableClass::sharedGlobalVariableClass().malClient()) link->stopMAL();
  return 0;
}
