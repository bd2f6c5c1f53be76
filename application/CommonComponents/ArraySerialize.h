#pragma once
// Wrapper of one int or char array for the archives: the element size and the count as unsigned
// 32-bit values, then the elements (unsigned 32-bit or 8-bit), all little-endian. A wrapper made
// over a caller's array only points at it; a decoded wrapper owns its elements.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class ArraySerialize {
 public:
  // Largest element count a decoded wrapper may claim.
  static constexpr uint32_t kMaxCount = 1u << 24;

  ArraySerialize(const int32_t* array, int elementSize, int count);
  ArraySerialize(const char* array, int elementSize, int count);

  // A wrapper over a whole array field (char or int32, any number of dimensions).
  template <typename Field>
  static ArraySerialize over(const Field& field);

  const int32_t* getIntArray() const { return theIntArray; }
  const char* getCharArray() const { return theArray; }
  int32_t elementSize() const { return theElementSize; }
  int32_t count() const { return theCount; }

  std::string encode() const;
  // Nothing when the bytes are shorter than their count says or the count is beyond kMaxCount.
  // An element size other than 1 or 4 decodes to a wrapper without elements.
  static std::optional<ArraySerialize> decode(std::string_view bytes);

  ArraySerialize(const ArraySerialize& other) { *this = other; }
  ArraySerialize& operator=(const ArraySerialize& other);

 private:
  ArraySerialize() = default;
  void adoptOwned();

  const char* theArray = nullptr;
  const int32_t* theIntArray = nullptr;
  int32_t theElementSize = 0;
  int32_t theCount = 0;
  std::vector<int32_t> ownedInts_;
  std::vector<char> ownedChars_;
};

template <typename Field>
ArraySerialize ArraySerialize::over(const Field& field) {
  using Element = std::remove_all_extents_t<Field>;
  static_assert(sizeof(Element) == 1 || sizeof(Element) == 4, "char or int32 arrays only");
  const int count = static_cast<int>(sizeof(Field) / sizeof(Element));
  if constexpr (sizeof(Element) == 4)
    return ArraySerialize(reinterpret_cast<const int32_t*>(&field), 4, count);
  else
    return ArraySerialize(reinterpret_cast<const char*>(&field), 1, count);
}
