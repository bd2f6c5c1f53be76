/*
 * Collects bytes from a file descriptor and hands each complete line to a callback, keeping an
 * unfinished one until its newline arrives.
 */
#include "ControlInput.h"

#include <unistd.h>

ControlInput::ControlInput(GMainContext* context, int fd, std::function<void(const std::string&)> onLine)
    : fd_(fd), onLine_(std::move(onLine)) {
  // Made last, because its callback uses the members set before it.
  watch_ = std::make_unique<vantrel::usb::GlibFdWatch>(context, fd_, [this]() { onReadable(); });
}

ControlInput::~ControlInput() = default;

void ControlInput::onReadable() {
  char chunk[512];
  ssize_t got = read(fd_, chunk, sizeof(chunk));
  if (got <= 0) {  // no more control input
    watch_.reset();
    return;
  }
  pending_.append(chunk, static_cast<size_t>(got));
  for (size_t feed = pending_.find('\n'); feed != std::string::npos; feed = pending_.find('\n')) {
    std::string line = pending_.substr(0, feed);
    pending_.erase(0, feed + 1);
    // Accepts CR LF endings too; a blank line is passed on as an empty string.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    onLine_(line);
  }
}
