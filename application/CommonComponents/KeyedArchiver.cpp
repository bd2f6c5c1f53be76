#include "KeyedArchiver.h"

#include <plist/plist.h>

namespace {
constexpr uint64_t kArchiverVersion = 100000;
}

KeyedArchiver::KeyedArchiver(std::vector<std::string> classChain)
    : classChain_(std::move(classChain)), objects_(plist_new_array()), object_(plist_new_dict()) {
  plist_array_append_item(objects_, plist_new_string("$null"));
  plist_array_append_item(objects_, object_);  // index 1: the archived object
}

KeyedArchiver::~KeyedArchiver() {
  if (objects_) plist_free(objects_);
}

void KeyedArchiver::encodeInt32(int32_t value, const std::string& key) {
  // Stored as the 64-bit two's complement, which the binary form keeps as a signed integer.
  plist_dict_set_item(object_, key.c_str(), plist_new_uint(static_cast<uint64_t>(static_cast<int64_t>(value))));
}

void KeyedArchiver::encodeBool(bool value, const std::string& key) {
  plist_dict_set_item(object_, key.c_str(), plist_new_bool(value ? 1 : 0));
}

void KeyedArchiver::encodeData(std::string_view bytes, const std::string& key) {
  // Equal data is written once and referred to by every key that holds it. (The property-list
  // writer would otherwise share some equal values and not others, by where they lie in memory,
  // and the same data would not always give the same archive.)
  auto [known, added] = dataIndex_.try_emplace(std::string(bytes), plist_array_get_size(objects_));
  if (added) plist_array_append_item(objects_, plist_new_data(bytes.data(), bytes.size()));
  plist_dict_set_item(object_, key.c_str(), plist_new_uid(known->second));
}

std::string KeyedArchiver::finishEncoding(const std::string& rootKey) {
  if (!objects_) return "";
  // The class description comes last; the object names it by UID.
  const uint64_t classIndex = plist_array_get_size(objects_);
  plist_t classes = plist_new_array();
  for (const std::string& name : classChain_) plist_array_append_item(classes, plist_new_string(name.c_str()));
  plist_t classInfo = plist_new_dict();
  plist_dict_set_item(classInfo, "$classes", classes);
  plist_dict_set_item(classInfo, "$classname", plist_new_string(classChain_.empty() ? "NSObject" : classChain_[0].c_str()));
  plist_array_append_item(objects_, classInfo);
  plist_dict_set_item(object_, "$class", plist_new_uid(classIndex));

  plist_t top = plist_new_dict();
  plist_dict_set_item(top, rootKey.c_str(), plist_new_uid(1));
  plist_t root = plist_new_dict();
  plist_dict_set_item(root, "$archiver", plist_new_string("NSKeyedArchiver"));
  plist_dict_set_item(root, "$objects", objects_);
  plist_dict_set_item(root, "$top", top);
  plist_dict_set_item(root, "$version", plist_new_uint(kArchiverVersion));
  objects_ = nullptr;
  object_ = nullptr;

  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &bytes, &length);
  std::string archive = bytes ? std::string(bytes, length) : std::string();
  plist_to_bin_free(bytes);
  plist_free(root);
  return archive;
}
