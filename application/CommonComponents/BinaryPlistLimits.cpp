/*
 * Judges a binary property list in three passes that share the state of one Walk object. The
 * trailer gives the field sizes, the object count and the table position; the offset table then
 * leads to each object; the collected references are finally followed from the top object. A pass
 * returns an empty string to go on, or a reason that ends the walk. The order is fixed, because
 * later passes index with values that earlier ones have checked.
 */
#include "BinaryPlistLimits.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::string_view kMagic = "bplist00";
constexpr size_t kTrailerSize = 32;

// The caller makes sure that at + width stays inside bytes and that width is at most 8. The cast
// keeps a byte above 0x7F from being sign-extended. Bytes 01 02 give 258.
uint64_t bigEndian(std::string_view bytes, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A sum above cap becomes cap + 1, so it does not wrap (for a cap below the uint64_t maximum) and
// still fails the caller's test. With cap 10, 7 + 3 gives 10 and 7 + 5 gives 11.
uint64_t saturatingAdd(uint64_t a, uint64_t b, uint64_t cap) { return a > cap - std::min(b, cap) ? cap + 1 : a + b; }

// One object of the file: its payload bytes and where its references sit in the flat list.
struct Object {
  uint64_t payload = 0;
  size_t firstRef = 0;
  size_t refCount = 0;
};

class Walk {
 public:
  Walk(std::string_view bytes, const BinaryPlistLimits& limits) : bytes_(bytes), limits_(limits) {}

  std::string run() {
    std::string reason = readTrailer();
    if (reason.empty()) reason = readObjects();
    if (reason.empty()) reason = measureTree();
    return reason;
  }

 private:
  std::string readTrailer() {
    if (bytes_.size() < kMagic.size() + kTrailerSize || bytes_.substr(0, kMagic.size()) != kMagic)
      return "not a binary property list";
    const size_t t = bytes_.size() - kTrailerSize;
    offsetSize_ = static_cast<unsigned char>(bytes_[t + 6]);
    refSize_ = static_cast<unsigned char>(bytes_[t + 7]);
    objectCount_ = bigEndian(bytes_, t + 8, 8);
    top_ = bigEndian(bytes_, t + 16, 8);
    tableOffset_ = bigEndian(bytes_, t + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return "bad trailer sizes";
    if (objectCount_ == 0 || objectCount_ > limits_.maxObjects) return "object count out of range";
    if (top_ >= objectCount_) return "top object outside the file";
    // Testing tableOffset_ > t first keeps the subtraction from wrapping, and dividing the room
    // avoids a product that could overflow: 100 bytes hold 33 entries of 3 bytes.
    if (tableOffset_ < kMagic.size() || tableOffset_ > t || (t - tableOffset_) / offsetSize_ < objectCount_)
      return "offset table outside the file";
    return {};
  }

  // A length that follows a marker: its low four bits, or an integer object when they are 15.
  bool readLength(size_t& at, unsigned info, uint64_t& length) const {
    if (info != 0xF) {
      length = info;
      return true;
    }
    if (at >= tableOffset_) return false;
    const auto marker = static_cast<unsigned char>(bytes_[at++]);
    if ((marker >> 4) != 0x1 || (marker & 0xF) > 3) return false;
    // Marker 0x11 announces 2 bytes and 0x13 announces 8, the widest that a uint64_t can take.
    const size_t width = size_t{1} << (marker & 0xF);
    if (tableOffset_ - at < width) return false;
    length = bigEndian(bytes_, at, width);
    at += width;
    return true;
  }

  // Compares against the room left before the offset table instead of adding, so a huge length
  // cannot wrap past the test.
  bool fits(size_t at, uint64_t length) const { return at <= tableOffset_ && tableOffset_ - at >= length; }

  std::string readObject(uint64_t offset, Object& object) {
    if (offset < kMagic.size() || offset >= tableOffset_) return "object outside the file";
    size_t at = static_cast<size_t>(offset);
    const auto marker = static_cast<unsigned char>(bytes_[at++]);
    const unsigned type = marker >> 4, info = marker & 0xF;
    uint64_t length = 0;
    switch (type) {
      case 0x0:
        return {};
      case 0x1:  // integer
      case 0x2:  // real
        return info <= 4 && fits(at, uint64_t{1} << info) ? std::string() : "short number";
      case 0x3:  // date
        return fits(at, 8) ? std::string() : "short date";
      case 0x8:  // UID
        return fits(at, info + 1u) ? std::string() : "short UID";
      case 0x4:  // data
      case 0x5:  // ASCII text
      case 0x6:  // UTF-16 text
      case 0x7: {
        if (!readLength(at, info, length)) return "bad length";
        const uint64_t units = type == 0x6 ? 2 : 1;
        // The division comes first so that length * units, and the payload product below, cannot
        // overflow.
        if (length > tableOffset_ / units || !fits(at, length * units)) return "text or data outside the file";
        // A UTF-16 unit needs at most 3 bytes in UTF-8, and a surrogate pair 4 for its two units,
        // so 10 units are counted as 30 bytes.
        object.payload = length * (type == 0x6 ? 3 : 1);  // UTF-16 grows when decoded to UTF-8
        return {};
      }
      case 0xA:  // array
      case 0xB:  // ordered set
      case 0xC:  // set
      case 0xD: {  // dictionary: keys, then values
        if (!readLength(at, info, length)) return "bad length";
        const uint64_t refs = type == 0xD ? 2 * length : length;
        if (refs > limits_.maxNodes || !fits(at, refs * refSize_)) return "references outside the file";
        // The flat list is shared by all containers, so this bounds the references of the whole
        // file.
        if (refs_.size() + refs > limits_.maxNodes) return "too many references";
        object.firstRef = refs_.size();
        object.refCount = static_cast<size_t>(refs);
        for (uint64_t r = 0; r < refs; ++r) {
          const uint64_t ref = bigEndian(bytes_, at + static_cast<size_t>(r) * refSize_, refSize_);
          // measureTree() indexes its arrays with these numbers without a further test.
          if (ref >= objectCount_) return "reference to no object";
          refs_.push_back(static_cast<uint32_t>(ref));
        }
        return {};
      }
      default:
        return "unknown object kind";
    }
  }

  std::string readObjects() {
    // The count was held to maxObjects before this allocation. Objects that the top one never
    // reaches are checked as well.
    objects_.resize(static_cast<size_t>(objectCount_));
    for (uint64_t i = 0; i < objectCount_; ++i) {
      const uint64_t offset = bigEndian(bytes_, static_cast<size_t>(tableOffset_ + i * offsetSize_), offsetSize_);
      std::string reason = readObject(offset, objects_[static_cast<size_t>(i)]);
      if (!reason.empty()) return reason;
    }
    return {};
  }

  // Depth-first from the top object with an explicit stack; a node is measured when all its
  // children are. A reference back to a node on the stack is a cycle.
  std::string measureTree() {
    // kOpen marks a node on the current path. kDone means its depth, nodes and payload are final,
    // so a shared object is walked once and its totals are reused.
    enum State : uint8_t { kNew, kOpen, kDone };
    std::vector<State> state(objects_.size(), kNew);
    std::vector<uint32_t> depth(objects_.size(), 0);
    std::vector<uint64_t> nodes(objects_.size(), 0), payload(objects_.size(), 0);
    struct Frame {
      uint32_t object;
      size_t nextRef;
    };
    std::vector<Frame> stack{{static_cast<uint32_t>(top_), 0}};
    state[top_] = kOpen;
    while (!stack.empty()) {
      Frame& frame = stack.back();
      const Object& object = objects_[frame.object];
      if (frame.nextRef < object.refCount) {
        const uint32_t child = refs_[object.firstRef + frame.nextRef++];
        if (state[child] == kOpen) return "reference cycle";
        if (state[child] == kNew) {
          // The stack is the path from the top object, so its size is the current depth: with
          // maxDepth 16, a 17th level is refused.
          if (stack.size() >= limits_.maxDepth) return "nested too deeply";
          state[child] = kOpen;
          // This may move the stack's storage, so frame must not be used again in this round.
          stack.push_back({child, 0});
        }
        continue;
      }
      const uint32_t id = frame.object;
      uint32_t childDepth = 0;
      // The node counts itself, then adds each child once per reference. An array that names one
      // 10-byte string three times gets 4 nodes, 30 bytes and depth 2.
      uint64_t count = 1, bytes = object.payload;
      for (size_t r = 0; r < object.refCount; ++r) {
        const uint32_t child = refs_[object.firstRef + r];
        childDepth = std::max(childDepth, depth[child]);
        count = saturatingAdd(count, nodes[child], limits_.maxNodes);
        bytes = saturatingAdd(bytes, payload[child], limits_.maxPayloadBytes);
      }
      depth[id] = childDepth + 1;
      nodes[id] = count;
      payload[id] = bytes;
      // The stack test alone misses finished children: a subtree of depth 10 first met at level 2
      // is not walked again at level 8, yet it makes the tree 17 deep.
      if (depth[id] > limits_.maxDepth) return "nested too deeply";
      if (count > limits_.maxNodes) return "too many nodes once references are followed";
      if (bytes > limits_.maxPayloadBytes) return "too many bytes once references are followed";
      state[id] = kDone;
      stack.pop_back();
    }
    return {};
  }

  std::string_view bytes_;
  // Neither the limits nor the bytes are copied, so both must outlive the walk.
  const BinaryPlistLimits& limits_;
  unsigned offsetSize_ = 0, refSize_ = 0;
  uint64_t objectCount_ = 0, top_ = 0, tableOffset_ = 0;
  std::vector<Object> objects_;
  std::vector<uint32_t> refs_;
};

}  // namespace

std::string BinaryPlistLimits::refusal(std::string_view bytes) const { return Walk(bytes, *this).run(); }
