/*
 * Decodes a binary property list, follows its top entry to one object and then answers lookups by
 * key in that object's dictionary. The constructor is private, so callers get a reader from
 * open(), after the checks of size, format, limits and structure have passed in that order. The
 * reader owns the decoded tree through its root; the other two pointers lead into that tree and
 * are not freed on their own.
 */
#include "KeyedUnarchiver.h"

#include <plist/plist.h>

#include <algorithm>

#include "BinaryPlistLimits.h"
#include "fileio.h"

namespace {

plist_t itemOfType(plist_t dictionary, const char* key, plist_type type) {
  plist_t item = dictionary ? plist_dict_get_item(dictionary, key) : nullptr;
  return item && plist_get_node_type(item) == type ? item : nullptr;
}

// The object that a UID node refers to, or null when the UID points outside "$objects".
plist_t resolve(plist_t objects, plist_t uidNode) {
  if (!uidNode || plist_get_node_type(uidNode) != PLIST_UID) return nullptr;
  uint64_t index = 0;
  plist_get_uid_val(uidNode, &index);
  // Compared as 64 bits before the cast below narrows it; otherwise index 4294967297 would wrap to
  // 1 and name a wrong object.
  if (index >= plist_array_get_size(objects)) return nullptr;
  return plist_array_get_item(objects, static_cast<uint32_t>(index));
}

// Takes over the tree and frees it, so a caller must return at once and not touch root or its
// nodes again.
std::unique_ptr<KeyedUnarchiver> refuse(plist_t root, const char* reason) {
  eprintf(1, "Keyed archive refused: %s\n", reason);
  if (root) plist_free(root);
  return nullptr;
}

}  // namespace

const BinaryPlistLimits& KeyedUnarchiver::archiveLimits() {
  static const BinaryPlistLimits limits;
  return limits;
}

std::unique_ptr<KeyedUnarchiver> KeyedUnarchiver::open(std::string_view bytes, const std::string& rootKey) {
  if (bytes.size() < 8 || bytes.size() > kMaxArchiveSize) return refuse(nullptr, "size out of range");
  const uint32_t length = static_cast<uint32_t>(bytes.size());
  if (!plist_is_binary(bytes.data(), length)) return refuse(nullptr, "not a binary property list");
  // Measured before decoding: the library would recurse into any depth and copy shared objects.
  const std::string tooLarge = archiveLimits().refusal(bytes);
  if (!tooLarge.empty()) return refuse(nullptr, tooLarge.c_str());
  plist_t root = nullptr;
  plist_from_bin(bytes.data(), length, &root);
  if (!root || plist_get_node_type(root) != PLIST_DICT) return refuse(root, "no root dictionary");
  plist_t objects = itemOfType(root, "$objects", PLIST_ARRAY);
  plist_t top = itemOfType(root, "$top", PLIST_DICT);
  if (!objects || !top) return refuse(root, "no object graph");
  plist_t object = resolve(objects, plist_dict_get_item(top, rootKey.c_str()));
  if (!object || plist_get_node_type(object) != PLIST_DICT) return refuse(root, "no root object");
  return std::unique_ptr<KeyedUnarchiver>(new KeyedUnarchiver(root, objects, object));
}

KeyedUnarchiver::~KeyedUnarchiver() { plist_free(root_); }

bool KeyedUnarchiver::containsValueForKey(const std::string& key) const {
  return plist_dict_get_item(object_, key.c_str()) != nullptr;
}

int32_t KeyedUnarchiver::decodeInt32(const std::string& key) const {
  plist_t item = plist_dict_get_item(object_, key.c_str());
  if (!item) return 0;
  switch (plist_get_node_type(item)) {
    case PLIST_UINT: {
      uint64_t raw = 0;
      plist_get_uint_val(item, &raw);
      const int64_t value = static_cast<int64_t>(raw);
      // A negative number is held as its 64-bit two's complement, so the signed cast brings
      // 18446744073709551615 back to -1. The clamp turns 3000000000 into 2147483647 instead of
      // letting it wrap.
      return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    }
    case PLIST_BOOLEAN:
      return plist_bool_val_is_true(item) ? 1 : 0;
    default:
      return 0;
  }
}

bool KeyedUnarchiver::decodeBool(const std::string& key) const { return decodeInt32(key) != 0; }

std::optional<std::string> KeyedUnarchiver::decodeData(const std::string& key) const {
  plist_t data = resolve(objects_, plist_dict_get_item(object_, key.c_str()));
  if (!data || plist_get_node_type(data) != PLIST_DATA) return std::nullopt;
  char* bytes = nullptr;
  uint64_t length = 0;
  // The library hands out a copy that has to be freed here. The explicit length keeps zero bytes
  // inside the data, and empty data gives an empty string, not nullopt.
  plist_get_data_val(data, &bytes, &length);
  std::string result = bytes ? std::string(bytes, length) : std::string();
  free(bytes);
  return result;
}
