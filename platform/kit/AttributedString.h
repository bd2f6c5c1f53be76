#pragma once
// Text made of runs, each with its own optional font, colour, background and underline.
#include <optional>
#include <string>
#include <vector>

#include "Font.h"

typedef struct _PangoAttrList PangoAttrList;

namespace kit {

struct TextAttributes {
  std::optional<Font> font;
  std::optional<Color> color;
  std::optional<Color> background;
  bool underline = false;
};

class AttributedString {
 public:
  struct Run {
    size_t start;  // byte offset into text()
    size_t length;
    TextAttributes attributes;
  };

  AttributedString() = default;
  // One run of plain text (no attributes of its own).
  AttributedString(std::string text) { append(std::move(text)); }

  AttributedString& append(std::string text, TextAttributes attributes = {});
  // Sets `attributes` over the whole text (the colour of a button title, for example), keeping
  // what each run sets that `attributes` leaves unset.
  void applyToAll(const TextAttributes& attributes);

  const std::string& text() const { return text_; }
  const std::vector<Run>& runs() const { return runs_; }
  bool empty() const { return text_.empty(); }
  // The attributes of the first run; empty for empty text.
  TextAttributes firstAttributes() const { return runs_.empty() ? TextAttributes{} : runs_.front().attributes; }

  // Pango attributes of the runs; the caller unrefs the list.
  PangoAttrList* pangoAttributes() const;

 private:
  std::string text_;
  std::vector<Run> runs_;
};

}  // namespace kit
