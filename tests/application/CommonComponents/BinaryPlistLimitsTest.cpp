// Binary property lists are measured before the library decodes them: nesting, object count,
// references followed again and again, cycles and offsets outside the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BinaryPlistLimits.h"
#include "KeyedUnarchiver.h"
#include "stBackupDeviceObject.h"
#include "stDeviceObject.h"

namespace {

// Writes a binary property list from objects given as their encoded bytes (references of
// `refSize` bytes), with 4-byte offsets.
class PlistBuilder {
 public:
  explicit PlistBuilder(int refSize) : refSize_(refSize) {}

  std::string ref(uint64_t index) const {
    std::string bytes;
    for (int i = refSize_ - 1; i >= 0; --i) bytes += static_cast<char>((index >> (8 * i)) & 0xFF);
    return bytes;
  }
  // A container marker (0xA0 array, 0xD0 dictionary) with its count.
  static std::string marker(unsigned type, uint64_t count) {
    if (count < 15) return std::string(1, static_cast<char>(type | count));
    std::string bytes(1, static_cast<char>(type | 0xF));
    bytes += static_cast<char>(0x12);  // a 4-byte integer follows
    for (int i = 3; i >= 0; --i) bytes += static_cast<char>((count >> (8 * i)) & 0xFF);
    return bytes;
  }
  size_t add(const std::string& encoded) {
    objects_.push_back(encoded);
    return objects_.size() - 1;
  }
  std::string array(const std::vector<uint64_t>& children) const {
    std::string bytes = marker(0xA0, children.size());
    for (uint64_t child : children) bytes += ref(child);
    return bytes;
  }
  static std::string data(size_t length, char fill) { return marker(0x40, length) + std::string(length, fill); }

  std::string build(uint64_t top = 0) const {
    std::string file = "bplist00";
    std::vector<uint32_t> offsets;
    for (const std::string& object : objects_) {
      offsets.push_back(static_cast<uint32_t>(file.size()));
      file += object;
    }
    const uint64_t table = file.size();
    for (uint32_t offset : offsets)
      for (int i = 3; i >= 0; --i) file += static_cast<char>((offset >> (8 * i)) & 0xFF);
    std::string trailer(6, '\0');
    trailer += static_cast<char>(4);
    trailer += static_cast<char>(refSize_);
    for (uint64_t value : {static_cast<uint64_t>(objects_.size()), top, table})
      for (int i = 7; i >= 0; --i) trailer += static_cast<char>((value >> (8 * i)) & 0xFF);
    return file + trailer;
  }

 private:
  int refSize_;
  std::vector<std::string> objects_;
};

// `levels` arrays, each holding the next one `fanOut` times; the last one is empty.
std::string nestedArrays(uint64_t levels, int fanOut) {
  PlistBuilder b(levels > 60000 ? 4 : 2);
  for (uint64_t i = 0; i + 1 < levels; ++i) b.add(b.array(std::vector<uint64_t>(static_cast<size_t>(fanOut), i + 1)));
  b.add(b.array({}));
  return b.build();
}

TEST(BinaryPlistLimits, TheApplicationsOwnBackupPassesWithRoomToSpare) {
  auto device = std::make_unique<stDeviceObject>();
  std::strcpy(device->sz_FirstName_$ptname, "Anna");
  device->nRecordCnt = 1014;
  stDeviceObject::sharedDevObj().copyFrom(*device);
  const std::string archive = stBackupDeviceObject::archiveSharedDevice();
  ASSERT_GT(archive.size(), 100000u);
  EXPECT_EQ(KeyedUnarchiver::archiveLimits().refusal(archive), "");
  // Half the depth and a quarter of the other limits still hold it.
  BinaryPlistLimits tight;
  tight.maxObjects /= 4;
  tight.maxDepth /= 2;
  tight.maxNodes /= 4;
  tight.maxPayloadBytes /= 4;
  EXPECT_EQ(tight.refusal(archive), "");
}

TEST(BinaryPlistLimits, ProblemFilesAreRefusedBeforeDecoding) {
  PlistBuilder cycle(1);
  cycle.add(cycle.array({1}));
  cycle.add(cycle.array({0}));

  PlistBuilder sharedData(1);
  sharedData.add(sharedData.array(std::vector<uint64_t>(200, 1)));
  sharedData.add(PlistBuilder::data(100000, 'x'));  // 100 KB, followed 200 times: 20 MB

  PlistBuilder outside(1);
  outside.add(outside.array({7}));

  PlistBuilder shortData(1);
  shortData.add(PlistBuilder::marker(0x40, 5000) + "only ten b");  // claims 5000 bytes

  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"100,000 nested arrays", nestedArrays(100000, 1), "object count out of range"},
      {"17 nested arrays", nestedArrays(17, 1), "nested too deeply"},
      {"references doubling at each of 14 levels", nestedArrays(14, 3), "too many nodes once references are followed"},
      {"one data object followed 200 times", sharedData.build(), "too many bytes once references are followed"},
      {"a cycle", cycle.build(), "reference cycle"},
      {"a reference to no object", outside.build(), "reference to no object"},
      {"data longer than the file", shortData.build(), "text or data outside the file"},
      {"top object outside", cycle.build(5), "top object outside the file"},
      {"too short", "bplist00", "not a binary property list"},
      {"another format", std::string(64, 'x'), "not a binary property list"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyedUnarchiver::archiveLimits().refusal(c.bytes), c.reason) << c.name;
    EXPECT_EQ(KeyedUnarchiver::open(c.bytes, "deviceObject"), nullptr) << c.name;
  }
  // Within the limits the same shapes pass.
  EXPECT_EQ(KeyedUnarchiver::archiveLimits().refusal(nestedArrays(16, 1)), "");
  EXPECT_EQ(KeyedUnarchiver::archiveLimits().refusal(nestedArrays(8, 3)), "");  // 3280 nodes
}

}  // namespace
