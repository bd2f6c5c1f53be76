/*
 * Turns a JPEG or PNG, from a path or from bytes, into an Image, or into a phrase saying why it
 * cannot. load checks the name, reads the file and passes the bytes to decode, which checks the
 * signature and calls the one decoder for that kind. Each decoder holds the header's size against
 * its limits before it decodes pixels. Failure phrases from decode start with a verb, so that load
 * can put "the file" before them.
 */
#include "PictureFile.h"

#include <cairo.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <thread>

// libjpeg's headers need size_t and FILE declared before them.
#include <jerror.h>
#include <jpeglib.h>

#include "Application.h"
#include "PngBytes.h"
#include "VantrelPath.h"

namespace kit {
namespace {

constexpr unsigned char kJpegSignature[] = {0xFF, 0xD8, 0xFF};
constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A JPEG decoder scales by at most an eighth.
constexpr int kMaxJpegScale = 8;

template <size_t N>
bool startsWith(const std::string& bytes, const unsigned char (&signature)[N]) {
  return bytes.size() >= N && std::memcmp(bytes.data(), signature, N) == 0;
}

std::string sizeText(long long width, long long height) {
  return "is a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// ---- JPEG, through libjpeg alone

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// the decoding function. Nothing between that function and the jump has a destructor to run.
struct JpegGuard {
  jpeg_error_mgr errors;  // first: libjpeg hands this pointer back
  jmp_buf jump;
  char reason[JMSG_LENGTH_MAX];
};

// The cast holds because errors is the first member of JpegGuard. The jump is valid only while
// decodeJpeg, which set it up, is still running.
[[noreturn]] void jumpBack(j_common_ptr common, const char* reason) {
  auto* guard = reinterpret_cast<JpegGuard*>(common->err);
  std::snprintf(guard->reason, sizeof guard->reason, "%s", reason);
  std::longjmp(guard->jump, 1);
}

[[noreturn]] void jpegFailed(j_common_ptr common) {
  const int code = common->err->msg_code;
  jumpBack(common, code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE
                       ? "is a JPEG picture that needs more memory to decode than a picture may take"
                       : "is a damaged JPEG picture");
}

// Warnings about damaged data are not printed; the decoder goes on as it can.
void jpegQuiet(j_common_ptr) {}

// Called as the decoder reads on; a file of endless scans is stopped.
void jpegProgress(j_common_ptr common) {
  const auto* decoder = reinterpret_cast<j_decompress_ptr>(common);
  // Scan 100 still passes; scan 101 ends the decode by the same jump as a fatal error.
  if (decoder->input_scan_number > PictureFile::kMaxJpegScans) jumpBack(common, "is a JPEG picture of too many scans");
}

// The smallest power-of-two fraction that brings both sides within Image::kMaxSide.
int jpegScale(long long width, long long height) {
  // Sides are rounded up, as libjpeg rounds its scaled output. Were the limit 4000, a width of
  // 10000 would go 10000, 5000, 2500 and give 4. The result stops at 8 even if a side is still too
  // long, so decodeJpeg refuses such pictures first.
  int scale = 1;
  while (scale < kMaxJpegScale && ((width + scale - 1) / scale > Image::kMaxSide || (height + scale - 1) / scale > Image::kMaxSide))
    scale *= 2;
  return scale;
}

// Adobe's CMYK is stored inverted.
void cmykRowToSurface(const JSAMPLE* in, unsigned char* out, unsigned width, bool inverted) {
  auto* pixels = reinterpret_cast<uint32_t*>(out);
  for (unsigned x = 0; x < width; ++x, in += 4) {
    // k and the channels are amounts of light here, 255 meaning no ink. An inverted pixel of 255,
    // 128, 0 with k 128 becomes 128, 64, 0.
    const unsigned k = inverted ? in[3] : 255 - in[3];
    const auto channel = [&](unsigned v) { return (inverted ? v : 255 - v) * k / 255; };
    pixels[x] = (channel(in[0]) << 16) | (channel(in[1]) << 8) | channel(in[2]);
  }
}

// Decodes a JPEG into an RGB surface; null with the reason. The header is read and checked
// before any pixel is decoded.
cairo_surface_t* decodeJpeg(const std::string& bytes, std::string& reason) {
  jpeg_decompress_struct decoder;
  JpegGuard guard;
  jpeg_progress_mgr progress{};
  // Volatile because it is assigned after setjmp and read after the jump; a plain local would have
  // an indeterminate value there.
  cairo_surface_t* volatile surface = nullptr;
  decoder.err = jpeg_std_error(&guard.errors);
  guard.errors.error_exit = jpegFailed;
  guard.errors.output_message = jpegQuiet;
  guard.reason[0] = '\0';
  // Any libjpeg failure below lands here, and so does a failed surface. It must be set up before
  // the first libjpeg call, since that call may already fail.
  if (setjmp(guard.jump)) {
    jpeg_destroy_decompress(&decoder);
    if (surface != nullptr) cairo_surface_destroy(surface);
    reason = guard.reason;
    return nullptr;
  }
  jpeg_create_decompress(&decoder);
  // The memory limit and the progress hook go in after jpeg_create_decompress, which clears the
  // struct apart from err and creates mem.
  decoder.mem->max_memory_to_use = PictureFile::kMaxJpegDecoderBytes;
  progress.progress_monitor = jpegProgress;
  decoder.progress = &progress;
  // libjpeg reads from these bytes in place, so they must stay unchanged until the decoder is
  // destroyed.
  jpeg_mem_src(&decoder, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&decoder, TRUE);

  const long long width = decoder.image_width, height = decoder.image_height;
  const bool tooLong = width > static_cast<long long>(kMaxJpegScale) * Image::kMaxSide ||
                       height > static_cast<long long>(kMaxJpegScale) * Image::kMaxSide;
  // A picture of 8000 x 6000 is 48 million pixels and within the pixel limit; 10000 x 6000 is 60
  // million and over it. When both limits are broken, the reason names the side.
  if (tooLong || width * height > PictureFile::kMaxJpegPixels) {
    jpeg_destroy_decompress(&decoder);
    reason = sizeText(width, height) +
             (tooLong ? ", longer than " + std::to_string(kMaxJpegScale * Image::kMaxSide) + " a side"
                      : ", more than " + std::to_string(PictureFile::kMaxJpegPixels / 1'000'000) + " million");
    return nullptr;
  }
  decoder.scale_num = 1;
  decoder.scale_denom = static_cast<unsigned>(jpegScale(width, height));
  // libjpeg turns YCCK into CMYK but not CMYK into RGB, so these pictures take a detour through a
  // row buffer.
  const bool cmyk = decoder.jpeg_color_space == JCS_CMYK || decoder.jpeg_color_space == JCS_YCCK;
  // Straight into the surface's pixels: cairo's RGB24 is a native-endian 0x00RRGGBB word.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  decoder.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
#else
  decoder.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_XRGB;
#endif
  jpeg_start_decompress(&decoder);

  const unsigned outWidth = decoder.output_width, outHeight = decoder.output_height;
  surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(outWidth), static_cast<int>(outHeight));
  // Jumping back shares the cleanup above, which also destroys a surface in an error status.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) jumpBack(reinterpret_cast<j_common_ptr>(&decoder), "is too large a picture");
  cairo_surface_flush(surface);
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // The row belongs to the decoder's image pool and is freed with it, on the jump path too.
  JSAMPARRAY cmykRow = cmyk ? (*decoder.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decoder), JPOOL_IMAGE, outWidth * 4, 1)
                            : nullptr;
  while (decoder.output_scanline < outHeight) {
    // Worked out before the read, because jpeg_read_scanlines advances output_scanline. The stride
    // may be wider than the pixels of a row.
    unsigned char* out = pixels + static_cast<size_t>(decoder.output_scanline) * stride;
    JSAMPROW row = cmyk ? cmykRow[0] : out;
    jpeg_read_scanlines(&decoder, &row, 1);
    if (cmyk) cmykRowToSurface(cmykRow[0], out, outWidth, decoder.saw_Adobe_marker);
  }
  jpeg_finish_decompress(&decoder);
  jpeg_destroy_decompress(&decoder);
  cairo_surface_mark_dirty(surface);
  return surface;
}

// ---- PNG, through cairo's reader

uint32_t bigEndian32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  // Without the unsigned cast, a byte of 0x80 or more could sign-extend and overwrite the higher
  // bits. The bytes 00 00 04 B0 give 1200. The caller must ensure that four bytes follow at.
  for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Decodes a PNG; null with the reason. Its size comes from the header chunk, which the format
// puts first, before any pixel is decoded.
cairo_surface_t* decodePng(const std::string& bytes, std::string& reason) {
  constexpr size_t kHeaderChunk = sizeof kPngSignature;
  // After the 8 signature bytes come a 4-byte length, the 4-byte type and 13 bytes of data, so at
  // least 29 bytes are needed. Width then starts at byte 16 and height at byte 20. The size test
  // comes first to keep the reads in range.
  if (bytes.size() < kHeaderChunk + 8 + 13 || bytes.compare(kHeaderChunk + 4, 4, "IHDR") != 0) {
    reason = "is a damaged PNG picture";
    return nullptr;
  }
  const uint32_t width = bigEndian32(bytes, kHeaderChunk + 8), height = bigEndian32(bytes, kHeaderChunk + 12);
  // Compared unsigned, so a size with its top bit set counts as huge, not negative.
  if (width > static_cast<uint32_t>(Image::kMaxSide) || height > static_cast<uint32_t>(Image::kMaxSide)) {
    reason = sizeText(width, height) + ", larger than " + std::to_string(Image::kMaxSide) + " a side";
    return nullptr;
  }
  cairo_surface_t* surface = surfaceFromPngBytes(bytes);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) return surface;
  cairo_surface_destroy(surface);
  reason = "is a damaged PNG picture";
  return nullptr;
}

const char* kindName(PictureFile::Kind kind) { return kind == PictureFile::Kind::Jpeg ? "JPEG" : "PNG"; }

std::string lowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "/a.b/photo" has no extension, while
  // "/a/Photo.JPG" gives "jpg".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return extension;
}

}  // namespace

std::optional<PictureFile::Kind> PictureFile::kindOfName(const std::string& path) {
  const std::string extension = lowerExtension(path);
  if (extension == "jpg" || extension == "jpeg") return Kind::Jpeg;
  if (extension == "png") return Kind::Png;
  return std::nullopt;
}

std::optional<PictureFile::Kind> PictureFile::kindOfBytes(const std::string& bytes) {
  if (startsWith(bytes, kJpegSignature)) return Kind::Jpeg;
  if (startsWith(bytes, kPngSignature)) return Kind::Png;
  return std::nullopt;
}

std::shared_ptr<Image> PictureFile::load(const std::string& path, Kind kind, std::string* reason) {
  std::string bytes, why;
  std::shared_ptr<Image> image;
  // A name of neither kind gives an empty optional, which equals no kind, so it is refused here
  // before the file is opened. This phrase starts with "'s" and takes no space after "the file";
  // the others get one below.
  if (kindOfName(path) != kind) {
    why = kind == Kind::Jpeg ? "'s name does not end in .jpg or .jpeg" : "'s name does not end in .png";
  } else if (vantrel::readSmallFile(path, bytes, kMaxFileBytes, &why) && (image = decode(bytes, kind, &why))) {
    return image;
  } else {
    why = " " + why;
  }
  if (reason != nullptr) *reason = "the file" + why;
  return nullptr;
}

void PictureFile::loadOffMainThread(const std::string& path, Kind kind, Loaded done) {
  // The thread holds its own copies because it outlives this call. Nothing joins or cancels it, so
  // whatever done refers to must still be there when it runs.
  std::thread([path, kind, done = std::move(done)]() mutable {
    std::string reason;
    std::shared_ptr<Image> picture = load(path, kind, &reason);
    Application::performOnMainThread([picture = std::move(picture), reason = std::move(reason), done = std::move(done)] {
      done(picture, reason);
    });
  }).detach();
}

std::shared_ptr<Image> PictureFile::decode(const std::string& bytes, Kind kind, std::string* reason) {
  std::string why;
  cairo_surface_t* surface = nullptr;
  if (kindOfBytes(bytes) != kind) {
    why = std::string("is not a ") + kindName(kind) + " picture";
  } else {
    surface = kind == Kind::Jpeg ? decodeJpeg(bytes, why) : decodePng(bytes, why);
  }
  if (surface == nullptr) {
    if (reason != nullptr) *reason = why;
    return nullptr;
  }
  return std::make_shared<Image>(surface);
}

}  // namespace kit
