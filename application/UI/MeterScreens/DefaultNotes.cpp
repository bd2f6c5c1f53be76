/*
 * Picks the string ids of a language's default notes, then lays their texts into a device object
 * as a new set of four tags. The ids from stringIds are what fill looks up in the shared string
 * table; fill changes only the object it is given.
 */
#include "DefaultNotes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "AppConfig.h"
#include "GlobalVariableClass.h"
#include "stDeviceObject.h"

namespace DefaultNotes {

std::vector<int> stringIds(int languageId, int firstSupportedLanguage) {
  const int language = languageId == 255 ? firstSupportedLanguage : languageId;
  int first;
  switch (language) {
    case 1: first = 1799; break;  // en_GB
    case 2: first = 1807; break;  // fr_FR
    case 3: first = 1803; break;  // fr_CA
    case 4: first = 1819; break;  // de_DE
    case 5: first = 1827; break;  // nl_NL
    case 6: first = 1823; break;  // it_IT
    case 7: first = 1815; break;  // es_ES
    case 8: first = 1811; break;  // es_MX
    // Takes every number not listed above, so the caller gets four ids even for an unknown
    // language.
    default: first = 1795; break;  // en_US
  }
  // The ids of a language are consecutive: German gives 1819 to 1822.
  return {first, first + 1, first + 2, first + 3};
}

// Reads ids[0] to ids[3] without a check, so the list must hold at least four.
void fill(stDeviceObject& p, const std::vector<int>& ids) {
  p.nTagStatus_$tagsenbl = 0;
  std::fill(std::begin(p.nSmartTagOrder_$tagorder), std::end(p.nSmartTagOrder_$tagorder), 0);
  std::memset(p.szNotes, 0, sizeof p.szNotes);
  for (int i = 0; i < 4; ++i) {
    p.nSmartTagOrder_$tagorder[i] = i;
    p.nIndexModifiedArray[i] = i;
    // A note is cut to its row; a character the meter cannot show becomes '?'.
    GlobalVariableClass::storeMeterText(p.szNotes[i], stDeviceObject::kNoteSize, AppConfig::sharedConfigFile().getValueOfKey(ids[i]));
  }
  p.nSmartTagNumber_$tagorder = 4;
  p.nNumberTagsModified = 4;
}

}  // namespace DefaultNotes
