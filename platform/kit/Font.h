#pragma once
// A font by family, size in points and weight/slant, resolved through fontconfig ("Helvetica"
// resolves to Nimbus Sans through the suite's fonts.conf).
#include <string>

#include "Geometry.h"

typedef struct _PangoFontDescription PangoFontDescription;

namespace kit {

class Font {
 public:
  Font() = default;
  Font(std::string family, double size, bool bold = false, bool italic = false)
      : family_(std::move(family)), size_(size), bold_(bold), italic_(italic) {}

  // The fonts the screens use by name ("Helvetica 12", "Helvetica Bold 16").
  static Font helvetica(double size) { return Font("Helvetica", size); }
  static Font helveticaBold(double size) { return Font("Helvetica", size, true); }
  // The toolkit's default control font.
  static Font systemFont() { return helvetica(13); }

  const std::string& family() const { return family_; }
  double size() const { return size_; }
  bool bold() const { return bold_; }
  bool italic() const { return italic_; }
  Font withSize(double size) const { return Font(family_, size, bold_, italic_); }

  // Size of one line of `text` in this font (no wrapping).
  Size measure(const std::string& text) const;
  // Height of one line (ascent plus descent).
  double lineHeight() const;
  // Height of the capital letters above the baseline (the ink of "H").
  double capHeight() const;

  // A new Pango description; the caller frees it with pango_font_description_free.
  PangoFontDescription* pangoDescription() const;

  bool operator==(const Font&) const = default;

 private:
  std::string family_ = "Helvetica";
  double size_ = 12;
  bool bold_ = false;
  bool italic_ = false;
};

}  // namespace kit
