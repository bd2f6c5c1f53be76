/*
 * Compresses generated pixel rows into a JPEG held in memory, using libjpeg. encode sets up the
 * compressor, asks the caller's function for one row at a time and returns the finished bytes;
 * filled is encode with a function that repeats one pixel.
 */
#include "JpegEncoder.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

// libjpeg's header needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace vantrel_test {
namespace {

// One scan for the DC coefficients, then one for each AC coefficient of each of three
// components: 190 scans, where a real picture has about ten.
std::vector<jpeg_scan_info> oneScanPerCoefficient() {
  std::vector<jpeg_scan_info> scans;
  // Progressive JPEG lets DC coefficients of several components share a scan, but an AC scan holds
  // one component. The script names components 0 to 2, so it suits three-component pictures.
  scans.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
  for (int component = 0; component < 3; ++component)
    for (int k = 1; k < 64; ++k) scans.push_back({1, {component, 0, 0, 0}, k, k, 0, 0});
  return scans;
}

}  // namespace

std::string JpegEncoder::encode(int width, int height, const Settings& settings, const RowFiller& fill) {
  jpeg_compress_struct encoder;
  jpeg_error_mgr errors;
  // The standard handler exits the process on a fatal error, so encode has no failure result.
  encoder.err = jpeg_std_error(&errors);
  jpeg_create_compress(&encoder);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&encoder, &buffer, &size);
  encoder.image_width = static_cast<JDIMENSION>(width);
  encoder.image_height = static_cast<JDIMENSION>(height);
  encoder.input_components = settings.components;
  encoder.in_color_space = settings.components == 4 ? JCS_CMYK : JCS_RGB;
  // Picks its defaults from in_color_space, so the input format must be set before it, and the
  // sampling factors changed after it.
  jpeg_set_defaults(&encoder);
  jpeg_set_quality(&encoder, settings.quality, TRUE);
  if (settings.fullChroma) {
    for (int c = 0; c < encoder.num_components; ++c) encoder.comp_info[c].h_samp_factor = encoder.comp_info[c].v_samp_factor = 1;
  }
  // libjpeg keeps only a pointer to the script, so the vector must live until compression has
  // finished.
  const std::vector<jpeg_scan_info> script = oneScanPerCoefficient();
  if (settings.scans == Scans::Progressive) jpeg_simple_progression(&encoder);
  if (settings.scans == Scans::OnePerCoefficient) {
    encoder.scan_info = script.data();
    encoder.num_scans = static_cast<int>(script.size());
  }
  jpeg_start_compress(&encoder, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(width) * settings.components);
  while (encoder.next_scanline < encoder.image_height) {
    fill(static_cast<int>(encoder.next_scanline), row.data());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&encoder, rows, 1);
  }
  // Finishing writes the last bytes and sets the final buffer and size. The buffer is not freed by
  // the destroy call, hence the free below.
  jpeg_finish_compress(&encoder);
  jpeg_destroy_compress(&encoder);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

// The number of values in pixel is the step between pixels and must equal settings.components,
// which sizes the row. {10, 20, 30} at width 2 gives 10 20 30 10 20 30.
std::string JpegEncoder::filled(int width, int height, const Settings& settings, std::initializer_list<unsigned char> pixel) {
  const std::vector<unsigned char> one(pixel);
  return encode(width, height, settings, [&](int, unsigned char* row) {
    for (int x = 0; x < width; ++x)
      for (size_t c = 0; c < one.size(); ++c) row[static_cast<size_t>(x) * one.size() + c] = one[c];
  });
}

}  // namespace vantrel_test
