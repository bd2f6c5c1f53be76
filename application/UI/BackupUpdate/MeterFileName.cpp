/*
 * Builds the cleaned name parts once, in the constructor, from the device's fixed-width fields;
 * the accessors then return the stored strings. Each text is converted from the meter's encoding
 * before it is sanitized.
 */
#include "MeterFileName.h"

#include "GlobalVariableClass.h"
#include "LocalizedFormat.h"
#include "VantrelPath.h"
#include "stDeviceObject.h"

namespace {

// A Windows-1252 field of the meter as a file-name part.
std::string fieldPart(const char* field, size_t width) {
  return vantrel::sanitizeFileName(GlobalVariableClass::convertCharToString(field, width));
}

}  // namespace

// A first byte of zero in the patient ID selects the serial number. Month 3, day 7 and year 24
// give the date "030724".
MeterFileName::MeterFileName(const stDeviceObject& d)
    : lastName_(fieldPart(d.sz_SecondName_$ptname, sizeof d.sz_SecondName_$ptname)),
      firstName_(fieldPart(d.sz_FirstName_$ptname, sizeof d.sz_FirstName_$ptname)),
      middleName_(fieldPart(d.sz_MiddleName_$ptname, sizeof d.sz_MiddleName_$ptname)),
      idOrSerial_(d.sz_PatientID_$ptid[0] != 0 ? fieldPart(d.sz_PatientID_$ptid, sizeof d.sz_PatientID_$ptid)
                                               : fieldPart(d.sz_SerialNumber, sizeof d.sz_SerialNumber)),
      date_(paddedNumber(d.nMonth_$date, 2) + paddedNumber(d.nDate_$date, 2) + paddedNumber(d.nYear_$date, 2)) {}
