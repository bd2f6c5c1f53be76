#pragma once
// One window holding every control, laid out the same for the headless and the GTK tests, with
// probe pixels whose colours are known.
#include <memory>
#include <string>
#include <vector>

#include "Box.h"
#include "Button.h"
#include "CheckBox.h"
#include "ComboBox.h"
#include "DatePicker.h"
#include "ImageView.h"
#include "KitTestSupport.h"
#include "Label.h"
#include "RadioMatrix.h"
#include "ScrollView.h"
#include "Slider.h"
#include "TextField.h"

namespace kittest {

// Digits only, at most `max` of them; the final text must not be "0".
class DigitsFormatter : public kit::Formatter {
 public:
  explicit DigitsFormatter(size_t max) : max_(max) {}
  bool isPartialStringValid(const std::string& proposed, const std::string&) override {
    if (proposed.size() > max_) return false;
    for (char c : proposed) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  }
  bool isFinalStringValid(const std::string& text) override { return text != "0"; }

 private:
  size_t max_;
};

struct Probe {
  const char* what;
  kit::Point at;  // window coordinates
  Pixel expected;
};

struct KitTestWindow {
  KitTestWindow();

  std::unique_ptr<kit::Window> window;
  std::shared_ptr<kit::Box> redBox, greenBox;
  std::shared_ptr<kit::Label> title;
  std::shared_ptr<kit::Button> push, toggle;
  std::shared_ptr<kit::CheckBox> check;
  std::shared_ptr<kit::RadioMatrix> radios;
  std::shared_ptr<kit::TextField> amount, name;
  std::shared_ptr<kit::ComboBox> combo;
  std::shared_ptr<kit::DatePicker> time;
  std::shared_ptr<kit::Slider> slider;
  std::shared_ptr<kit::ScrollView> scroll;
  std::shared_ptr<kit::ImageView> picture;
  std::vector<std::string> actions;  // "push", "toggle 1", "radio 2", ...
  std::vector<Probe> probes;
};

}  // namespace kittest
