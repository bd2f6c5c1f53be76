/*
 * Keeps the program's pictures in one shared list and writes a picture to image files at one and
 * two times its size. Constructing a Registration adds a picture to the list. writePicture runs
 * writeScaled once per scale, which draws on a cairo surface in memory, picks the encoder by the
 * name's extension and moves the finished file into place. Failures come back as false with the
 * reason in error.
 */
#include "Picture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace imagegen {

Registry& Registry::shared() {
  // Built on the first call, so a Registration constructed during static initialisation finds the
  // list ready, whatever order the source files are initialised in.
  static Registry registry;
  return registry;
}

void Registry::add(Picture picture) { pictures_.push_back(std::move(picture)); }

Registration::Registration(const char* name, int width, int height, DrawPicture draw) {
  Registry::shared().add(Picture{name, width, height, std::move(draw)});
}

namespace {

std::string lowerExtension(const std::string& name) {
  std::string extension = std::filesystem::path(name).extension().string();
  // The cast matters because tolower is undefined for negative char values.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

bool saveWithPixbuf(cairo_surface_t* surface, int width, int height, const std::string& path, const char* type,
                    std::string& error) {
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, width, height);
  if (!pixbuf) {
    error = "cannot convert the drawing";
    return false;
  }
  GError* failure = nullptr;
  const bool saved = std::string(type) == "jpeg"
                         ? gdk_pixbuf_save(pixbuf, path.c_str(), type, &failure, "quality", "92", nullptr)
                         : gdk_pixbuf_save(pixbuf, path.c_str(), type, &failure, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    // The message belongs to the GError, so it is copied before the error is freed.
    error = failure ? failure->message : "cannot save";
    if (failure) g_error_free(failure);
  }
  return saved;
}

// The name of the picture drawn at `scale` times its size: "name@2x.png" beside "name.png".
std::string scaledName(const std::string& name, int scale) {
  if (scale == 1) return name;
  const std::filesystem::path path(name);
  return path.stem().string() + "@" + std::to_string(scale) + "x" + path.extension().string();
}

bool writeScaled(const Picture& picture, int scale, const std::string& folder, std::string& error) {
  const std::string extension = lowerExtension(picture.name);
  const bool opaque = extension == ".jpg" || extension == ".jpeg" || extension == ".bmp";
  const int width = picture.width * scale, height = picture.height * scale;
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height),
      cairo_surface_destroy);
  // Cairo reports a failed creation through the surface's status, not a null pointer.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    error = "bad size";
    return false;
  }
  cairo_t* cr = cairo_create(surface.get());
  // These formats are saved without transparency; unpainted areas would otherwise come out black.
  if (opaque) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }
  // The drawing code works in unscaled units: at scale 2, x = 10 lands on pixel 20.
  cairo_scale(cr, scale, scale);
  picture.draw(cr, picture.width, picture.height);
  // A cairo context keeps its first error, so one check after drawing covers every call, but it
  // must come before the destroy.
  const cairo_status_t drawn = cairo_status(cr);
  cairo_destroy(cr);
  if (drawn != CAIRO_STATUS_SUCCESS) {
    error = cairo_status_to_string(drawn);
    return false;
  }
  cairo_surface_flush(surface.get());

  const std::string path = (std::filesystem::path(folder) / scaledName(picture.name, scale)).string();
  // Writing beside the target and renaming keeps an existing picture intact if saving fails. The
  // encoder is chosen from extension, as this path ends in ".tmp".
  const std::string temporary = path + ".tmp";
  bool saved = false;
  if (extension == ".png") {
    saved = cairo_surface_write_to_png(surface.get(), temporary.c_str()) == CAIRO_STATUS_SUCCESS;
    if (!saved) error = "cannot write PNG";
  } else if (extension == ".jpg" || extension == ".jpeg") {
    saved = saveWithPixbuf(surface.get(), width, height, temporary, "jpeg", error);
  } else if (extension == ".bmp") {
    saved = saveWithPixbuf(surface.get(), width, height, temporary, "bmp", error);
  } else {
    error = "unknown picture format " + extension;
  }
  if (!saved) {
    std::remove(temporary.c_str());
    return false;
  }
  std::error_code failure;
  std::filesystem::rename(temporary, path, failure);
  if (failure) {
    error = failure.message();
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

// Each picture also at twice its size, for screens drawn at twice the scale (GDK_SCALE=2).
bool writePicture(const Picture& picture, const std::string& folder, std::string& error) {
  // The double size is tried only after the plain one succeeds; if it then fails, the plain file
  // stays.
  return writeScaled(picture, 1, folder, error) && writeScaled(picture, 2, folder, error);
}

}  // namespace imagegen
