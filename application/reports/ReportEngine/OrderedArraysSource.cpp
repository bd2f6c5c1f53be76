/*
 * Copies the fields a build reads into one run of bytes and later compares a device's fields with
 * it, in the same visiting order.
 */
#include "OrderedArraysSource.h"

#include <cstring>

bool OrderedArraysSource::matches(const stDeviceObject& device) const {
  if (!known_) {
    return false;
  }
  const unsigned char* kept = bytes_.data();
  bool same = true;
  forEachField(device, [&kept, &same](const void* bytes, size_t size) {
    // After the first difference the remaining comparisons are skipped.
    same = same && std::memcmp(kept, bytes, size) == 0;
    kept += size;
  });
  return same;
}

void OrderedArraysSource::keep(const stDeviceObject& device) {
  bytes_.clear();
  forEachField(device, [this](const void* bytes, size_t size) {
    const auto* first = static_cast<const unsigned char*>(bytes);
    bytes_.insert(bytes_.end(), first, first + size);
  });
  known_ = true;
}
