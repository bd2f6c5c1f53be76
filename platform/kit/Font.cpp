/*
 * Hands the font's fields to Pango and measures text through the layouts Graphics sets up, so
 * sizes agree with what is drawn. Line height comes from the layout's logical box, capital height
 * from its ink.
 */
#include "Font.h"

#include <pango/pangocairo.h>

#include "Graphics.h"

namespace kit {

PangoFontDescription* Font::pangoDescription() const {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, family_.c_str());
  // Pango counts in 1/1024 of a unit, so size 12 becomes 12288; an absolute size is not scaled by
  // the context's resolution.
  pango_font_description_set_absolute_size(description, size_ * PANGO_SCALE);
  pango_font_description_set_weight(description, bold_ ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description, italic_ ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return description;
}

Size Font::measure(const std::string& text) const {
  TextStyle style;
  style.font = *this;
  style.lineBreak = LineBreak::Clip;
  return Graphics::measureText(AttributedString(text), style, 0);
}

double Font::lineHeight() const { return measure("Hg").height; }

double Font::capHeight() const {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = Graphics::createLayout(cr);
  PangoFontDescription* description = pangoDescription();
  pango_layout_set_font_description(layout, description);
  pango_layout_set_text(layout, "H", -1);
  PangoRectangle ink{};
  pango_layout_get_extents(layout, &ink, nullptr);
  pango_font_description_free(description);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  // Dividing as a double keeps the fraction: 8800 Pango units give 8.59, not 8.
  return static_cast<double>(ink.height) / PANGO_SCALE;
}

}  // namespace kit
