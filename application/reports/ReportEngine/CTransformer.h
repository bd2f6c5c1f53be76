#pragma once
// Total, average, highest, lowest and population standard deviation of the first n values of a
// float list. The arithmetic widths (float sums, double squares) are those the reports print.
class CTransformer {
 public:
  static double FindTotal(const float* values, int n);
  static float FindAverage(const float* values, int n);
  static float FindHighest(const float* values, int n);
  static float FindLowest(const float* values, int n);
  static float FindStddeviation(const float* values, int n);
};
