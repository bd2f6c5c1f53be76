#pragma once
// The four default notes a meter gets in its language: the meter watch writes them when the
// meter asks, the set-up wizard when it saves.
#include <vector>

class stDeviceObject;

namespace DefaultNotes {

// The string ids of the four default notes of a meter language (255: the first supported).
std::vector<int> stringIds(int languageId, int firstSupportedLanguage);
// Puts the four notes `ids` in rows 0-3 of `p` (the other rows empty) in tag order 0-3, marked
// as changed; the meter's note texts are at most 20 bytes.
void fill(stDeviceObject& p, const std::vector<int>& ids);

}  // namespace DefaultNotes
