/*
 * Takes the program from start to exit: folders, instance lock, display backend, print service,
 * event loop, then the meter link's stop. Unusable folders or an unavailable lock are reported on
 * stderr and the start goes on. A lock held by another instance ends the run quietly with 0, and a
 * missing display ends it with 1.
 */
#include "ProgramEntry.h"

#include <cstdio>

#include "AppDelegate.h"
#include "Application.h"
#include "GlobalVariableClass.h"
#include "GtkBackend.h"
#include "OQMALClient.h"
#include "PrintService.h"
#include "PrivateFolder.h"
#include "SingleInstanceLock.h"

int runVantrelObrixa(int, char**) {
  std::string error;
  if (PrivateFolder::ensureWorkFolder(error).empty()) {
    std::fprintf(stderr, "vantrel-obrixa: the work folder cannot be used (%s); updates will not work\n", error.c_str());
  }
  error.clear();
  if (PrivateFolder::ensureApplicationFolder(error).empty()) {
    std::fprintf(stderr, "vantrel-obrixa: the application folder cannot be used (%s)\n", error.c_str());
  }
  error.clear();
  // A local of this function, so the lock stays held through run() and is released only on return.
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
  AppDelegate delegate;
  // The shared application outlives this local delegate, so the pointer is set back to null before
  // the delegate is destroyed.
  application.setDelegate(&delegate);
  application.run();
  application.setDelegate(nullptr);
  // The meter link's thread stops before the program's statics (its clock among them) go.
  if (OQMALClient* link = GlobalVariableClass::sharedGlobalVariableClass().malClient()) link->stopMAL();
  return 0;
}
