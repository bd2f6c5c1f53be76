#pragma once
// Texts drawn in a frame too small for them. A text that does not fit is cut, ellipsised or
// clipped where it is drawn, which a translation longer than the English easily causes; with a
// reporter installed, every such drawing is told to it (tests walk the screens in each language
// with one). Without a reporter nothing is measured.
#include <functional>
#include <string>

#include "Geometry.h"

namespace kit {

class View;

struct TextOverflowReport {
  const View* view;  // the view being drawn, or null outside a view's drawing
  std::string text;
  Size frame;   // the room the text was given
  Size needed;  // the room it takes whole
};

class TextOverflow {
 public:
  using Reporter = std::function<void(const TextOverflowReport&)>;

  // Installs the reporter of this thread's drawings (an empty one switches reporting off).
  static void setReporter(Reporter reporter);
  static bool reporting();
  static void report(const TextOverflowReport& report);

  // The view whose drawing runs on this thread, for the reports; set while it draws.
  class Drawing {
   public:
    explicit Drawing(const View* view);
    ~Drawing();
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

   private:
    const View* previous_;
  };
  static const View* drawingView();
};

}  // namespace kit
