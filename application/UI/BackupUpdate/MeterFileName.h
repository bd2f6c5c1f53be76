#pragma once
// The parts of the file names that the backup and the export suggest: the patient's names, the
// patient ID or the meter's serial number, and the meter's date. Every text comes from the meter
// and is made safe as a file-name part (no '/', no leading '.', only plain characters).
#include <string>

class stDeviceObject;

class MeterFileName {
 public:
  explicit MeterFileName(const stDeviceObject& device);

  const std::string& lastName() const { return lastName_; }
  const std::string& firstName() const { return firstName_; }
  const std::string& middleName() const { return middleName_; }
  // The patient ID, or the serial number when the meter holds no ID.
  const std::string& idOrSerial() const { return idOrSerial_; }
  // The meter's date as MMDDYY (each "%02d").
  const std::string& date() const { return date_; }

 private:
  std::string lastName_, firstName_, middleName_, idOrSerial_, date_;
};
