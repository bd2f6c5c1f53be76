#pragma once
// The file name an auto-saved report set gets, by file-name format: 1 last name, first name,
// middle initial and date; 2 patient ID and date; 3 patient ID, last name and date; 4 the
// meter's serial number and date; 0 none (""). Formats 1-3 fall back to format 4 when none of
// their name parts is given (an empty text or the name fields' hint does not count). The date is
// MMddyy. The name is made of outside texts, so it is cleaned to one plain file name.
//
// A patient whose name and ID are kept off the reports keeps them off the file name too: formats
// 1 and 3 carry the initials the pages show ("M E L") where the name goes and no ID, format 2
// (the ID alone) has nothing left of the patient and so takes format 4.
#include <string>

#include "MRXDate.h"

class CNameVO;

namespace AutoSaveFileName {

std::string compose(unsigned format, const CNameVO& name, const std::string& serialNumber, const CMRXDate& day);

// A composed name ("..._MMddyy.pdf") with its date replaced by `day`: the editor composes the
// name when the user sets auto-save up, but a saved file carries the day it is saved. A name
// without that ending is answered as it is.
std::string redated(const std::string& composed, const CMRXDate& day);

}  // namespace AutoSaveFileName
