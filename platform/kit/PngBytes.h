#pragma once
// A PNG held in memory, decoded by cairo's reader.
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace kit {

// The picture of the PNG `bytes`, or a surface in an error status when they are no whole PNG
// (the caller checks cairo_surface_status and destroys the surface either way).
cairo_surface_t* surfaceFromPngBytes(const std::string& bytes);

}  // namespace kit
