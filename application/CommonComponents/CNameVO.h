/*
 * Holds the parts of a name, an ID and a hide flag as independent values, stored exactly as given.
 */
#pragma once
// The patient printed on the reports.
#include <string>

class CNameVO {
 public:
  const std::string& getFirstName() const { return firstName_; }
  void setFirstName(const std::string& name) { firstName_ = name; }
  const std::string& getMiddleName() const { return middleName_; }
  void setMiddleName(const std::string& name) { middleName_ = name; }
  const std::string& getLastName() const { return lastName_; }
  void setLastName(const std::string& name) { lastName_ = name; }
  const std::string& getPatientID() const { return patientID_; }
  void setPatientID(const std::string& id) { patientID_ = id; }
  // 1 = leave name and ID off the printed reports (initials only).
  unsigned char isHideName() const { return hideName_; }
  // Only the flag changes; the stored names and ID stay readable, so whoever prints must ask
  // isHideName() first.
  void setHideName(unsigned char hide) { hideName_ = hide; }

 private:
  std::string firstName_;
  std::string middleName_;
  std::string lastName_;
  std::string patientID_;
  // Name and ID count as shown until this is set.
  unsigned char hideName_ = 0;
};
