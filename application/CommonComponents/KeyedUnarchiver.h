#pragma once
// Reads the object that a KeyedArchiver wrote. The archive is outside input (a file the user
// picks): its structure is checked before use, and every value is looked up defensively; a
// missing or mistyped value reads as 0, false or nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef void* plist_t;
class BinaryPlistLimits;

class KeyedUnarchiver {
 public:
  // Largest archive accepted.
  static constexpr size_t kMaxArchiveSize = 8u << 20;  // a backup is about 1 MB

  // What an archive may hold at most, checked before it is decoded.
  static const BinaryPlistLimits& archiveLimits();

  // The object under `rootKey`, or nothing (with a logged reason) when the bytes are not a
  // keyed archive holding one.
  static std::unique_ptr<KeyedUnarchiver> open(std::string_view bytes, const std::string& rootKey);
  ~KeyedUnarchiver();
  KeyedUnarchiver(const KeyedUnarchiver&) = delete;
  KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

  bool containsValueForKey(const std::string& key) const;
  // The integer under `key`, limited to the 32-bit range; 0 when missing.
  int32_t decodeInt32(const std::string& key) const;
  bool decodeBool(const std::string& key) const;
  // The data object that `key` refers to; nothing when missing or not data.
  std::optional<std::string> decodeData(const std::string& key) const;

 private:
  KeyedUnarchiver(plist_t root, plist_t objects, plist_t object) : root_(root), objects_(objects), object_(object) {}
  plist_t root_;
  plist_t objects_;
  plist_t object_;
};
