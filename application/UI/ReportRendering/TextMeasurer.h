#pragma once
// Widths of report texts, measured with the font they are drawn in: the drawing context's own
// face, size and transformation. (Measuring on a separate scratch context at cairo's default size
// would misplace every text drawn at another size.)
#include <cairo.h>

#include <string>
#include <string_view>
#include <vector>

class TextMeasurer {
 public:
  // Advance of `text` in the context's current font, in its user space.
  static double advance(cairo_t* cr, std::string_view text);
  // The same at font size `size`; the context's own size is left as it was.
  static double advance(cairo_t* cr, std::string_view text, double size);
  // `text` in lines no wider than `width` at font size `size`, broken at blanks; a word wider
  // than a line is broken between characters (a line holds at least one).
  static std::vector<std::string> wrap(cairo_t* cr, std::string_view text, double width, double size);
};
