#pragma once
// The computer's date and time in seconds since 1970. Tests fix it to a chosen moment.
#include <ctime>
#include <optional>

time_t wallClockNow();
void setWallClockForTesting(std::optional<time_t> now);
