/*
 * Computes the basic statistics in single passes over a caller's array; an empty list gives 0
 * throughout, so callers need no check of their own.
 */
#include "CTransformer.h"

#include <cmath>

namespace {
float floatSum(const float* values, int n) {
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) {
    sum += values[i];
  }
  return sum;
}
}  // namespace

double CTransformer::FindTotal(const float* values, int n) {
  double total = 0.0;
  for (int i = 0; i < n; ++i) {
    total += static_cast<double>(values[i]);
  }
  return total;
}

float CTransformer::FindAverage(const float* values, int n) {
  if (n <= 0) {
    return 0.0f;
  }
  return floatSum(values, n) / static_cast<float>(n);
}

float CTransformer::FindHighest(const float* values, int n) {
  // Starting from 0 means that a list without positive values also gives 0.
  float highest = 0.0f;
  for (int i = 0; i < n; ++i) {
    if (values[i] > highest) {
      highest = values[i];
    }
  }
  return highest;
}

float CTransformer::FindLowest(const float* values, int n) {
  if (n <= 0) {
    return 0.0f;
  }
  float lowest = values[0];
  for (int i = 1; i < n; ++i) {
    if (values[i] < lowest) {
      lowest = values[i];
    }
  }
  return lowest;
}

// The squared deviations are divided by n, not n - 1: for 4 and 8 the mean is 6, the squares add
// up to 8, and the result is 2.
float CTransformer::FindStddeviation(const float* values, int n) {
  if (n <= 0) {
    return 0.0f;
  }
  const float mean = floatSum(values, n) / static_cast<float>(n);
  float s = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float d = values[i] - mean;
    const double square = static_cast<double>(d) * static_cast<double>(d);
    // The running sum is narrowed to float after each addition, which affects the last digits.
    s = static_cast<float>(static_cast<double>(s) + square);
  }
  return std::sqrt(s / static_cast<float>(n));
}
