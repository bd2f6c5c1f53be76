#include "ReportPictures.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "BundleImages.h"
#include "CairoHandles.h"

namespace ReportPictures {
namespace {

const cairo_user_data_key_t kPictureSet{};

// One file's copies, by picture name.
using PictureSet = std::map<std::string, CairoSurfacePtr>;

// The pixels of `source` in a surface of their own. The source is only read: it may be drawn
// on another thread meanwhile.
cairo_surface_t* copyOf(cairo_surface_t* source) {
  const int width = cairo_image_surface_get_width(source), height = cairo_image_surface_get_height(source);
  cairo_surface_t* copy = cairo_image_surface_create(cairo_image_surface_get_format(source), width, height);
  if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) return copy;
  const int from = cairo_image_surface_get_stride(source), to = cairo_image_surface_get_stride(copy);
  const unsigned char* in = cairo_image_surface_get_data(source);
  unsigned char* out = cairo_image_surface_get_data(copy);
  for (int row = 0; row < height; ++row) {
    std::memcpy(out + static_cast<size_t>(row) * to, in + static_cast<size_t>(row) * from, static_cast<size_t>(std::min(from, to)));
  }
  cairo_surface_mark_dirty(copy);
  return copy;
}

}  // namespace

void keepPerFile(cairo_surface_t* pdf) {
  auto* set = new PictureSet();
  if (cairo_surface_set_user_data(pdf, &kPictureSet, set, [](void* data) { delete static_cast<PictureSet*>(data); }) !=
      CAIRO_STATUS_SUCCESS) {
    delete set;
  }
}

cairo_surface_t* picture(cairo_t* cr, const std::string& name) {
  const std::shared_ptr<kit::Image> shared = loadBundleImage(name);
  // The shared picture lives for the run: its surface outlives every drawing.
  if (!shared) return nullptr;
  auto* set = static_cast<PictureSet*>(cairo_surface_get_user_data(cairo_get_target(cr), &kPictureSet));
  if (set == nullptr) return shared->surface();
  CairoSurfacePtr& own = (*set)[name];
  if (!own) own.reset(copyOf(shared->surface()));
  return cairo_surface_status(own.get()) == CAIRO_STATUS_SUCCESS ? own.get() : nullptr;
}

}  // namespace ReportPictures
