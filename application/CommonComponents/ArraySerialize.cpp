/*
 * Turns one int or char array into bytes and back, behind a header of 8 bytes. A wrapper either
 * points at a caller's array or owns vectors filled by decode(), and its two pointers serve both
 * cases. Whatever fills or copies the vectors must call adoptOwned() afterwards, so that the
 * pointers lead to the wrapper's own elements. Numbers are put together byte by byte, so the
 * format does not depend on the machine's byte order.
 */
#include "ArraySerialize.h"

#include <algorithm>
#include <cstring>

namespace {

// Lowest byte first: 462 (0x1CE) is written as CE 01 00 00.
void putU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Does no bounds check: the caller makes sure that four bytes are there from `at` on.
uint32_t getU32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended and setting
  // all the higher bits.
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

}  // namespace

// Keeps only the pointer, so the array must outlive the wrapper and its copies. theArray stays
// null, and encode() checks the pointer that fits the element size.
ArraySerialize::ArraySerialize(const int32_t* array, int elementSize, int count)
    : theIntArray(array), theElementSize(elementSize), theCount(count) {}

ArraySerialize::ArraySerialize(const char* array, int elementSize, int count)
    : theArray(array), theElementSize(elementSize), theCount(count) {}

// The pointers are copied first, which is right for a caller's array; adoptOwned() then redirects
// them if there are owned elements, or the copy would point into the other wrapper's vectors. The
// copy constructor comes through here too, and as no move is declared, so does returning a decoded
// wrapper.
ArraySerialize& ArraySerialize::operator=(const ArraySerialize& other) {
  if (this == &other) return *this;
  theArray = other.theArray;
  theIntArray = other.theIntArray;
  theElementSize = other.theElementSize;
  theCount = other.theCount;
  ownedInts_ = other.ownedInts_;
  ownedChars_ = other.ownedChars_;
  adoptOwned();
  return *this;
}

// Empty vectors leave the pointers as they are, which keeps a pointer to a caller's array. A
// decoded wrapper with no elements therefore has null pointers.
void ArraySerialize::adoptOwned() {
  if (!ownedInts_.empty()) theIntArray = ownedInts_.data();
  if (!ownedChars_.empty()) theArray = ownedChars_.data();
}

std::string ArraySerialize::encode() const {
  std::string out;
  // A negative count is written as 0.
  const uint32_t count = theCount > 0 ? static_cast<uint32_t>(theCount) : 0;
  // The header is written in any case; with an element size other than 1 or 4 nothing follows it.
  // Twelve ints take 8 + 48 = 56 bytes.
  putU32(out, static_cast<uint32_t>(theElementSize));
  putU32(out, count);
  if (theElementSize == 4 && theIntArray) {
    out.reserve(8 + 4 * size_t{count});
    for (uint32_t i = 0; i < count; ++i) putU32(out, static_cast<uint32_t>(theIntArray[i]));
  } else if (theElementSize == 1 && theArray) {
    // Copies by count, not up to a NUL, so the unused tail of a text field is kept as well.
    out.append(theArray, count);
  }
  return out;
}

std::optional<ArraySerialize> ArraySerialize::decode(std::string_view bytes) {
  if (bytes.size() < 8) return std::nullopt;
  const uint32_t elementSize = getU32(bytes, 0);
  const uint32_t count = getU32(bytes, 4);
  // Checked before anything is allocated: it holds the elements to 64 MiB at most and makes the
  // count fit an int32_t.
  if (count > kMaxCount) return std::nullopt;
  ArraySerialize wrapper;
  // A size beyond the signed range is held at INT32_MAX instead of turning negative.
  wrapper.theElementSize = static_cast<int32_t>(std::min<uint32_t>(elementSize, INT32_MAX));
  wrapper.theCount = static_cast<int32_t>(count);
  const std::string_view elements = bytes.substr(8);
  if (elementSize == 4) {
    // Dividing avoids an overflow of 4 * count. For a count of 12, 47 bytes give 11 and are
    // refused, 48 pass; bytes beyond the last element are ignored.
    if (elements.size() / 4 < count) return std::nullopt;
    wrapper.ownedInts_.resize(count);
    for (uint32_t i = 0; i < count; ++i) wrapper.ownedInts_[i] = static_cast<int32_t>(getU32(elements, 4 * size_t{i}));
  } else if (elementSize == 1) {
    if (elements.size() < count) return std::nullopt;
    wrapper.ownedChars_.assign(elements.begin(), elements.begin() + count);
  }
  // Must come after the vectors have their final size, since resizing can move their storage.
  wrapper.adoptOwned();
  return wrapper;
}
