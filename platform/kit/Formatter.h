#pragma once
// Checks the text of a field: on every keystroke (a refused edit keeps the field's previous
// text) and once more when editing ends (a refused text keeps the field being edited).
#include <string>

namespace kit {

class Formatter {
 public:
  virtual ~Formatter() = default;
  // `proposed` is the whole text the keystroke would make; `original` the text before it.
  virtual bool isPartialStringValid(const std::string& proposed, const std::string& original) {
    (void)proposed;
    (void)original;
    return true;
  }
  virtual bool isFinalStringValid(const std::string& text) {
    (void)text;
    return true;
  }
};

}  // namespace kit
