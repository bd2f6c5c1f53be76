/*
 * Moves the wizard's entries from the UI copy to the private copy in one stage, then runs the
 * write operations on the result. The stage lives in its own block, so it is gone before the first
 * write operation starts. The notes decision is carried out of that block in withNotes.
 */
#include "WizardSave.h"

#include <algorithm>
#include <iterator>

#include "DefaultNotes.h"
#include "GlobalVariableClass.h"
#include "MeterWriteStage.h"
#include "stDeviceObject.h"

namespace {

// Both arrays must have the same size N, or the call does not compile. The last character is
// overwritten with a terminator, so the copy ends properly even if the source fills its array.
template <size_t N>
void copyWhole(char (&to)[N], const char (&from)[N]) {
  std::copy(std::begin(from), std::end(from), std::begin(to));
  to[N - 1] = '\0';
}

}  // namespace

// Language 12 with a first offer of 3 gives 3. With no offers, or a first offer outside 0-8, the
// 12 comes back unchanged, so callers that index by the result must test it.
int WizardSave::correctedLanguage(const stDeviceObject& ui) {
  if (isMeterLanguage(ui.nLanguageID_$lang)) return ui.nLanguageID_$lang;
  const int first = ui.nLangSupported_$alllang[0];
  return ui.nNumOfLangEnabled_$alllang >= 1 && isMeterLanguage(first) ? first : ui.nLanguageID_$lang;
}

int WizardSave::saveToMeter(bool withClock) {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  stDeviceObject& ui = stDeviceObject::sharedDevObj();
  bool withNotes = false;
  {
    MeterWriteStage stage({kMeterCmmdSetPatientName, kMeterCmmdSetPatientID, kMeterCmmdSetTime, kMeterCmmdSetDate,
                           kMeterCmmdSetClockType, kMeterCmmdSetLanguage, kMeterCmmdSetFirstStart});
    stDeviceObject& priv = stage.device();
    copyWhole(priv.sz_FirstName_$ptname, ui.sz_FirstName_$ptname);
    copyWhole(priv.sz_SecondName_$ptname, ui.sz_SecondName_$ptname);
    copyWhole(priv.sz_MiddleName_$ptname, ui.sz_MiddleName_$ptname);
    copyWhole(priv.sz_PatientID_$ptid, ui.sz_PatientID_$ptid);
    priv.nHour_$time = ui.nHour_$time;
    priv.nMinutes_$time = ui.nMinutes_$time;
    priv.nMonth_$date = ui.nMonth_$date;
    priv.nDate_$date = ui.nDate_$date;
    priv.nYear_$date = ui.nYear_$date;
    priv.nClockType_$clktyp = ui.nClockType_$clktyp;
    priv.nLanguageID_$lang = correctedLanguage(ui);
    priv.nFrstStrtUpSeq_$frststrt = 1;
    stage.updateUiCopy();
    // The notes go to the private copy only: the UI copy keeps the meter's until it is read again.
    withNotes = priv.m_bSetDefaultNotes != 0;
    if (withNotes) {
      stage.addCommands({kMeterCmmdSetNotes, kMeterCmmdSetNotesTable});
      // Uses the language just stored in the private copy, so that line has to run first.
      DefaultNotes::fill(priv, DefaultNotes::stringIds(priv.nLanguageID_$lang, 0));
    }
    stage.request(MeterWriteStage::UiCopy::Kept);
  }
  // Only the last call sends; the others stage their records. A refused stage sends nothing.
  int answer = withNotes ? gv.writeNotes(false) : 0;
  if (answer == 0) answer = gv.writeFrststrt(false);
  if (answer == 0 && withClock) answer = gv.writeTimeDate(false);
  if (answer == 0) answer = gv.writeMeterProfile(false);
  if (answer == 0) answer = gv.writeMeterSettings(true);
  return answer;
}
