/*
 * Turns inotify events on one folder into calls that say a matching name appeared or went. watch
 * sets up inotify, then lists the folder and tells what is there; later changes arrive through
 * onEvent on the GLib loop. Callbacks may call unwatch, so both paths call through a copy.
 */
#include "SocketBusFolder.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

#include "fileio.h"

namespace vantrel::usb {

SocketBusFolder::SocketBusFolder(GMainContext* context, std::string folder, std::string suffix)
    : context_(context), folder_(std::move(folder)), suffix_(std::move(suffix)) {}

SocketBusFolder::~SocketBusFolder() { unwatch(); }

bool SocketBusFolder::isDeviceName(const std::string& name) const {
  // With the suffix ".bridge", "a.bridge" passes, while a name no longer than the suffix fails
  // before compare could start below zero.
  return !name.empty() && name[0] != '.' && name.size() > suffix_.size() &&
         name.compare(name.size() - suffix_.size(), suffix_.size(), suffix_) == 0;
}

bool SocketBusFolder::watch(NameCallback appeared, NameCallback gone) {
  unwatch();
  appeared_ = std::move(appeared);
  gone_ = std::move(gone);
  inotifyFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotifyFd_ < 0) return false;
  // Set before the folder is listed, so a socket created in between is not missed; it may be told
  // twice instead.
  if (inotify_add_watch(inotifyFd_, folder_.c_str(), IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM) < 0) {
    eprintf(1, "socket bus: cannot watch %s (%d)\n", folder_.c_str(), errno);
    ::close(inotifyFd_);
    inotifyFd_ = -1;
    return false;
  }
  watch_ = std::make_unique<GlibFdWatch>(context_, inotifyFd_, [this]() { onEvent(); });
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder_.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (isDeviceName(entry->d_name)) names.emplace_back(entry->d_name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  NameCallback appear = appeared_;
  for (const std::string& name : names) {
    if (appear) appear(name);
  }
  return true;
}

void SocketBusFolder::unwatch() {
  // The loop must stop polling the descriptor before it is closed.
  watch_.reset();
  if (inotifyFd_ >= 0) ::close(inotifyFd_);
  inotifyFd_ = -1;
  appeared_ = nullptr;
  gone_ = nullptr;
}

void SocketBusFolder::onEvent() {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    ssize_t got = read(inotifyFd_, buffer, sizeof(buffer));
    // The descriptor does not block, so this is the usual way out once the queue is empty.
    if (got <= 0) return;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Events vary in size: header plus padded name. Stepping on here lets the continues below
      // skip safely to the next one.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->len == 0) continue;
      std::string name(event->name);
      if (!isDeviceName(name)) continue;
      NameCallback call = (event->mask & (IN_CREATE | IN_MOVED_TO)) ? appeared_ : gone_;
      if (call) call(name);
      if (inotifyFd_ < 0) return;  // a callback stopped the watch
    }
  }
}

}  // namespace vantrel::usb
