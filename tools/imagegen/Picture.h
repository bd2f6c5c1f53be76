// The bundle's pictures are drawn by this generator when the suite is built. Each area of the
// application keeps its pictures in a source file of its own and registers each one with
// VANTREL_PICTURE; the generator writes them all into the bundle's image folder.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

namespace imagegen {

// Draws a picture of width x height pixels; (0, 0) is the top-left corner.
using DrawPicture = std::function<void(cairo_t* cr, int width, int height)>;

struct Picture {
  std::string name;  // file name in the image folder; ".png", ".jpg"/".JPG" or ".bmp" picks the format
  int width = 0;
  int height = 0;
  DrawPicture draw;
};

class Registry {
 public:
  static Registry& shared();
  void add(Picture picture);
  const std::vector<Picture>& pictures() const { return pictures_; }

 private:
  std::vector<Picture> pictures_;
};

struct Registration {
  Registration(const char* name, int width, int height, DrawPicture draw);
};

// Draws one picture and writes it to folder/name (through a temporary name); false with a
// message in error when it cannot.
bool writePicture(const Picture& picture, const std::string& folder, std::string& error);

}  // namespace imagegen

#define VANTREL_PICTURE_CONCAT2(a, b) a##b
#define VANTREL_PICTURE_CONCAT(a, b) VANTREL_PICTURE_CONCAT2(a, b)
// VANTREL_PICTURE("header-bk.png", 1024, 60, [](cairo_t* cr, int w, int h) { ... });
#define VANTREL_PICTURE(name, width, height, ...)                                              \
  static const ::imagegen::Registration VANTREL_PICTURE_CONCAT(vantrelPicture_, __LINE__)( \
      name, width, height, __VA_ARGS__)
