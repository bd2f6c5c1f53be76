/*
 * Copies the patient's names and ID between the name panel and the fixed-width arrays of the
 * device data. Both directions get the array and its width from meterField, so they keep to the
 * same bounds.
 */
#include "PatientNameFields.h"

#include <algorithm>
#include <cstring>

#include "GlobalVariableClass.h"
#include "stDeviceObject.h"

char* PatientNameFields::meterField(stDeviceObject& d, NameModule::Field field, size_t& width) {
  switch (field) {
    case NameModule::kFirstName: width = sizeof d.sz_FirstName_$ptname; return d.sz_FirstName_$ptname;
    case NameModule::kMiddleName: width = sizeof d.sz_MiddleName_$ptname; return d.sz_MiddleName_$ptname;
    case NameModule::kLastName: width = sizeof d.sz_SecondName_$ptname; return d.sz_SecondName_$ptname;
    default: width = sizeof d.sz_PatientID_$ptid; return d.sz_PatientID_$ptid;
  }
}

void PatientNameFields::showIn(NameModule& name, stDeviceObject& d) {
  for (NameModule::Field f : kFields) {
    size_t width = 0;
    const char* bytes = meterField(d, f, width);
    name.field(f).setStringValue(GlobalVariableClass::convertCharToString(bytes, width));
  }
}

void PatientNameFields::storeText(stDeviceObject& d, NameModule::Field field, const std::string& text) {
  size_t width = 0;
  char* bytes = meterField(d, field, width);
  // The whole array is cleared first, so a short name leaves no tail of a longer one behind it.
  std::memset(bytes, 0, width);
  // Limits the text alone; the clearing above has covered the full array.
  if (field == NameModule::kPatientID) width = std::min(width, kPatientIDBytes);
  GlobalVariableClass::storeMeterText(bytes, width, NameModule::trimmedString(text));
}
