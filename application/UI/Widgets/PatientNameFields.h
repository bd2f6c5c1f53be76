#pragma once
// The four fields of the patient name panel as the device data hold them (Windows-1252 texts
// ending in a zero byte): first name, middle initial, last name, patient ID.
#include <cstddef>
#include <string>

#include "NameModule.h"

class stDeviceObject;

class PatientNameFields {
 public:
  // The panel's fields in the order they are copied.
  static constexpr NameModule::Field kFields[] = {NameModule::kFirstName, NameModule::kMiddleName, NameModule::kLastName,
                                                  NameModule::kPatientID};
  // The patient ID the meter takes: 60 bytes and the zero.
  static constexpr size_t kPatientIDBytes = 61;

  // The device data's field for `field` and its whole width.
  static char* meterField(stDeviceObject& d, NameModule::Field field, size_t& width);
  // Shows the four texts of `d` in the panel's fields.
  static void showIn(NameModule& name, stDeviceObject& d);
  // Stores `text` trimmed in the field, zero-filled, cut to what the meter takes.
  static void storeText(stDeviceObject& d, NameModule::Field field, const std::string& text);
};
