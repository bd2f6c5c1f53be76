#pragma once
// Writes one object as a keyed archive: a binary property list holding the keyed-archiver object
// graph ("$archiver", "$version", "$top", "$objects"). Integers are stored in the object's own
// dictionary; data values are separate objects that the dictionary refers to by UID, equal data
// once for all the keys that hold it, so that equal device data always gives equal bytes.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

typedef void* plist_t;

class KeyedArchiver {
 public:
  // `classChain`: the object's class first, then its base classes.
  explicit KeyedArchiver(std::vector<std::string> classChain);
  ~KeyedArchiver();
  KeyedArchiver(const KeyedArchiver&) = delete;
  KeyedArchiver& operator=(const KeyedArchiver&) = delete;

  void encodeInt32(int32_t value, const std::string& key);
  void encodeBool(bool value, const std::string& key);
  void encodeData(std::string_view bytes, const std::string& key);

  // The archive bytes, with the object under `rootKey` of "$top". Ends the encoding.
  std::string finishEncoding(const std::string& rootKey);

 private:
  std::vector<std::string> classChain_;
  plist_t objects_;  // the "$objects" array
  plist_t object_;   // the object's dictionary, owned by objects_
  std::map<std::string, uint64_t> dataIndex_;  // data already written, by its index in objects_
};
