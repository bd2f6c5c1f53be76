#pragma once
// The name a screen reader says for a view, by the same rules on every screen: the name a screen
// gave it (View::setAccessibilityLabel), else what the screen shows for it. A field, a date field
// or a drop-down list is called by the label beside it (to its left or above it, else its caption
// right under it), not by what it holds; a group (radio buttons, a row of a list) by its label or
// the name the screen gave it, and each control in it by the group's name and its own
// ("Reminder sound: Off", "Row 2: Edit"), so that two "Off"s of a window are told apart; a
// picture tile without a title by its caption.
#include <string>

#include "View.h"

namespace kit {

class View;

class AccessibleName {
 public:
  static std::string of(View& view);
  // How a radio button's name joins its group's name and its own title: two "%@" in that order
  // ("%@: %@", the default). The program sets its language's form.
  static void setGroupFormat(const std::string& format);
  // A control's name within its group's ("Places: Home").
  static std::string inGroup(const std::string& group, const std::string& own);
  // How a share of a range reads: "%d" for the whole percentage and "%%" for the sign ("%d%%",
  // the default). The program sets its language's form (French "%d" no-break space "%%").
  static void setPercentFormat(const std::string& format);
  // Where `range`'s value lies in its span, in that form ("50%").
  static std::string percentText(const AccessibilityRange& range);
  // What an indeterminate range reads ("In progress", the default). The program sets its
  // language's text; an empty one is refused.
  static void setIndeterminateText(const std::string& text);
  // What `range` reads: its percentage, or the fixed text when it is indeterminate.
  static std::string rangeText(const AccessibilityRange& range);

 private:
  // The name without its group's.
  static std::string ownName(View& view);
  static std::string groupFormat_;
  static std::string percentFormat_;
  static std::string indeterminateText_;
};

}  // namespace kit
