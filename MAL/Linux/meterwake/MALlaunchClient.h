#pragma once
// The launch client: logs in to the device server as a launch client and starts the
// application when the server reports an attached meter (private message kClientPrivLaunchApp
// with one application path, or several separated by ';'). It never asks for a meter's data.
// Every callback runs on the meter link's network thread; each logs one line, an event of the
// log's default level (a meter attached or detached, a message of the server).
#include <functional>
#include <string>

#include "MALClient.h"
#include "MalLaunchAllowList.h"
#include "MalLaunchProgramList.h"

class MALlaunchClient : public MALClient {
 public:
  // Starts one path; answers whether it runs. Replaceable for tests.
  using Launcher = std::function<bool(const char* path)>;

  MALlaunchClient();
  ~MALlaunchClient() override;

  void MALCOnAttach(unsigned short clientRef, char* serialNo) override;
  void MALCOnConnect(unsigned short clientRef, int mode) override;
  void MALOnSyncComplete(unsigned short clientRef, int error) override;
  void MALOnDetach(unsigned short clientRef) override;
  void MALPrivDataMsg(unsigned short clientRef, unsigned char* data, int length) override;

  // Starts each path of a ';'-separated list in order (the list is cut at 1023 characters).
  void launchPaths(const char* text);
  void setLauncher(Launcher launcher) { launcher_ = std::move(launcher); }

  // The default launcher: starts `path` only when a driver prefs file names it as its
  // launchPathname (`allowed`) and the installed list of programs names it too (`programs`);
  // any other path is refused with a log line. An empty path starts nothing.
  static bool launchAllowedPath(const char* path, const MalLaunchAllowList& allowed,
                                const MalLaunchProgramList& programs);

 private:
  // Reads the driver prefs' paths and the list of programs for one list of paths; a list of
  // programs that cannot be used is told once for each reason.
  void loadLists();

  // Used only on the network thread: the buffer to split a list of paths, and the driver
  // prefs' paths and the programs' list, read once for each list (they may change while the
  // client runs).
  char pathBuffer_[1024] = {};
  MalLaunchAllowList allowed_;
  MalLaunchProgramList programs_;
  std::string programsProblem_;
  Launcher launcher_;
};
