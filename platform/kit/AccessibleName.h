#pragma once
// The name a screen reader says for a view, by the same rules on every screen: the name a screen
// gave it (View::setAccessibilityLabel), else what the screen shows for it. A field, a date field
// or a drop-down list is called by the label beside it (to its left or above it, else its caption
// right under it), not by what it holds; a group of radio buttons by its label, and each of its
// buttons by the group's name and its own title ("Reminder sound: Off"), so that two "Off"s of a
// window are told apart; a picture tile without a title by its caption.
#include <string>

namespace kit {

class View;

class AccessibleName {
 public:
  static std::string of(View& view);
  // How a radio button's name joins its group's name and its own title: two "%@" in that order
  // ("%@: %@", the default). The program sets its language's form.
  static void setGroupFormat(const std::string& format);

 private:
  static std::string groupFormat_;
};

}  // namespace kit
