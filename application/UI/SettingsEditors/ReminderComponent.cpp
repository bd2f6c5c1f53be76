/*
 * Lets the user edit the meter's reminders in a scrolled list and add new ones through a panel.
 * The model holds the data; the row controls are views of it that arraySetup rebuilds from scratch
 * and showRowState brings up to date. An action finds its row, changes the model, marks the change
 * and then refreshes or rebuilds the rows. Two states decide what is enabled: panel_ while the add
 * panel is open and editingRow_ while a new text is typed into a row, so both must be set or
 * cleared before a refresh. A save stages a copy of the model, and saving or cancelling reloads
 * the model from the shared device object.
 */
#include "ReminderComponent.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "AppConfig.h"
#include "BundleImages.h"
#include "DeviceDataMutex.h"
#include "EditorControls.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "LocalizedFormat.h"
#include "MeterWriteStage.h"
#include "MyStatusBar.h"
#include "ScreenContext.h"
#include "UIRenderer.h"
#include "stDeviceObject.h"

using namespace EditorControls;

namespace {

constexpr double kComponentHeight = 524;
constexpr double kListWidth = 830, kListHeight = 460;
constexpr double kScrollTop = 40, kScrollWidth = 820, kScrollHeight = 400;
constexpr double kRowWidth = 800, kRowHeight = 40;
constexpr int kVisibleRows = 6;
constexpr int kListName = 9549;  // what screen readers call the scrolled list
// What screen readers call a reminder's time, type and text, in its row or in the new one.
constexpr int kNameForm = 9540, kTimeName = 9553, kKindName = 9554, kTextName = 9555;
// What screen readers call a reminder's switch ("Row 2: Reminder"), its state told apart.
constexpr int kSwitchName = 9564;

// A measure that is zero or negative counts as not set, and the box is then 732 wide.
double boxWidth() {
  return screen::state().fReminderCustomBoxWidth() > 0 ? screen::state().fReminderCustomBoxWidth() : 732;
}

std::shared_ptr<CustomComboBox> list(const kit::Rect& frame, const std::vector<std::string>& items) {
  auto box = std::make_shared<CustomComboBox>(frame);
  box->comboBoxCell().setBMakeDirty(false);  // a choice marks the change, opening the list does not
  box->addItems(items);
  box->setNumberOfVisibleItems(13);
  return box;
}

}  // namespace

std::string ReminderComponent::newTextEntry() { return screen::text(1068); }

ReminderComponent::ReminderComponent(const kit::Rect& frame)
    : WriteBackEditor(frame, WriteBackPolicy{.ownTag = kOwnTag}),
      model_({screen::text(1582), screen::text(1583), screen::text(1584)}) {
  GlobalVariableClass& gv = screen::state();
  {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    stDeviceObject::sharedDevObj().copyFrom(*gv.readMeterData());
  }
  const stDeviceObject& ui = stDeviceObject::sharedDevObj();
  clockType_ = ui.nClockType_$clktyp;
  meterLanguage_ = ui.nLanguageID_$lang;
  // The model and the formatter must be ready before the list is built: arraySetup makes one row
  // per loaded reminder, and the text fields opened later share this formatter. setupList comes
  // before arraySetup because the latter fills the scroll view and sets the caption, hint and
  // button made there.
  model_.load(ui);
  formatter_ = std::make_shared<CustomFormatterForTextFields>();
  formatter_->setIMaximunNumberOfChar(RemindersModel::kMaxTextLength);
  formatter_->setBValidAsciiNoComma(true);
  setupHeader();
  setupList();
  arraySetup(true);
}

ReminderComponent::~ReminderComponent() = default;

void ReminderComponent::setupHeader() {
  GlobalVariableClass& gv = screen::state();
  const double twenty = gv.twentyPixelMeasure();
  const kit::Rect header = toKitRect(gv.mainHeaderFrameSize());
  auto title = std::make_shared<CustomLabel>(header, screen::text(1230));
  title->setFont(toKitFont(gv.headerFont()));
  title->setTextColor(toKitColor(gv.headerTextColor()));
  addSubview(title);
  const double instructionHeight = measureOr(gv.textInstructionReminderHeight(), 40);
  auto instruction = std::make_shared<CustomLabel>(
      kit::Rect{twenty, header.y - instructionHeight, 596, instructionHeight}, screen::text(1161));
  instruction->setFont(toKitFont(gv.instructionTextFont()));
  instruction->setTextColor(toKitColor(gv.informativeTextColor()));
  instruction->setLineBreak(kit::LineBreak::WordWrap);
  addSubview(instruction);
  auto rule = std::make_shared<kit::View>(kit::Rect{twenty, header.y - instructionHeight - 5, bounds().width - twenty, 2});
  rule->setDrawHandler([](kit::View& v, kit::Graphics& g) { g.fillRect(v.bounds(), kit::Color::grey(0.8)); });
  addSubview(rule);
}

void ReminderComponent::setupList() {
  const double twenty = screen::state().twentyPixelMeasure();
  component_ = flippedView({0, 0, bounds().width, kComponentHeight});
  addSubview(component_);
  listBox_ = std::make_shared<CustomBox>(kit::Rect{twenty, 0, kListWidth, kListHeight});
  listBox_->setFlipped(true);
  listBox_->initializeUnicolor(kit::Color::grey(0.99));
  listBox_->setLineColor(kit::Color::grey(0.72));
  listBox_->setBordered(true);
  component_->addSubview(listBox_);
  scrollView_ = std::make_shared<kit::ScrollView>(kit::Rect{0, kScrollTop, kScrollWidth, kScrollHeight});
  scrollView_->setLineScroll(10);
  scrollView_->setAccessibilityLabel(screen::text(kListName));
  scrollView_->setBackgroundColor(kit::Color::grey(0.99));
  scrollView_->setVerticalScrollerVisibility(kit::ScrollView::ScrollerVisibility::Automatic);
  listBox_->addSubview(scrollView_);
  orderCaption_ = std::make_shared<CustomLabel>(kit::Rect{twenty + boxWidth() - 150 - 75, 13, 150, 14});
  orderCaption_->setFont(toKitFont(screen::state().textFontBoldWithSize12()));
  orderCaption_->setAlignment(kit::TextAlignment::Center);
  orderCaption_->setTextColor(kit::Color::rgb(125 / 255.0, 125 / 255.0, 125 / 255.0));
  listBox_->addSubview(orderCaption_);
  emptyHint_ =
      std::make_shared<CustomLabel>(kit::Rect{65, 13, 578, 60}, screen::text(1197) + " \n" + screen::text(1337));
  emptyHint_->setFont(toKitFont(screen::state().instructionTextFont()));
  emptyHint_->setLineBreak(kit::LineBreak::WordWrap);
  component_->addSubview(emptyHint_);
  addRemindersButton_ =
      brownButton({twenty, 60, measureOr(screen::state().addremindersButtonWidth(), 120), 30}, screen::text(1013));
  addRemindersButton_->setAction([this](kit::Control&) { addingAction(); });
  component_->addSubview(addRemindersButton_);
}

std::vector<std::string> ReminderComponent::textListItems() const {
  // The entry for a new text comes last, so its index equals the number of offered texts.
  // textChosen and panelTextChosen rely on that position to recognise it; anything appended after
  // it would break them.
  std::vector<std::string> items = model_.offeredTexts();
  // With no slot left for a new text, the entry that starts one is not offered.
  if (!model_.customFull()) items.push_back(newTextEntry());
  return items;
}

// A time of day follows the meter's clock; a timer's duration is always in hours and minutes.
std::shared_ptr<CustomDatePicker> ReminderComponent::timeField(kit::View& parent, int kind, int hour, int minute) {
  const bool timer = kind == RemindersModel::kTimerKind;
  // The width also serves as a marker: panelKindChosen takes a field narrower than 90 for a
  // timer's, so changing either width here means changing that test too.
  auto field = std::make_shared<CustomDatePicker>(kit::Rect{125, 8.5, timer ? 60.0 : 90.0, 25}, true);
  if (!timer && clockType_ != 0) field->setClockStyle(kit::DatePicker::ClockStyle::TwelveHour);
  field->setTime(hour, minute);
  field->setAccessibilityLabel(screen::text(kTimeName));
  parent.addSubview(field);
  return field;
}

ReminderComponent::Row ReminderComponent::makeRow(int i) {
  // Only builds the controls; their state comes from showRowState, which needs the row to be in
  // rows_ already. The actions look up their row from the control when they fire instead of
  // capturing i.
  const ReminderRow& r = model_.rows()[i];
  Row row;
  row.view = flippedView({2, kRowPitch * i, kRowWidth, kRowHeight});
  nameRow(*row.view, i);
  auto box = rowBox({screen::state().twentyPixelMeasure(), 0, boxWidth(), kRowHeight});
  row.view->addSubview(box);
  row.toggle = place(*box, switchButton({5, 2.5, 110, 35}, screen::text(kSwitchName)));
  row.toggle->setAction([this](kit::Control& c) { toggleRow(rowIndexOf(&c)); });
  row.time = timeField(*box, r.kind, r.hour, r.minute);
  row.time->setAction([this](kit::Control& c) { timeChanged(rowIndexOf(&c)); });
  row.unit = place(*box, std::make_shared<CustomLabel>(kit::Rect{187, 6, 40, 25}, screen::text(1848)));
  row.unit->setFont(toKitFont(screen::state().instructionBoldTextFont()));
  row.unit->setTextColor(kit::Color::rgb(125 / 255.0, 125 / 255.0, 125 / 255.0));
  row.kind = place(*box, list({235, 6, 155, 28}, {screen::text(1204), screen::text(1233), screen::text(1061)}));
  row.kind->setAccessibilityLabel(screen::text(kKindName));
  row.kind->setAction([this](kit::Control& c) { kindChosen(rowIndexOf(&c)); });
  row.text = place(*box, list({400, 6, 160, 28}, textListItems()));
  row.text->setAccessibilityLabel(screen::text(kTextName));
  row.text->setAction([this](kit::Control& c) { textChosen(rowIndexOf(&c)); });
  auto separator = place(*box, std::make_shared<kit::View>(kit::Rect{570, 0, 0.5, kRowHeight}));
  separator->setDrawHandler([](kit::View& v, kit::Graphics& g) { g.fillRect(v.bounds(), kit::Color::grey(0.6)); });
  row.up = place(*box, upButton({605, 5, 30, 30}));
  row.up->setAction([this](kit::Control& c) { moveRow(rowIndexOf(&c), -1); });
  row.down = place(*box, downButton({660, 5, 30, 30}));
  row.down->setAction([this](kit::Control& c) { moveRow(rowIndexOf(&c), +1); });
  // The button is at least 45 wide, however small the measure: a measure of 35 still gives 45.
  row.remove = place(*row.view, deleteButton({screen::state().twentyPixelMeasure() + boxWidth() + 3, 3,
                                              std::max(measureOr(screen::state().notes_UndoWidth(), 35), 45.0), 34}));
  row.remove->setAction([this](kit::Control& c) { deleteOrUndo(rowIndexOf(&c)); });
  return row;
}

// The row handlers take a negative result as no row and do nothing.
int ReminderComponent::rowIndexOf(const kit::View* control) const { return EditorControls::rowIndexOf(control, rows_); }

// A row shows its reminder; a row marked for deletion keeps only its undo button, and the arrows
// move only past rows that stay.
void ReminderComponent::showRowState(int i) {
  const ReminderRow& r = model_.rows()[i];
  Row& row = rows_[i];
  const bool timer = r.kind == RemindersModel::kTimerKind;
  row.unit->setHidden(!timer);
  row.kind->selectItemAtIndex(r.kind);
  row.text->removeAllItems();
  // The list is filled anew because the offered texts can change with an edit in another row, and
  // the entry for a new text goes when the custom slots are full. The selection is set afterwards,
  // as it refers to the new items.
  row.text->addItems(textListItems());
  row.text->selectItemAtIndex(model_.offeredIndexOfRow(i));
  showSwitch(*row.toggle, r.status);
  const auto& all = model_.rows();
  // Only unmarked neighbours count. With three rows of which the second is marked, the first can
  // still move down past it and the third up, while the second has no working arrows.
  const bool above = std::any_of(all.begin(), all.begin() + i, [](const ReminderRow& o) { return !o.marked; });
  const bool below = std::any_of(all.begin() + i + 1, all.end(), [](const ReminderRow& o) { return !o.marked; });
  // An open panel blocks the arrows and the delete button but leaves the switch, time and lists of
  // an unmarked row usable. A text being typed into a row blocks them all.
  const bool live = !r.marked && !panel_ && editingRow_ < 0;
  for (kit::Control* c : {static_cast<kit::Control*>(row.toggle.get()), static_cast<kit::Control*>(row.time.get()),
                          static_cast<kit::Control*>(row.kind.get()), static_cast<kit::Control*>(row.text.get())}) {
    c->setEnabled(!r.marked && editingRow_ < 0);
  }
  showArrows(*row.up, live && above, *row.down, live && below);
  row.remove->setEnabled(!panel_ && editingRow_ < 0);
  showDeleteOrUndo(*row.remove, r.marked);
}

void ReminderComponent::arraySetup(bool toTop) {
  const int n = model_.size();
  rows_.clear();
  // Up to six rows get one pitch of spare height. Beyond that the document grows by one pitch for
  // each row over six, so eight rows add two pitches to the 400 of the scroll view.
  const double extra = n <= kVisibleRows ? kRowPitch : kRowPitch * n - kRowPitch * kVisibleRows;
  auto document = flippedView({0, 0, kScrollWidth, kScrollHeight + extra});
  for (int i = 0; i < n; ++i) {
    rows_.push_back(makeRow(i));
    document->addSubview(rows_.back().view);
  }
  for (int i = 0; i < n; ++i) showRowState(i);
  // The position is read before the document is replaced, since afterwards it would be that of the
  // new document. It is put back when toTop is false, so an edit far down the list does not make
  // it jump.
  const kit::Point scrolled = scrollView_->documentVisibleRect().origin();
  scrollView_->setVerticalScrollerVisibility(n > kVisibleRows ? kit::ScrollView::ScrollerVisibility::Automatic
                                                              : kit::ScrollView::ScrollerVisibility::Never);
  scrollView_->setDocumentView(document);
  if (toTop) {
    scrollView_->scrollToTop();
  } else {
    scrollView_->scrollToPoint(scrolled);
  }
  setAddButton();
  orderCaption_->setStringValue(n >= 2 ? orderCaptionText() : "");
}

void ReminderComponent::setAddButton() {
  const int n = model_.size();
  emptyHint_->setHidden(n > 0);
  // The button sits below the last row until eight rows are reached, then stays at 447 under the
  // scrolled list. Rows marked for deletion still count, as they stay visible until the save.
  const double y = n == 0 ? 60 : (n <= 7 ? kRowPitch * n + 42 : 447);
  addRemindersButton_->setFrameOrigin({screen::state().twentyPixelMeasure(), y});
  addRemindersButton_->setHidden(!model_.canAdd() || panel_ != nullptr);
  addRemindersButton_->setEnabled(editingRow_ < 0);
}

// For edits of existing rows: marks the editor changed and counts the edit. Adding a reminder
// calls markChanged alone, because addingAction has already counted it.
void ReminderComponent::markChange() {
  markChanged();
  ++updatedRecords_;
}

// The argument is not used: each row's state follows from panel_, editingRow_ and its mark.
// Callers therefore set editingRow_ first; otherwise the rows would be shown in their former
// state.
void ReminderComponent::setRowsEnabled(bool) {
  for (int i = 0; i < model_.size(); ++i) showRowState(i);
  setAddButton();
}

void ReminderComponent::toggleRow(int i) {
  if (i < 0) return;
  // A status other than 1 becomes 1, so the switch leaves only 0 or 1 in the model. One switch
  // changes no other row, so no rebuild is needed.
  model_.setStatus(i, model_.rows()[i].status == 1 ? 0 : 1);
  showSwitch(*rows_[i].toggle, model_.rows()[i].status);
  markChange();
}

void ReminderComponent::kindChosen(int i) {
  if (i < 0) return;
  const int before = model_.rows()[i].kind;
  model_.setKind(i, rows_[i].kind->indexOfSelectedItem());
  // The model is compared before and after, so choosing the same kind again is no change. A real
  // change rebuilds the rows, because makeRow picks the time field's width and clock style, and
  // the unit label's visibility follows the kind.
  if (model_.rows()[i].kind == before) return;
  markChange();
  arraySetup(false);
}

void ReminderComponent::timeChanged(int i) {
  if (i < 0) return;
  model_.setTime(i, rows_[i].time->hour(), rows_[i].time->minute());
  markChange();
}

void ReminderComponent::textChosen(int i) {
  if (i < 0) return;
  const int chosen = rows_[i].text->indexOfSelectedItem();
  // Both title and position are tested: a reminder text that happens to read like the entry sits
  // at a lower index and is taken as an ordinary choice.
  if (rows_[i].text->selectedTitle() == newTextEntry() && chosen == static_cast<int>(model_.offeredTexts().size())) {
    openRowTextField(i);
    return;
  }
  const int before = model_.rows()[i].slot;
  // Choosing the text the row already has leaves its slot as it was and does not count as a
  // change.
  if (!model_.setText(i, chosen) || model_.rows()[i].slot == before) return;
  markChange();
  arraySetup(false);
}

// A new custom text is typed into a field over the row's text list; the other rows wait.
void ReminderComponent::openRowTextField(int i) {
  // Set before the refresh, which reads it to disable the controls of all rows and the add button
  // while the text is typed.
  editingRow_ = i;
  setRowsEnabled(false);
  Row& row = rows_[i];
  row.newText = std::make_shared<CustomTextField>(row.text->frame());
  row.newText->setFormatter(formatter_);
  row.newText->setDelegate(this);
  row.text->superview()->addSubview(row.newText);
  if (kit::Window* w = window()) w->makeFirstResponder(row.newText.get());
}

void ReminderComponent::addNewCustomReminder(int i, const std::string& typed) {
  // Cleared first, so that the refresh below enables the rows again and a further end of editing
  // from the same field is ignored by controlTextDidEndEditing.
  editingRow_ = -1;
  if (typed.empty()) {
    setRowsEnabled(true);
    return;
  }
  // A blank or refused text leaves the model and the change count alone. The rebuild follows in
  // either case, as it replaces the typing field with the row's normal text list.
  if (!RemindersModel::isBlank(typed) && model_.setTypedText(i, typed, model_.rows()[i].slot)) markChange();
  arraySetup(false);
}

void ReminderComponent::controlTextDidEndEditing(kit::TextField& field) {
  // Checks the field itself as well as the index, so a field of a row that has since been rebuilt
  // cannot write its text into the row now at that position.
  if (editingRow_ >= 0 && editingRow_ < static_cast<int>(rows_.size()) && rows_[editingRow_].newText.get() == &field) {
    addNewCustomReminder(editingRow_, field.stringValue());
  }
}

void ReminderComponent::moveRow(int i, int delta) {
  if (i < 0 || panel_) return;
  if (!model_.move(i, delta)) return;
  markChange();
  arraySetup(false);
}

void ReminderComponent::deleteOrUndo(int i) {
  if (i < 0) return;
  const bool marked = !model_.rows()[i].marked;
  model_.setMarked(i, marked);
  // Marking counts as an edit and undoing takes that one back, never below zero: a mark followed
  // by its undo brings the count from 0 to 1 and back to 0.
  if (marked) {
    markChange();
  } else {
    updatedRecords_ = std::max(0, updatedRecords_ - 1);
  }
  // All rows are refreshed, not just this one, because a mark can switch the arrows of the others:
  // when the only other unmarked row is marked, the remaining one can no longer move.
  for (int r = 0; r < model_.size(); ++r) showRowState(r);
}

// ---- the add panel

void ReminderComponent::addingAction() {
  if (panel_ || !model_.canAdd()) return;
  GlobalVariableClass& gv = screen::state();
  // While the panel is open the status bar buttons, closing in meter mode, the left navigation and
  // changing the view are blocked. closePanel lifts all four, so each way out of the panel must go
  // through it.
  setStatusBarButtonsEnabled(false);
  gv.setBApplicationCanCloseInMeterMode(false);
  gv.setBCanChangeLeftNavigation(false);
  gv.setBViewCanChange(false);
  // Counted when the panel opens; onCancelReminder takes it back and onAddReminder leaves it.
  ++updatedRecords_;
  const int n = model_.size();
  panel_ = std::make_unique<AddPanel>();
  AddPanel& p = *panel_;
  // Follows the add button's rule with its own offsets: 60 for an empty list, just below the last
  // row up to seven rows, and 460 from eight on.
  p.box = rowBox({listBox_->frame().x + 2 + gv.twentyPixelMeasure(), n == 0 ? 60.0 : (n <= 7 ? kRowPitch * n + 40 : 460.0),
                  boxWidth(), kRowHeight});
  p.toggle = place(*p.box, switchButton({5, 2.5, 110, 35}, screen::text(kSwitchName)));
  showSwitch(*p.toggle, p.status);
  p.toggle->setAction([this](kit::Control&) { panelToggle(); });
  // No kind is chosen yet, so the field is made for kind 0. It starts at hour 1 when the clock
  // type is not 0, and at hour 0 otherwise.
  p.time = timeField(*p.box, 0, clockType_ != 0 ? 1 : 0, 0);
  p.unit = place(*p.box, std::make_shared<CustomLabel>(kit::Rect{187, 6, 40, 25}, screen::text(1848)));
  p.unit->setFont(toKitFont(gv.instructionBoldTextFont()));
  p.unit->setHidden(true);
  p.kind = place(*p.box, list({235, 6, 155, 28}, {screen::text(1204), screen::text(1233), screen::text(1061)}));
  p.kind->setAccessibilityLabel(screen::text(kKindName));
  p.kind->setAction([this](kit::Control&) { panelKindChosen(); });
  p.text = place(*p.box, list({400, 6, 160, 28}, textListItems()));
  p.text->setAccessibilityLabel(screen::text(kTextName));
  p.text->setAction([this](kit::Control&) { panelTextChosen(); });
  // "Select..." over each list until a choice is made; a click on it opens the list.
  const std::string prompt = screen::text(1253) + "...";
  p.kindPrompt = place(*p.box, std::make_shared<CustomLabel>(kit::Rect{240, 8, 126, 23}, prompt));
  p.kindPrompt->setFont(toKitFont(gv.textFontWithSize15()));
  p.kindPrompt->setAction([this](kit::Control&) { panel_->kind->popUp(); });
  p.kindPrompt->setAccessibilityLabel(localizedFormat(screen::text(kNameForm), {screen::text(kKindName), prompt}));
  p.textPrompt = place(*p.box, std::make_shared<CustomLabel>(kit::Rect{405, 8, 127, 23}, prompt));
  p.textPrompt->setFont(toKitFont(gv.textFontWithSize15()));
  p.textPrompt->setAction([this](kit::Control&) { panel_->text->popUp(); });
  p.textPrompt->setAccessibilityLabel(localizedFormat(screen::text(kNameForm), {screen::text(kTextName), prompt}));
  p.add = place(*p.box, brownButton({573, 5, measureOr(gv.fAddButtonWidth(), 70), 30}, screen::text(1433)));
  p.add->setEnabled(false);
  p.add->setAction([this](kit::Control&) { onAddReminder(); });
  p.cancel = place(*p.box, brownButton({p.add->frame().maxX() + 3, 5, measureOr(gv.fCancelButtonWidth(), 70), 30},
                                       screen::text(1042)));
  p.cancel->setAction([this](kit::Control&) { onCancelReminder(); });
  component_->addSubview(p.box);
  // Runs after panel_ is set, so the rows lose their arrows and delete buttons and setAddButton
  // hides the add button.
  for (int i = 0; i < model_.size(); ++i) showRowState(i);
  setAddButton();
}

void ReminderComponent::panelToggle() {
  panel_->status = panel_->status == 1 ? 0 : 1;
  showSwitch(*panel_->toggle, panel_->status);
}

void ReminderComponent::panelKindChosen() {
  AddPanel& p = *panel_;
  p.kindPrompt->setHidden(true);
  const bool timer = p.kind->indexOfSelectedItem() == RemindersModel::kTimerKind;
  const bool wasTimer = p.time->frame().width < 90;
  // The field is replaced only on a change between timer and time of day, which resets it to 0:00.
  // Between two kinds that are not timers, the time already entered stays.
  if (timer != wasTimer) {
    p.time->removeFromSuperview();
    p.time = timeField(*p.box, p.kind->indexOfSelectedItem(), 0, 0);
    p.unit->setHidden(!timer);
  }
  // Kind and text may be chosen in either order: each handler enables the add button only if the
  // other choice is already there.
  p.add->setEnabled(p.text->indexOfSelectedItem() >= 0 || p.newText);
}

void ReminderComponent::panelTextChosen() {
  AddPanel& p = *panel_;
  p.textPrompt->setHidden(true);
  if (p.text->selectedTitle() == newTextEntry() && p.text->indexOfSelectedItem() == static_cast<int>(model_.offeredTexts().size())) {
    // The list is hidden but keeps its selection, which onAddReminder still requires to be valid
    // when the text is typed.
    p.text->setHidden(true);
    p.newText = place(*p.box, std::make_shared<CustomTextField>(p.text->frame()));
    p.newText->setFormatter(formatter_);
    p.newText->setAccessibilityLabel(screen::text(kTextName));
    // The field's own action takes the same path as the add button, with the same checks.
    p.newText->setAction([this](kit::Control&) { onAddReminder(); });
    if (kit::Window* w = window()) w->makeFirstResponder(p.newText.get());
  }
  p.add->setEnabled(p.kind->indexOfSelectedItem() >= 0);
}

// Adds the panel's reminder; without a kind, a text, or a slot for a typed text nothing is added
// and the panel stays open with what was chosen.
void ReminderComponent::onAddReminder() {
  if (!panel_) return;
  AddPanel& p = *panel_;
  const std::string typed = p.newText ? p.newText->stringValue() : std::string();
  if (p.kind->indexOfSelectedItem() < 0 || p.text->indexOfSelectedItem() < 0) return;
  if (p.newText && RemindersModel::isBlank(typed)) return;
  ReminderRow row;
  row.kind = p.kind->indexOfSelectedItem();
  row.status = p.status;
  row.hour = p.time->hour();
  row.minute = p.time->minute();
  // The typed text is passed only when the typing field exists; for a text picked from the list
  // the string is empty and the index tells which one.
  if (!model_.add(row, p.text->indexOfSelectedItem(), p.newText ? typed : std::string())) return;
  markChanged();
  // The panel must be gone before the rebuild, which reads panel_ to enable the arrows and delete
  // buttons and to show the add button.
  closePanel();
  arraySetup(true);
  // The new reminder is the last row: the list scrolls to show it.
  const kit::Rect shown = scrollView_->documentVisibleRect();
  // With eight rows this is seven pitches plus the row height of 40. If it lies below the visible
  // part, the list scrolls just far enough to put the last row at the bottom edge.
  const double lastRowBottom = kRowPitch * (model_.size() - 1) + kRowHeight;
  if (lastRowBottom > shown.maxY()) scrollView_->scrollToPoint({0, lastRowBottom - shown.height});
}

void ReminderComponent::onCancelReminder() {
  if (!panel_) return;
  updatedRecords_ = std::max(0, updatedRecords_ - 1);
  closePanel();
  arraySetup(false);
}

void ReminderComponent::closePanel() {
  GlobalVariableClass& gv = screen::state();
  // The typing field gives up the keyboard focus while it is still in the window, so the window is
  // not left with a removed field as its first responder.
  if (panel_->newText && window() != nullptr && window()->firstResponder() == panel_->newText.get())
    window()->makeFirstResponder(nullptr);
  panel_->box->removeFromSuperview();
  panel_.reset();
  setStatusBarButtonsEnabled(true);
  gv.setBApplicationCanCloseInMeterMode(true);
  gv.setBCanChangeLeftNavigation(true);
  gv.setBViewCanChange(true);
}

// ---- save and cancel

int ReminderComponent::saveChanges() {
  GlobalVariableClass& gv = screen::state();
  stDeviceObject& ui = stDeviceObject::sharedDevObj();
  // The save works on a copy, so a failed one leaves the screen's rows (and marks) as they were.
  RemindersModel saved = model_;
  MeterWriteStage stage({kMeterCmmdSetReminderStrings, kMeterCmmdSetReminders, kMeterCmmdSetReminderStringOrder});
  // Fills the staged data before request, and the write runs only after that. The language comes
  // from the shared device object.
  saved.store(stage.device(), ui.nLanguageID_$lang);
  stage.request();
  updatedRecords_ = 0;
  return gv.writeReminders();
}

// The list shows the reminders as saved: rows marked for deletion are gone.
void ReminderComponent::saveSucceeded() {
  model_.load(stDeviceObject::sharedDevObj());
  arraySetup(true);
}

// Cancel changes drops every edit: the list shows the reminders as the meter holds them.
void ReminderComponent::cancelChanges() {
  // The panel is closed first, which also lifts the blocks it set. editingRow_ is reset before the
  // rebuild, or the new rows would come up disabled.
  if (panel_) closePanel();
  editingRow_ = -1;
  updatedRecords_ = 0;
  model_.load(stDeviceObject::sharedDevObj());
  arraySetup(true);
}

void ReminderComponent::draw(kit::Graphics& g, const kit::Rect&) { g.fillRect(bounds(), kit::Color::white()); }
