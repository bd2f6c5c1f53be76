#pragma once
// The computer details that the update service requests carry: processor name, system version,
// time zone region and the user's language.
#include <map>
#include <string>
#include <vector>

namespace ComputerDetails {

// The processor brand cut before its first " CPU" (a brand without one stays whole), then the
// first "(R)" and the first "(TM)" deleted ("Intel(R) Core(TM)2 Duo CPU T7700" gives "Intel
// Core2 Duo", "AMD Ryzen 7 5800X 8-Core Processor" stays as it is).
std::string processorNameFromBrand(const std::string& brand);
// The brand text of the first processor in a /proc/cpuinfo text ("model name").
std::string brandFromCpuInfo(const std::string& cpuinfo);
// VERSION_ID (else VERSION) of an os-release text, without quotes.
std::string versionFromOsRelease(const std::string& osRelease);
// The system version of the first of `paths` that can be read, "" when none tells it. The
// system's release file is usually a link into /usr/lib, so links are followed: these are the
// system's own files, not the user's.
std::string osVersionFromFiles(const std::vector<std::string>& paths);
// A time zone name up to its first "/" ("Europe/Oslo" gives "Europe").
std::string timeZoneRegion(const std::string& zoneName);
// The first word of a locale's display name ("English (United States)" gives "English").
std::string languageFirstWord(const std::string& displayName);

// Fills "ProcessorName", "OSVersion", "TimeZone" and "Language" from this computer; a detail
// the computer does not give is left out.
void fill(std::map<std::string, std::string>& details);

}  // namespace ComputerDetails
