/*
 * Joins name parts, ID or serial number with underscores and puts a six-digit date last, before
 * the extension. compose builds such a name and cleans it. redated later finds the date by its
 * fixed distance from the end, so the two have to agree on that ending.
 */
#include "AutoSaveFileName.h"

#include <string>
#include <vector>

#include "AppConfig.h"
#include "CNameVO.h"
#include "GlobalVariableClass.h"
#include "LocalizedFormat.h"
#include "VantrelPath.h"

namespace AutoSaveFileName {
namespace {

bool counts(const std::string& value, int hintId) {
  return !value.empty() && value != AppConfig::sharedConfigFile().getValueOfKey(hintId);
}

std::string joined(std::initializer_list<std::string> parts) {
  // An empty part keeps its place: "_First__031413".
  std::string out;
  bool first = true;
  for (const std::string& part : parts) {
    out += (first ? "" : "_") + part;
    first = false;
  }
  return out;
}

// 14 March 2013 gives "031413"; the padding keeps it at the six digits redated looks for.
std::string dateText(const CMRXDate& day) {
  return paddedNumber(day.m_imonth, 2) + paddedNumber(day.m_iday, 2) + paddedNumber(day.m_iyear % 100, 2);
}

}  // namespace

std::string compose(unsigned format, const CNameVO& name, const std::string& serialNumber, const CMRXDate& day) {
  const std::string date = dateText(day);
  constexpr int kNameHint = 1529, kIdHint = 1530;
  std::string text;
  if (name.isHideName() != 0 && format >= 1 && format <= 3) {
    // The initials the pages show, of the name parts given; never the ID.
    std::vector<std::string> parts;
    for (const std::string& part : {name.getFirstName(), name.getMiddleName(), name.getLastName()})
      parts.push_back(counts(part, kNameHint) ? part : "");
    const std::string initials = GlobalVariableClass::initialsLine(parts);
    // Format 2, or a name with no part given, leaves the text empty and so takes the serial
    // number.
    if (format != 2 && !initials.empty()) text = joined({initials, date});
    if (text.empty()) text = joined({serialNumber, date});
    return vantrel::sanitizeFileName(text + ".pdf");
  }
  switch (format) {
    case 1:
      if (counts(name.getLastName(), kNameHint) || counts(name.getFirstName(), kNameHint) ||
          counts(name.getMiddleName(), kNameHint))
        text = joined({name.getLastName(), name.getFirstName(), name.getMiddleName(), date});
      break;
    case 2:
      if (counts(name.getPatientID(), kIdHint)) text = joined({name.getPatientID(), date});
      break;
    case 3:
      if (counts(name.getLastName(), kNameHint) || counts(name.getPatientID(), kIdHint))
        text = joined({name.getPatientID(), name.getLastName(), date});
      break;
    case 4: break;
    // Format 0 and unknown formats leave here, before the serial number fallback.
    default: return "";
  }
  if (text.empty()) text = joined({serialNumber, date});
  // Names and IDs are outside text: no folder separator or hidden-file dot gets into the name.
  return vantrel::sanitizeFileName(text + ".pdf");
}

std::string redated(const std::string& composed, const CMRXDate& day) {
  static const std::string kTail = ".pdf";
  constexpr size_t kDate = 6;
  const size_t n = composed.size();
  // The shortest name accepted has 6 + 1 + 4 = 11 characters, which also keeps at - 1 inside the
  // text. "Lee_031413.pdf" has 14, so the date starts at 4 and the underscore is at 3.
  if (n < kDate + 1 + kTail.size() || composed.compare(n - kTail.size(), kTail.size(), kTail) != 0) return composed;
  const size_t at = n - kTail.size() - kDate;
  if (composed[at - 1] != '_') return composed;
  for (size_t i = at; i < at + kDate; ++i)
    if (composed[i] < '0' || composed[i] > '9') return composed;
  return composed.substr(0, at) + dateText(day) + kTail;
}

}  // namespace AutoSaveFileName
