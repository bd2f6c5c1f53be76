/*
 * Passes a question to one replaceable handler, which a mutex guards because asking and installing
 * may happen on different threads.
 */
#include "queryUser.h"

#include <mutex>

#include "fileio.h"

namespace {
std::mutex handlerMutex;
// Built on first use, so it exists even when a handler is installed during static initialisation.
QueryUserHandler& handlerSlot() {
  static QueryUserHandler handler;
  return handler;
}
}  // namespace

void setQueryUserHandler(QueryUserHandler handler) {
  std::lock_guard<std::mutex> guard(handlerMutex);
  handlerSlot() = std::move(handler);
}

void queryUser(int messageId, int detailId) {
  QueryUserHandler handler;
  {
    // Only the copy is made under the lock; a handler that installs another one therefore cannot
    // deadlock.
    std::lock_guard<std::mutex> guard(handlerMutex);
    handler = handlerSlot();
  }
  if (handler) {
    handler(messageId, detailId);
  } else {
    eprintf(0, "queryUser (%d, %d) with no alert to show it\n", messageId, detailId);
  }
}
