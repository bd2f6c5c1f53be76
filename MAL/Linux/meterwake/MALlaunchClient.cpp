/*
 * Turns the server's launch message into started programs. MALPrivDataMsg picks out the message
 * and passes its text to launchPaths, which first has loadLists refresh both lists, then splits
 * the text and calls launcher_ for each piece. The default launcher checks a path against those
 * lists before launchPathname gets it. The other callbacks only log.
 */
#include "MALlaunchClient.h"

#include <cstring>
#include <string>

#include "fileio.h"
#include "malProtocol.h"

// The lambda reads the lists through `this` at each call, so it sees what loadLists stored last.
MALlaunchClient::MALlaunchClient()
    : launcher_([this](const char* path) { return launchAllowedPath(path, allowed_, programs_); }) {}

// stopMAL is called while the buffer, lists and launcher still exist; when the base destructor
// runs they are already gone, and the callbacks use them.
MALlaunchClient::~MALlaunchClient() { stopMAL(); }

void MALlaunchClient::MALCOnAttach(unsigned short clientRef, char* serialNo) {
  eprintf(1, "MALlaunchClient::MALCOnAttach clientRef %x  serialNo [%s]\n", clientRef,
          serialNo != nullptr ? serialNo : "");
}

void MALlaunchClient::MALCOnConnect(unsigned short clientRef, int mode) {
  eprintf(1, "MALlaunchClient::MALCOnConnect clientRef %x  mode %d\n", clientRef, mode);
}

void MALlaunchClient::MALOnSyncComplete(unsigned short clientRef, int error) {
  eprintf(1, "MALlaunchClient::MALOnSyncComplete clientRef %x  error %d\n", clientRef, error);
}

void MALlaunchClient::MALOnDetach(unsigned short clientRef) {
  eprintf(1, "MALlaunchClient::MALOnDetach clientRef %x\n", clientRef);
}

void MALlaunchClient::MALPrivDataMsg(unsigned short clientRef, unsigned char* data, int length) {
  eprintf(1, "MALlaunchClient::MALPrivDataMsg clientRef %x\n", clientRef);
  // The first two bytes are the message's kind, so a shorter message is dropped before they are
  // read. With length 2 the text is empty.
  if (data == nullptr || length < 2 || malGetU16(data) != kClientPrivLaunchApp) return;
  // The text ends at its NUL or at the end of the message, whichever comes first.
  std::string text = malPayloadText(data + 2, static_cast<size_t>(length - 2));
  launchPaths(text.c_str());
}

void MALlaunchClient::loadLists() {
  allowed_ = MalLaunchAllowList::load();
  std::string problem;
  programs_ = MalLaunchProgramList::load(&problem);
  if (!problem.empty() && problem != programsProblem_) {
    eprintf(1, "launchPathname - the list of programs [%s] %s: no program is started\n",
            MalLaunchProgramList::path().c_str(), problem.c_str());
  }
  // Stored even when empty: "is missing" twice in a row logs once, but after a good load in
  // between it is logged again.
  programsProblem_ = problem;
}

void MALlaunchClient::launchPaths(const char* text) {
  loadLists();
  strncpy_t(pathBuffer_, text, sizeof pathBuffer_);
  char* piece = pathBuffer_;
  // Without a ';' the whole text is one path, and even an empty one is handed on; the loop below
  // would skip it.
  if (strchr(piece, ';') == nullptr) {
    launcher_(piece);
    return;
  }
  // A trailing ';' ends the list; an empty piece between two is handed on and starts nothing.
  while (*piece != '\0') {
    // "/a;/b;" is cut in place into "/a" and "/b"; piece then points at the final NUL and the loop
    // ends.
    char* cut = strchr(piece, ';');
    if (cut != nullptr) *cut = '\0';
    launcher_(piece);
    if (cut == nullptr) break;
    piece = cut + 1;
  }
}

bool MALlaunchClient::launchAllowedPath(const char* path, const MalLaunchAllowList& allowed,
                                        const MalLaunchProgramList& programs) {
  if (path == nullptr) return false;
  // An empty path skips both list checks and goes on to launchPathname.
  if (*path != '\0' && !allowed.allows(path)) {
    eprintf(1, "launchPathname - [%s] refused: no meter driver names it as its launchPathname\n", path);
    return false;
  }
  if (*path != '\0' && !programs.names(path)) {
    eprintf(1, "launchPathname - [%s] refused: not in the list of programs [%s]\n", path,
            MalLaunchProgramList::path().c_str());
    return false;
  }
  return launchPathname(path);
}
