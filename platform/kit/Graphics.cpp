#include "Graphics.h"

#include <pango/pangocairo.h>

#include <cmath>

#include "TextLayoutCache.h"
#include "TextOverflow.h"
#include "XlibPictureCopy.h"

namespace kit {
namespace {
Size layoutSize(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return {static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}
}  // namespace

PangoLayout* Graphics::createLayout(cairo_t* cr) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoContext* context = pango_layout_get_context(layout);
  pango_cairo_context_set_resolution(context, 72);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_layout_context_changed(layout);
  return layout;
}

void Graphics::setColor(const Color& c) const { cairo_set_source_rgba(cr_, c.red, c.green, c.blue, c.alpha); }

void Graphics::fillRect(const Rect& r, const Color& color) const {
  setColor(color);
  cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
  cairo_fill(cr_);
}

void Graphics::strokeRect(const Rect& r, const Color& color, double lineWidth) const {
  setColor(color);
  cairo_set_line_width(cr_, lineWidth);
  cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
  cairo_stroke(cr_);
}

void Graphics::addRoundedRect(const Rect& r, double rx, double ry) const {
  rx = std::min(rx, r.width / 2);
  ry = std::min(ry, r.height / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
    return;
  }
  // Quarter ellipses at the corners, drawn as scaled arcs.
  auto corner = [&](double cx, double cy, double from) {
    cairo_save(cr_);
    cairo_translate(cr_, cx, cy);
    cairo_scale(cr_, rx, ry);
    cairo_arc(cr_, 0, 0, 1, from, from + M_PI / 2);
    cairo_restore(cr_);
  };
  cairo_new_sub_path(cr_);
  corner(r.maxX() - rx, r.y + ry, -M_PI / 2);
  corner(r.maxX() - rx, r.maxY() - ry, 0);
  corner(r.x + rx, r.maxY() - ry, M_PI / 2);
  corner(r.x + rx, r.y + ry, M_PI);
  cairo_close_path(cr_);
}

void Graphics::fillPathWithVerticalGradient(const Rect& r, const std::vector<GradientStop>& stops) const {
  double bottom = flipped_ ? r.maxY() : r.y, top = flipped_ ? r.y : r.maxY();
  cairo_pattern_t* pattern = cairo_pattern_create_linear(0, bottom, 0, top);
  for (const GradientStop& s : stops) {
    cairo_pattern_add_color_stop_rgba(pattern, s.offset, s.color.red, s.color.green, s.color.blue, s.color.alpha);
  }
  cairo_set_source(cr_, pattern);
  cairo_fill(cr_);
  cairo_pattern_destroy(pattern);
}

void Graphics::beginUpright(const Rect& r) const {
  if (flipped_) {
    cairo_translate(cr_, r.x, r.y);
  } else {
    cairo_translate(cr_, r.x, r.maxY());
    cairo_scale(cr_, 1, -1);
  }
}

namespace {
// Half a point of slack: the layout's logical box rounds to Pango units.
constexpr double kFitSlack = 0.5;

// Tells the reporter when `text` does not fit `rect` whole: a line text wider than the rectangle
// (ellipsised or clipped), or a wrapped text taller than it (its last lines cut).
void reportOverflow(const AttributedString& text, const Rect& rect, const TextStyle& style, Size laidOut) {
  const bool wraps = style.lineBreak == LineBreak::WordWrap || style.lineBreak == LineBreak::CharWrap;
  Size needed = wraps ? laidOut : Graphics::measureText(text, style, 0);
  if (needed.width <= rect.width + kFitSlack && needed.height <= rect.height + kFitSlack) return;
  TextOverflow::report({TextOverflow::drawingView(), text.text(), rect.size(), needed});
}
// A clipped text is laid out without a width (so that it is cut, not wrapped or shortened), and
// a layout without a width aligns its lines only with one another: the line is placed in the
// rectangle here.
double clippedLineOffset(const TextStyle& style, double width, double textWidth) {
  if (style.lineBreak != LineBreak::Clip || width <= 0) return 0;
  if (style.alignment == TextAlignment::Center) return (width - textWidth) / 2;
  if (style.alignment == TextAlignment::Right) return width - textWidth;
  return 0;
}
}  // namespace

Size Graphics::drawText(const AttributedString& text, const Rect& rect, const TextStyle& style) const {
  if (text.empty()) return {};
  cairo_save(cr_);
  cairo_rectangle(cr_, rect.x, rect.y, rect.width, rect.height);
  cairo_clip(cr_);
  beginUpright(rect);
  PangoLayout* layout = TextLayoutCache::layout(cr_, text, style, rect.width, true);
  Size size = layoutSize(layout);
  if (TextOverflow::reporting()) reportOverflow(text, rect, style, size);
  double y = 0;
  if (style.vertical == VerticalAlignment::Center) y = (rect.height - size.height) / 2;
  if (style.vertical == VerticalAlignment::Bottom) y = rect.height - size.height;
  cairo_move_to(cr_, clippedLineOffset(style, rect.width, size.width), y);
  setColor(style.color);
  pango_cairo_show_layout(cr_, layout);
  cairo_restore(cr_);
  return size;
}

Size Graphics::measureText(const AttributedString& text, const TextStyle& style, double width) {
  static cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  Size size = layoutSize(TextLayoutCache::layout(cr, text, style, width, false));
  cairo_destroy(cr);
  return size;
}

void Graphics::drawImage(const Image& image, const Rect& rect, double alpha) const {
  Size size = image.size();
  if (size.width <= 0 || size.height <= 0 || rect.isEmpty()) return;
  cairo_save(cr_);
  beginUpright(rect);
  cairo_scale(cr_, rect.width / size.width, rect.height / size.height);
  // Only the picture's rectangle, its edge pixels padded outwards: a stretched picture keeps
  // crisp edges instead of fading into transparency.
  cairo_rectangle(cr_, 0, 0, size.width, size.height);
  cairo_clip(cr_);
  // Where a picture point covers two pixels or more (GDK_SCALE=2), the double-size picture.
  double dx = 1, dy = 0, deviceX = 1, deviceY = 1;
  cairo_user_to_device_distance(cr_, &dx, &dy);
  cairo_surface_get_device_scale(cairo_get_target(cr_), &deviceX, &deviceY);
  cairo_surface_t* source = image.surface();
  // The twin is asked for (and decoded) only where it is drawn.
  cairo_surface_t* twin = std::hypot(dx, dy) * deviceX > 1.5 ? image.doubleSurface() : nullptr;
  if (twin) {
    cairo_scale(cr_, 0.5, 0.5);
    source = twin;
  }
  cairo_set_source_surface(cr_, XlibPictureCopy::forTarget(source, cairo_get_target(cr_)), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
  cairo_paint_with_alpha(cr_, alpha);
  cairo_restore(cr_);
}

}  // namespace kit
