#pragma once
// A small window that tells the user why a report could not be saved or printed, with an OK
// button that closes it. Failures of the viewer are shown this way, never only logged.
#include <string>

namespace kit {
class Window;
}

namespace ReportMessageWindow {

// Shows `message` in a window of its own, centred; the window goes when OK is clicked.
kit::Window& show(const std::string& message);

}  // namespace ReportMessageWindow
