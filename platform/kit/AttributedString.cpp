/*
 * Keeps one text with a list of runs, each a byte range carrying its own attributes, and turns
 * them into Pango attributes on request. Appending adds runs back to back, so each range stays
 * correct as the text grows.
 */
#include "AttributedString.h"

#include <pango/pango.h>

namespace kit {
namespace {
// Maps 0 to 1 onto Pango's 16-bit range with rounding: 0.5 gives 32768, and 1.5 is clamped to
// 65535.
guint16 channel(double value) { return static_cast<guint16>(std::clamp(value, 0.0, 1.0) * 65535 + 0.5); }

void insert(PangoAttrList* list, PangoAttribute* attribute, size_t start, size_t length) {
  // Pango counts in bytes and excludes the end index. The list takes ownership of the attribute.
  attribute->start_index = static_cast<guint>(start);
  attribute->end_index = static_cast<guint>(start + length);
  pango_attr_list_insert(list, attribute);
}

void addColor(PangoAttrList* list, const Color& c, bool background, size_t start, size_t length) {
  PangoAttribute* rgb = background ? pango_attr_background_new(channel(c.red), channel(c.green), channel(c.blue))
                                   : pango_attr_foreground_new(channel(c.red), channel(c.green), channel(c.blue));
  insert(list, rgb, start, length);
  // Pango's colour attributes carry no alpha, so it goes in as a second attribute over the same
  // range.
  PangoAttribute* alpha = background ? pango_attr_background_alpha_new(channel(c.alpha))
                                     : pango_attr_foreground_alpha_new(channel(c.alpha));
  insert(list, alpha, start, length);
}
}  // namespace

AttributedString& AttributedString::append(std::string text, TextAttributes attributes) {
  if (text.empty()) return *this;
  // The start is taken before the text grows: "ab" then "cde" gives runs 0+2 and 2+3.
  runs_.push_back(Run{text_.size(), text.size(), std::move(attributes)});
  text_ += text;
  return *this;
}

void AttributedString::applyToAll(const TextAttributes& attributes) {
  for (Run& run : runs_) {
    if (attributes.font) run.attributes.font = attributes.font;
    if (attributes.color) run.attributes.color = attributes.color;
    if (attributes.background) run.attributes.background = attributes.background;
    // Underline can only be switched on here; unset fields keep each run's own value.
    run.attributes.underline = run.attributes.underline || attributes.underline;
  }
}

PangoAttrList* AttributedString::pangoAttributes() const {
  PangoAttrList* list = pango_attr_list_new();
  for (const Run& run : runs_) {
    const TextAttributes& a = run.attributes;
    if (a.font) {
      PangoFontDescription* description = a.font->pangoDescription();
      insert(list, pango_attr_font_desc_new(description), run.start, run.length);
      // The attribute made its own copy of the description.
      pango_font_description_free(description);
    }
    if (a.color) addColor(list, *a.color, false, run.start, run.length);
    if (a.background) addColor(list, *a.background, true, run.start, run.length);
    if (a.underline) insert(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), run.start, run.length);
  }
  // The caller owns the list and has to unref it.
  return list;
}

}  // namespace kit
