#include "Font.h"

#include <pango/pangocairo.h>

#include "Graphics.h"

namespace kit {

PangoFontDescription* Font::pangoDescription() const {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, family_.c_str());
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

}  // namespace kit
