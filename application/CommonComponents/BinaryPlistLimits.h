#pragma once
// Looks over a binary property list before the property-list library decodes it. The library
// decodes recursively and copies an object once for every reference to it, so a small file of
// deeply nested containers overflows the stack, and one of shared references fills the memory.
// This walk needs no recursion: it reads the trailer and the offset table, checks that every
// object and every reference lies inside the file, and measures the tree that decoding would
// build (its depth, its node count and its payload bytes, each reference counted again) against
// the limits, refusing cycles.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class BinaryPlistLimits {
 public:
  uint64_t maxObjects = 4096;            // objects in the file
  uint32_t maxDepth = 16;                // containers inside containers, the root counting 1
  uint64_t maxNodes = 65536;             // nodes of the decoded tree
  uint64_t maxPayloadBytes = 16u << 20;  // data and string bytes of the decoded tree

  // Empty when `bytes` is a binary property list within the limits; otherwise the reason.
  std::string refusal(std::string_view bytes) const;
};
