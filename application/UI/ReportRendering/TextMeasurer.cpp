#include "TextMeasurer.h"

#include <string>

#include "Utf8Text.h"

double TextMeasurer::advance(cairo_t* cr, std::string_view text) {
  if (!cr || text.empty()) return 0;
  const std::string drawable = utf8text::drawable(text);
  cairo_text_extents_t extents{};
  cairo_text_extents(cr, drawable.c_str(), &extents);
  return extents.x_advance;
}

double TextMeasurer::advance(cairo_t* cr, std::string_view text, double size) {
  if (!cr) return 0;
  cairo_save(cr);
  cairo_set_font_size(cr, size);
  const double width = advance(cr, text);
  cairo_restore(cr);
  return width;
}
