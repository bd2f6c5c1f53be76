#pragma once
// Laid-out text kept between draws. Laying out and shaping a label is most of what drawing it
// costs, and a view tree draws the same texts again and again: a layout is kept (per thread, the
// least recently used given up first) until its text, its attributes, its font or its width
// change, which makes it another entry. A kept layout is brought up to the cairo context it is
// used on when that context scales, turns or targets another kind of surface than the last one
// (text is laid out without hinting, so a move alone changes nothing), so it draws as a fresh
// layout would.
#include <cairo.h>
#include <cstddef>

#include "Graphics.h"

namespace kit {

class TextLayoutCache {
 public:
  // Entries kept per thread.
  static constexpr size_t kCapacity = 512;

  // The layout of `text` in `style`, `width` wide (width <= 0: one unbounded line); `oneLine`
  // keeps a layout that is not wrapped to one line. The cache owns it; valid until the next call.
  static PangoLayout* layout(cairo_t* cr, const AttributedString& text, const TextStyle& style, double width,
                             bool oneLine);

  // Entries held by this thread's cache; clear() gives them all up.
  static size_t size();
  static void clear();
};

}  // namespace kit
