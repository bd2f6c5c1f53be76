#pragma once
// Where the report preferences are kept (under VANTREL_ROOT): the file in the application
// folder, and the copy that an installed update parks in the work folder's "Back up". Each
// folder passes the private-folder check first; "" when it is refused.
#include <cstddef>
#include <string>

std::string reportPreferencesPath();
std::string parkedReportPreferencesPath();

// A report preferences file is a few hundred bytes; anything above this is not one and is
// refused unread.
constexpr size_t kMaxReportPreferencesBytes = 1 << 20;
