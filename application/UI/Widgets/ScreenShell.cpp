/*
 * Keeps the registered shell as a plain pointer, which it never deletes.
 */
#include "ScreenShell.h"

namespace {
ScreenShell*& current() {
  static ScreenShell* shell = nullptr;
  return shell;
}
}  // namespace

ScreenShell* ScreenShell::shared() { return current(); }
void ScreenShell::setShared(ScreenShell* shell) { current() = shell; }
