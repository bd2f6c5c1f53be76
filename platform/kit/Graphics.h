#pragma once
// What a view draws with: a cairo context whose user space is the view's own coordinates, plus
// helpers that keep text and pictures upright in views whose y axis grows upwards.
#include <cairo.h>
#include <string>
#include <vector>

#include "AttributedString.h"
#include "Image.h"

typedef struct _PangoLayout PangoLayout;

namespace kit {

enum class TextAlignment { Natural, Left, Center, Right };
enum class LineBreak { WordWrap, CharWrap, Clip, TruncateTail, TruncateHead, TruncateMiddle };
enum class VerticalAlignment { Top, Center, Bottom };

struct TextStyle {
  Font font = Font::helvetica(12);
  Color color = Color::black();
  TextAlignment alignment = TextAlignment::Natural;
  LineBreak lineBreak = LineBreak::WordWrap;
  VerticalAlignment vertical = VerticalAlignment::Top;
};

struct GradientStop {
  double offset;
  Color color;
};

class Graphics {
 public:
  Graphics(cairo_t* cr, bool flipped) : cr_(cr), flipped_(flipped) {}

  cairo_t* cr() const { return cr_; }
  // True when y grows downwards in this view.
  bool flipped() const { return flipped_; }

  void setColor(const Color& color) const;
  void fillRect(const Rect& rect, const Color& color) const;
  void strokeRect(const Rect& rect, const Color& color, double lineWidth = 1) const;
  // Adds a rounded rectangle to the path (radii 0 give a plain rectangle).
  void addRoundedRect(const Rect& rect, double radiusX, double radiusY) const;
  // Fills the current path with a gradient along y from the bottom edge of `rect` (first stop)
  // to its top edge (last stop), as seen on screen; the path is consumed.
  void fillPathWithVerticalGradient(const Rect& rect, const std::vector<GradientStop>& stops) const;

  // Lays out `text` in `rect` and draws it; returns the size the text took.
  Size drawText(const AttributedString& text, const Rect& rect, const TextStyle& style) const;
  // Size `text` would take when laid out `width` wide (width <= 0: one unbounded line).
  static Size measureText(const AttributedString& text, const TextStyle& style, double width);

  // Draws `image` scaled into `rect`, upright, with the given opacity.
  void drawImage(const Image& image, const Rect& rect, double alpha = 1) const;

  // A Pango layout on `cr` set up the kit's way (72 dpi, so a point is a unit; no hinting, so
  // that text measures the same on every surface).
  static PangoLayout* createLayout(cairo_t* cr);

 private:
  // Moves the origin to the visual top-left of `rect` with y growing downwards.
  void beginUpright(const Rect& rect) const;

  cairo_t* cr_;
  bool flipped_;
};

}  // namespace kit
