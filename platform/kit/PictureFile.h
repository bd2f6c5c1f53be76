#pragma once
// A picture file a person chose (or one the program keeps for them), decoded only as the kind
// its name gives: ".jpg" or ".jpeg" as JPEG, ".png" as PNG, in any case. The file's own first
// bytes must agree with that kind, and only that kind's decoder ever sees it, so a file of
// another kind (a drawing, an archive, a PNG named ".jpg") is refused before anything decodes
// it. Sizes are checked before decoding: the file's bytes, the picture's pixels as its header
// gives them, and the decoder's memory. The largest picture taken still takes seconds to decode
// on a slow computer: a window decodes what a person chose off its thread (loadOffMainThread).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Image.h"

namespace kit {

class PictureFile {
 public:
  enum class Kind { Jpeg, Png };

  // Files above this are not read.
  static constexpr size_t kMaxFileBytes = 20 * 1024 * 1024;
  // A JPEG is decoded scaled down (by a half, a quarter or an eighth) until it fits
  // Image::kMaxSide a side; one that would not fit at an eighth, or that has more pixels than
  // this, is refused. A PNG must fit Image::kMaxSide as it is.
  static constexpr long long kMaxJpegPixels = 50'000'000;
  // A progressive JPEG is read in scans; real ones have about ten.
  static constexpr int kMaxJpegScans = 100;
  // Memory the JPEG decoder may take for a progressive picture's coefficients.
  static constexpr long kMaxJpegDecoderBytes = 256L * 1024 * 1024;

  // The kind the file name gives; none for any other name.
  static std::optional<Kind> kindOfName(const std::string& path);
  // The kind the first bytes show; none when they are of neither.
  static std::optional<Kind> kindOfBytes(const std::string& bytes);

  // Decodes the file at `path` as `kind`, which its name must give too. Null when the name gives
  // another kind, or the file is missing, not a regular file, too large, of another kind by its
  // first bytes, of too many pixels, or damaged; `reason` (when given) then says which, in words
  // that start with "the file" ("the file is not a JPEG picture").
  static std::shared_ptr<Image> load(const std::string& path, Kind kind, std::string* reason = nullptr);
  // As load, on a thread of its own, so that the window goes on drawing and answering while a
  // large picture decodes; `done` then runs on the main thread with the picture, or with null
  // and the reason.
  using Loaded = std::function<void(std::shared_ptr<Image> picture, const std::string& reason)>;
  static void loadOffMainThread(const std::string& path, Kind kind, Loaded done);
  // As load, for bytes already read; `reason` then leaves out "the file" ("is not a JPEG picture").
  static std::shared_ptr<Image> decode(const std::string& bytes, Kind kind, std::string* reason = nullptr);
};

}  // namespace kit
