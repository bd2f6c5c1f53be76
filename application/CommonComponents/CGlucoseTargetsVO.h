#pragma once
// Glucose target ranges of the reports, in mg/dL.
class CGlucoseTargetsVO {
 public:
  void setCustomRange(double min, double max) {
    customMin_ = min;
    customMax_ = max;
  }
  double getCustomRangeMin() const { return customMin_; }
  double getCustomRangeMax() const { return customMax_; }
  void setMeterRange(double min, double max) {
    meterMin_ = min;
    meterMax_ = max;
  }
  double getMeterRangeMin() const { return meterMin_; }
  double getMeterRangeMax() const { return meterMax_; }
  void setHypoThreshold(double threshold) { hypoThreshold_ = threshold; }
  double getHypoThreshold() const { return hypoThreshold_; }
  // 0 the custom range, 1 the meter's range.
  int getTargetRangeType() const { return targetRangeType_; }
  void setTargetRangeType(int type) { targetRangeType_ = type; }
  // 1 after an edit on the create-reports screen: such a range is for this run only, so the
  // next write of the report preferences file keeps the stored range and clears the flag.
  int getDefaultRangeType() const { return defaultRangeType_; }
  void setDefaultRangeType(int type) { defaultRangeType_ = type; }
  // The custom range as the report preferences file last held it (read or written); none yet
  // when the file was neither read nor written in this run.
  bool hasStoredCustomRange() const { return hasStoredRange_; }
  double getStoredCustomRangeMin() const { return storedMin_; }
  double getStoredCustomRangeMax() const { return storedMax_; }
  void setStoredCustomRange(double min, double max) {
    storedMin_ = min;
    storedMax_ = max;
    hasStoredRange_ = true;
  }
  unsigned char getError() const { return error_; }
  void setError(unsigned char error) { error_ = error; }

 private:
  double customMin_ = 70.0;
  double customMax_ = 140.0;
  double meterMin_ = 0.0;
  double meterMax_ = 0.0;
  double hypoThreshold_ = 60.0;
  int targetRangeType_ = 0;
  int defaultRangeType_ = 0;
  bool hasStoredRange_ = false;
  double storedMin_ = 0.0;
  double storedMax_ = 0.0;
  unsigned char error_ = 0;
};
