/*
 * Feeds cairo's PNG stream reader from a string in memory, through a cursor that lives on the
 * stack for that one call.
 */
#include "PngBytes.h"

#include <cairo.h>

#include <cstring>

namespace kit {
namespace {

struct PngReader {
  const std::string& bytes;
  size_t at = 0;
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
  PngReader& reader = *static_cast<PngReader*>(closure);
  // at never passes the size, so the subtraction cannot wrap; a short remainder is refused whole.
  if (reader.bytes.size() - reader.at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, reader.bytes.data() + reader.at, length);
  reader.at += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

cairo_surface_t* surfaceFromPngBytes(const std::string& bytes) {
  PngReader reader{bytes};
  return cairo_image_surface_create_from_png_stream(readPng, &reader);
}

}  // namespace kit
