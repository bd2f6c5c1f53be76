// Text fitting and drawing operations of the app-wide state.
#include <cairo.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "GlobalVariableClass.h"

namespace {

// U8_NEXT moves i past one whole sequence and sets c negative when the bytes are ill-formed, so
// the first bad sequence ends the scan. Empty text counts as valid.
bool isUtf8(const char* text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  const int32_t length = static_cast<int32_t>(std::strlen(text));
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

cairo_text_extents_t extentsOf(cairo_t* context, const std::string& text) {
  cairo_text_extents_t extents{};
  cairo_text_extents(context, text.c_str(), &extents);
  return extents;
}

void drawLine(cairo_t* context, const std::string& text, int x, double baseline) {
  cairo_move_to(context, x, baseline);
  cairo_show_text(context, text.c_str());
}

}  // namespace

// Text that fits with a margin of 10 comes back unchanged. Otherwise k grows to the first
// character count whose prefix no longer fits, and three characters are given up for the dots: if
// 7 characters fit and 8 do not, k is 8 and the result is 5 characters plus "...". When k is below
// 3 only the dots remain. Counting code points keeps a multi-byte character from being split.
std::string GlobalVariableClass::fittedFieldText(const std::string& text, double fieldWidth, double fieldHeight,
                                                 const std::function<double(const std::string&, double)>& measureWidth) {
  const double fontSize = 0.65 * fieldHeight;
  if (measureWidth(text, fontSize) + 10 <= fieldWidth) return text;
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  const int32_t characters = unicode.countChar32();
  const auto prefix = [&](int32_t count) {
    std::string out;
    unicode.tempSubString(0, unicode.moveIndex32(0, std::max(count, 0))).toUTF8String(out);
    return out;
  };
  int32_t k = 0;
  while (k < characters && measureWidth(prefix(k), fontSize) + 10 < fieldWidth) ++k;
  return (k >= 3 ? prefix(k - 3) : std::string()) + "...";
}

bool GlobalVariableClass::DrawCairoTextToRect(cairo_t* context, const char* text, int x, int y, int width, int height,
                                              double fontSize) {
  if (!context || !text || width <= 0 || height <= 0 || fontSize <= 0) return false;
  // Cairo takes UTF-8 only: meter text (Windows-1252) would put the context in an error state.
  std::string remaining = isUtf8(text) ? std::string(text) : convertCharToString(text);
  cairo_set_font_size(context, fontSize);
  cairo_text_extents_t extents = extentsOf(context, remaining);
  const int bottom = y + height;
  const int right = x + width;
  // Cairo positions text by its baseline, so the first line is lowered by the measured height to
  // sit below y.
  double baseline = std::trunc(y + extents.height);
  constexpr size_t kLineBuffer = 199;
  for (;;) {
    if (x + extents.x_advance < right && baseline < bottom) {
      drawLine(context, remaining, x, baseline);
      return true;
    }
    const double share = extents.x_advance > 0 ? width / extents.x_advance : 1.0;
    // Estimates how many bytes fit from the average advance: 50 bytes that are 200 wide in a width
    // of 100 give n = 25, and the break is the last blank in those 25.
    const size_t n = static_cast<size_t>(std::clamp(std::trunc(remaining.size() * share), 0.0, double{kLineBuffer}));
    const size_t blank = remaining.substr(0, n).rfind(' ');
    // No blank to break at (or one only at the very start, which would make no progress).
    if (blank == std::string::npos || blank == 0 || n + 1 >= remaining.size()) {
      drawLine(context, remaining, x, baseline);
      return true;
    }
    drawLine(context, remaining.substr(0, blank), x, baseline);
    // As blank is above 0 here, the text shrinks on each pass and the loop must end.
    remaining.erase(0, blank);  // the next line starts with the blank
    if (remaining.empty()) return true;
    baseline += extents.height;
    // Lines below the rectangle are dropped, and the result is still true: false is kept for
    // unusable arguments.
    if (baseline > bottom) return true;
    extents = extentsOf(context, remaining);
  }
}

// Formats a sample number and looks at the result, so the answer (44 is the comma, 46 the point)
// follows whatever convert() really writes.
int GlobalVariableClass::decimalSeparatorChar() {
  return convert(1.123, 1).find(',') != std::string::npos ? 44 : 46;
}
