/*
 * Holds the registrations in one list, in the order they were added, and calls those whose name
 * matches, so observers of a name run in the order they registered.
 */
#include "NotificationCenter.h"

#include <algorithm>

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter* center = new NotificationCenter;
  return *center;
}

void NotificationCenter::addObserver(const void* observer, const std::string& name, Handler handler) {
  entries_.push_back({observer, name, std::move(handler), nextId_++});
}

void NotificationCenter::removeObserver(const void* observer) {
  std::erase_if(entries_, [observer](const Entry& e) { return e.observer == observer; });
}

void NotificationCenter::postNotificationName(const std::string& name, const void* sender) {
  // A handler may add or remove observers: walk the ids registered now, and look each up again.
  std::vector<unsigned> ids;
  // The ids are fixed before the first call, so an observer added by a handler first hears the
  // next post.
  for (const Entry& e : entries_)
    if (e.name == name) ids.push_back(e.id);
  for (unsigned id : ids) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (it == entries_.end()) continue;
    // The copy keeps the callable alive while it runs, as the handler may erase its own entry or
    // make the vector reallocate.
    Handler handler = it->handler;
    handler(sender);
  }
}
