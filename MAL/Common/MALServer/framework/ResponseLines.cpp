/*
 * Copies a reply and cuts the copy up in place, so the line pointers point into the copy and last
 * as long as the object.
 */
#include "ResponseLines.h"

#include <cstring>

#include "fileio.h"

ResponseLines::ResponseLines(const char* text) {
  if (text == nullptr) return;
  size_t length = strlen(text);
  copy_ = static_cast<char*>(MalAlloc(static_cast<long>(length + 1)));
  if (copy_ == nullptr) {
    eprintf(1, "  malloc(%d) failed\n", static_cast<int>(length + 1));
    return;
  }
  memcpy(copy_, text, length + 1);
  int feeds = 0;
  for (size_t i = 0; i < length; ++i) feeds += copy_[i] == '\n';
  eprintf(0, "count lines %d\n", feeds);
  if (feeds == 0) return;
  lines_ = static_cast<char**>(MalAlloc(static_cast<long>(sizeof(char*) * static_cast<size_t>(feeds))));
  if (lines_ == nullptr) {
    eprintf(1, "  malloc(%d) failed\n", static_cast<int>(sizeof(char*) * static_cast<size_t>(feeds)));
    return;
  }
  char* start = copy_;
  for (int i = 0; i < feeds; ++i) {
    // Not null, since `feeds` counted the LFs of this very copy. "a\r\nb\nc" gives "a" and "b".
    char* feed = strchr(start, '\n');
    *feed = '\0';
    // The LF is already cut, so this search cannot run into the next line.
    if (char* cr = strchr(start, '\r')) *cr = '\0';
    lines_[i] = start;
    start = feed + 1;
  }
  // Set last: after a failed allocation the count stays 0 and getLine returns null.
  count_ = feeds;
}

ResponseLines::~ResponseLines() {
  MalFree(lines_);
  MalFree(copy_);
}

char* ResponseLines::getLine(int index) const { return index >= 0 && index < count_ ? lines_[index] : nullptr; }
