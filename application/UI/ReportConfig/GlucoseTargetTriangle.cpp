/*
 * Shows a popup with the lower and upper glucose limits before and after a meal. The text fields
 * report their editing here, the model decides about the text, the message and a locked field, and
 * showState() copies that decision back to the controls after each event. While a field is locked,
 * the others cannot be edited and the focus stays on it. createControlsForGlucoseTarget() must run
 * first, since the other methods expect the four fields and the alert strip to exist.
 */
#include "GlucoseTargetTriangle.h"

#include "AppConfig.h"
#include "BundleImages.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "LocalizedFormat.h"
#include "ScreenContext.h"

namespace {

using Field = MealEventTargetsModel::Field;
// Screen readers call each limit by its row and its place: "Before meal: upper limit".
constexpr int kNameForm = 9540, kLowerLimitName = 9541, kUpperLimitName = 9542;
// Also the list that the loops below walk, so a field missing here would get no value and would
// not be recognised by indexOf().
constexpr std::array<Field, 4> kTabOrder{MealEventTargetsModel::BeforeMealMin, MealEventTargetsModel::BeforeMealMax,
                                         MealEventTargetsModel::AfterMealMin, MealEventTargetsModel::AfterMealMax};

}  // namespace

// A target field that keeps the focus (Tab, a click elsewhere) while its editing ended with a
// value out of range, until a keystroke there mends it.
class GlucoseTargetTriangle::TargetField : public CustomTextField {
 public:
  TargetField(const kit::Rect& frame, GlucoseTargetTriangle& popup) : CustomTextField(frame), popup_(popup) {}
  bool resignFirstResponder() override {
    if (!CustomTextField::resignFirstResponder()) return false;
    // Asked after the base class has ended the editing, so a lock set by that end is already seen.
    return !popup_.holdsFocus(*this);
  }

 private:
  GlucoseTargetTriangle& popup_;
};

GlucoseTargetTriangle::GlucoseTargetTriangle(const kit::Rect& contentRect, MealEventTargetsModel& model)
    : PopUpWindow(contentRect), model_(model) {}

std::shared_ptr<CustomLabel> GlucoseTargetTriangle::makeLabel(const kit::Rect& frame, const std::string& value) {
  auto label = std::make_shared<CustomLabel>(frame, value);
  newBox().innerBox().addSubview(label);
  labels_.push_back(label);
  return label;
}

void GlucoseTargetTriangle::makeRow(double y, int captionId, Field min, Field max) {
  GlobalVariableClass& gv = screen::state();
  auto caption = makeLabel({12, y, 180, gv.fGlucoseLabelHight()}, screen::text(captionId));
  caption->setTextColor(toKitColor(gv.informativeTextColor()));
  const auto makeField = [&](Field f, double x, int limitName) {
    auto field = std::make_shared<TargetField>(kit::Rect{x, y - 3, 50, 25}, *this);
    field->setAccessibilityLabel(localizedFormat(screen::text(kNameForm), {caption->stringValue(), screen::text(limitName)}));
    field->setAlignment(kit::TextAlignment::Right);
    field->setFont(toKitFont(gv.textFontBoldWithSize18()));
    field->setDelegate(this);
    newBox().innerBox().addSubview(field);
    // Stored under the model's field value and not by tab position; the lookups in this class
    // depend on that.
    fields_[f] = field;
  };
  makeField(min, 195, kLowerLimitName);
  makeLabel({250, y + 2, 15, 15}, "-")->setAlignment(kit::TextAlignment::Center);
  makeField(max, 268, kUpperLimitName);
  makeLabel({322, y, 50, 18}, screen::text(screen::state().displaysMmol() ? 1537 : 1180));
}

void GlucoseTargetTriangle::createControlsForGlucoseTarget() {
  GlobalVariableClass& gv = screen::state();
  CustomBox& box = newBox().innerBox();
  const double w = box.frame().width, h = box.frame().height, ten = gv.tenPixelMeasure(), twenty = gv.twentyPixelMeasure();

  editButtonForGlucoseTarget_ = makeDoneButton({w - ten - 50, h - 20 - ten / 2, 50, 20});
  editButtonForGlucoseTarget_->setAction([this](kit::Control&) { editButtonForGlucoseTargetAction(); });
  box.addSubview(editButtonForGlucoseTarget_);

  auto header = makeLabel({12, h - 27, 300, 20}, screen::text(1571));
  header->setFont(toKitFont(gv.textFontBoldWithSize14()));
  header->setTextColor(kit::Color::grey(0.67));

  const double beforeY = h - 65;
  // The second row sits one label height and a gap lower. With h = 200, a gap of 20 and labels 30
  // high, it goes from 135 to 85 and, as 30 is under 40, on to 60; labels 40 high give 75.
  double afterY = beforeY - (gv.fGlucoseLabelHight() + twenty);
  if (gv.fGlucoseLabelHight() < 40) afterY -= twenty + 5;
  makeRow(beforeY, 1544, MealEventTargetsModel::BeforeMealMin, MealEventTargetsModel::BeforeMealMax);
  makeRow(afterY, 1545, MealEventTargetsModel::AfterMealMin, MealEventTargetsModel::AfterMealMax);

  alertBox_ = std::make_shared<CustomBox>(kit::Rect{20, 10, w - 40, 25});
  alertBox_->setMultiColor(false);
  alertBox_->setStartColor(kit::Color::white());
  alertBox_->setStopColor(kit::Color::white());
  alertIcon_ = std::make_shared<kit::ImageView>(kit::Rect{10, 2.5, 20, 20}, loadBundleImage("Alert_Sign.png"));
  alertBox_->addSubview(alertIcon_);
  alertLabel_ =
      std::make_shared<CustomLabel>(kit::Rect{35, 2.5, w - 80, 20}, screen::text(MealEventTargetsModel::kMinAboveMax));
  alertLabel_->setFont(toKitFont(gv.textFontWithSize11()));
  alertLabel_->setTextColor(kit::Color::rgb(1, 0, 0));
  alertBox_->addSubview(alertLabel_);
  // The strip starts hidden and showState() reveals it when the model asks for it.
  alertBox_->setHidden(true);
  box.addSubview(alertBox_);

  // Closes the ring: for the last field (3 + 1) % 4 is 0, so Tab goes back to the first.
  for (size_t i = 0; i < kTabOrder.size(); ++i)
    fields_[kTabOrder[i]]->setNextKeyView(fields_[kTabOrder[(i + 1) % kTabOrder.size()]].get());
  setValuesForValidation();
}

void GlucoseTargetTriangle::setValuesForValidation() {
  for (Field f : kTabOrder) fields_[f]->setStringValue(model_.text(f));
}

int GlucoseTargetTriangle::indexOf(const kit::TextField& field) const {
  for (Field f : kTabOrder) {
    // Compares addresses, so it finds the control itself and not one with equal text. A foreign
    // field gives -1, which the callers check before casting to Field.
    if (fields_[f].get() == &field) return f;
  }
  return -1;
}

void GlucoseTargetTriangle::showState() {
  alertLabel_->setStringValue(model_.messageText(AppConfig::sharedConfigFile()));
  alertBox_->setHidden(!model_.stripShown());
  // An empty value means that no field is locked, and all four are open. If BeforeMealMax is
  // locked, it alone stays editable and all four fields name it as their next key view.
  const std::optional<Field> locked = model_.lockedField();
  for (size_t i = 0; i < kTabOrder.size(); ++i) {
    const Field f = kTabOrder[i];
    const bool open = !locked || *locked == f;
    fields_[f]->setEditable(open);
    fields_[f]->setSelectable(open);
    // A field in range error keeps the focus: it is its own next key view.
    fields_[f]->setNextKeyView(locked ? fields_[*locked].get() : fields_[kTabOrder[(i + 1) % kTabOrder.size()]].get());
  }
}

void GlucoseTargetTriangle::controlTextDidBeginEditing(kit::TextField& field) {
  const int f = indexOf(field);
  if (f < 0) return;
  model_.controlTextDidBeginEditing(static_cast<Field>(f));
  showState();
}

void GlucoseTargetTriangle::controlTextDidChange(kit::TextField& field) {
  const int f = indexOf(field);
  if (f < 0) return;
  const std::string& shown = model_.controlTextDidChange(static_cast<Field>(f), field.stringValue());
  // The model answers with the text the field should show. It is written back when it differs from
  // the typed text, so an accepted keystroke leaves the field untouched.
  if (shown != field.stringValue()) field.setStringValue(shown);
  showState();
}

void GlucoseTargetTriangle::controlTextDidEndEditing(kit::TextField& field) {
  const int f = indexOf(field);
  if (f < 0) return;
  model_.controlTextDidEndEditing(static_cast<Field>(f));
  showState();
}

bool GlucoseTargetTriangle::holdsFocus(const CustomTextField& field) const {
  const int f = indexOf(field);
  // An empty lockedField() equals no field, so without a lock the focus may move on.
  return f >= 0 && model_.lockedField() == static_cast<Field>(f);
}

void GlucoseTargetTriangle::editButtonForGlucoseTargetAction() {
  const bool canClose = model_.editButtonForGlucoseTargetAction();
  // Runs before the result is used, so a refused close still shows the user the message and the
  // locked field.
  showState();
  // The delegate is called last: nothing of the popup is used after it has acted.
  if (canClose && anDelegateObject_) anDelegateObject_(*editButtonForGlucoseTarget_);
}
