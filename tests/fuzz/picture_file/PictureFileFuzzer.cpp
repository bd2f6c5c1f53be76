// Feeds arbitrary bytes to the decoder of chosen pictures, as a JPEG and as a PNG: whatever it
// takes must be a picture within the kit's bound a side.
#include <cstddef>
#include <cstdint>
#include <string>

#include "PictureFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (kit::PictureFile::Kind kind : {kit::PictureFile::Kind::Jpeg, kit::PictureFile::Kind::Png}) {
    std::string reason;
    std::shared_ptr<kit::Image> image = kit::PictureFile::decode(bytes, kind, &reason);
    if (image == nullptr && reason.empty()) __builtin_trap();
    if (image != nullptr && (image->size().width > kit::Image::kMaxSide || image->size().height > kit::Image::kMaxSide ||
                             image->size().width < 1 || image->size().height < 1))
      __builtin_trap();
  }
  return 0;
}
