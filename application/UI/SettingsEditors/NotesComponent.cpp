/*
 * Shows the notes held by the model as a list of rows and lets one of them be edited, or one be
 * added, at a time. Clicks change the model or the switch field and mark the editor changed; the
 * meter is written only by saveChanges. editingRow_ (-1 for none) and panel_ (null for none) say
 * what is open, and the row states, the Add button and readyToSave follow from them. Both must
 * therefore be updated before showRowState or arraySetup runs. arraySetup rebuilds the rows from
 * the model, while showRowState only repaints a row that exists.
 */
#include "NotesComponent.h"

#include <algorithm>
#include <mutex>

#include "AppConfig.h"
#include "Application.h"
#include "DeviceDataMutex.h"
#include "EditorControls.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "MeterWriteStage.h"
#include "ScreenContext.h"
#include "stDeviceObject.h"

using namespace EditorControls;

namespace {

constexpr double kListBottom = 96, kListHeight = 480;  // in the window
constexpr double kBoxWidth = 778, kBoxHeight = 467;
constexpr double kScrollTop = 57, kScrollWidth = 740, kScrollHeight = 380;
// The pitch leaves a gap of 20 between rows of 40. Six rows take 360 points and so fit the scroll
// height of 380; a seventh needs scrolling.
constexpr double kRowPitch = 60, kRowHeight = 40, kRowWidth = 600;
constexpr int kVisibleRows = 6;
constexpr int kListName = 9548;  // what screen readers call the scrolled list
constexpr int kNoteFieldName = 9590;  // a note being edited, after its row's name ("Row 3: Note")
constexpr double kEditX = 291, kEditWidth = 100, kArrowX = 410, kCancelWidth = 90;
constexpr int kLanguageCodeText = 1000;

// The list box's top in the list view: it stands lower in Greek and Finnish.
// The view grows downward by as much, so the box's foot stays in it.
double listBoxTop() {
  const std::string code = screen::text(kLanguageCodeText);
  return code == "EL_EL" || code == "FI_FI" ? 22 : 10;
}

// A beep is the only sign of a refused text; the callers return at once and leave the field as
// typed.
void refuse() { kit::Application::shared().backend().beep(); }

}  // namespace

NotesComponent::NotesComponent(const kit::Rect& frame)
    : WriteBackEditor(frame, WriteBackPolicy{.ownTag = kOwnTag, .pollSeconds = 0.5}) {
  {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    stDeviceObject::sharedDevObj().copyFrom(*screen::state().readMeterData());
  }
  const stDeviceObject& ui = stDeviceObject::sharedDevObj();
  model_.load(ui);
  toggleStatus_ = ui.nTagStatus_$tagsenbl != 0 ? 1 : 0;
  // The order matters: arraySetup reads the model and uses the scroll view, caption and Add button
  // that setupList makes.
  setupHeader();
  setupList();
  arraySetup();
}

NotesComponent::~NotesComponent() = default;

void NotesComponent::setupHeader() {
  GlobalVariableClass& gv = screen::state();
  const double twenty = gv.twentyPixelMeasure();
  const kit::Rect header = toKitRect(gv.mainHeaderFrameSize());
  auto title = std::make_shared<CustomLabel>(header, screen::text(1200));
  title->setFont(toKitFont(gv.headerFont()));
  title->setTextColor(toKitColor(gv.headerTextColor()));
  addSubview(title);
  const int layout = gv.iApplicationLanguage();
  // Layouts 1 to 5, 7 and 8 get 100 points, others 94: 7 gives 100, 6 gives 94.
  const double switchWidth = (layout >= 1 && layout <= 5) || layout == 7 || layout == 8 ? 100 : 94;
  const double switchY = header.y - 10 - 31;
  // The switch turns the meter's notes on and off: "Notes on the meter" (the navigation's item is
  // "Notes" already).
  constexpr int kSwitchName = 1629;
  toggleButton_ = switchButton({twenty, switchY, switchWidth, 31}, screen::text(kSwitchName));
  toggleButton_->setAction([this](kit::Control&) { toggleNotes(); });
  addSubview(toggleButton_);
  auto instruction =
      std::make_shared<CustomLabel>(kit::Rect{twenty + switchWidth + twenty, switchY - 9, 560, 40}, screen::text(1333));
  instruction->setFont(toKitFont(gv.instructionTextFont()));
  instruction->setTextColor(toKitColor(gv.informativeTextColor()));
  instruction->setLineBreak(kit::LineBreak::WordWrap);
  addSubview(instruction);
  auto rule = std::make_shared<kit::View>(kit::Rect{twenty, switchY - 16, bounds().width - 2 * twenty, 1});
  rule->setDrawHandler([](kit::View& v, kit::Graphics& g) { g.fillRect(v.bounds(), kit::Color::grey(0.8)); });
  addSubview(rule);
  showToggle();
}

void NotesComponent::setupList() {
  const double twenty = screen::state().twentyPixelMeasure();
  const double boxTop = listBoxTop(), lower = boxTop - 10;
  // For a box top of 22, lower is 12: the view starts 12 points further down and is 492 tall,
  // enough for the box's foot at 22 + 467 = 489. A height of 480 would cut it off. For a top of
  // 10, lower is 0.
  component_ = flippedView({0, kListBottom - lower - toKitRect(screen::state().middleViewFrameSize()).y,
                            bounds().width, kListHeight + lower});
  addSubview(component_);
  listBox_ = place(*component_, std::make_shared<CustomBox>(kit::Rect{twenty, boxTop, kBoxWidth, kBoxHeight}));
  listBox_->setFlipped(true);
  listBox_->initializeUnicolor(kit::Color::grey(0.99));
  listBox_->setLineColor(kit::Color::grey(0.72));
  listBox_->setBordered(true);
  scrollView_ = place(*listBox_, std::make_shared<kit::ScrollView>(kit::Rect{twenty, kScrollTop, kScrollWidth, kScrollHeight}));
  scrollView_->setAccessibilityLabel(screen::text(kListName));
  scrollView_->setLineScroll(10);
  scrollView_->setBackgroundColor(kit::Color::grey(0.99));
  caption_ = place(*listBox_, std::make_shared<CustomLabel>(kit::Rect{twenty + 10, 13, 578, 40}));
  caption_->setLineBreak(kit::LineBreak::WordWrap);
  addButton_ = place(*component_, brownButton({twenty + twenty, 60, 120, 30}, screen::text(1012)));
  addButton_->setAction([this](kit::Control&) { addingAction(); });
}

std::shared_ptr<CustomTextField> NotesComponent::noteField(const kit::Rect& frame) {
  auto field = std::make_shared<CustomTextField>(frame);
  field->setFont(kit::Font::helvetica(14));
  // Makes this view hear of each text change, which is how controlTextDidChange filters the typing
  // in both the rows and the add panel.
  field->setDelegate(this);
  return field;
}

// Builds the controls with the model's text but not their state, which showRowState sets later.
// The actions look up their row from the clicked control instead of capturing i, so the position
// comes from rows_ as it stands at the click.
NotesComponent::Row NotesComponent::makeRow(int i) {
  Row row;
  row.view = flippedView({0, kRowPitch * i, kRowWidth + 60, kRowHeight});
  nameRow(*row.view, i);
  row.box = place(*row.view, rowBox({0, 0, kRowWidth, kRowHeight}));
  row.field = place(*row.box, noteField({15, 7.5, 260, 25}));
  row.field->setStringValue(model_.text(i));
  row.edit = place(*row.box, brownButton({kEditX, 5, kEditWidth, 30}, screen::text(1091)));
  row.edit->setAction([this](kit::Control& c) { editOrDone(rowIndexOf(&c)); });
  row.cancel = place(*row.box, brownButton({kArrowX, 5, kCancelWidth, 30}, screen::text(1042)));
  row.cancel->setAction([this](kit::Control& c) { cancelEdit(rowIndexOf(&c)); });
  row.up = place(*row.box, upButton({kArrowX + 40, 5, 30, 30}));
  row.up->setAction([this](kit::Control& c) { moveRow(rowIndexOf(&c), -1); });
  row.down = place(*row.box, downButton({kArrowX + 95, 5, 30, 30}));
  row.down->setAction([this](kit::Control& c) { moveRow(rowIndexOf(&c), +1); });
  // The button hangs on the row's view, not in its box: it starts at 605, just past the 600-point
  // box. Its width is at least 45, so a missing measure, read as 35, still gives 45.
  row.remove =
      place(*row.view,
            deleteButton({kRowWidth + 5, 3, std::max(measureOr(screen::state().notes_UndoWidth(), 35), 45.0), 34}));
  row.remove->setAction([this](kit::Control& c) { deleteOrUndo(rowIndexOf(&c)); });
  return row;
}

// Answers -1 for a control outside the rows; the row actions ignore a negative position.
int NotesComponent::rowIndexOf(const kit::View* control) const { return EditorControls::rowIndexOf(control, rows_); }

// A row in editing shows Done and Cancel; the others wait. A marked row keeps only Undo. With the
// notes switched off nothing in the list acts.
void NotesComponent::showRowState(int i) {
  Row& row = rows_[i];
  const bool marked = model_.marked(i);
  const bool editing = editingRow_ == i;
  // True only while nothing is open and the notes are on. The row being edited is not idle either,
  // so its Done button is enabled through `editing` instead.
  const bool idle = editingRow_ < 0 && !panel_ && toggleStatus_ == 1;
  bool above = false, below = false;
  // Looks for unmarked notes on either side, as only those count as places to move to. With four
  // notes and the first marked, the second gets no up arrow but keeps its down arrow.
  for (int o = 0; o < model_.size(); ++o) {
    if (model_.marked(o)) continue;
    above = above || o < i;
    below = below || o > i;
  }
  row.field->setEditable(editing);
  // A note shown reads as its text; the field it turns into while edited has no label beside it.
  row.field->setAccessibilityLabel(editing ? screen::text(kNoteFieldName) : "");
  row.field->setBezeled(editing);
  row.field->setEnabled(editing || !marked);
  row.field->setTextColor(marked ? kit::Color::grey(0.6) : kit::Color::black());
  row.edit->setTitle(screen::text(editing ? 1085 : 1091));
  row.edit->setEnabled(editing || (idle && !marked));
  row.cancel->setHidden(!editing);
  row.up->setHidden(editing);
  row.down->setHidden(editing);
  showArrows(*row.up, idle && !marked && above, *row.down, idle && !marked && below);
  row.remove->setEnabled(idle);
  showDeleteOrUndo(*row.remove, marked);
  row.box->setLineColor(editing ? kit::Color::rgb(0.0001, 0.53, 0.796) : kit::Color::grey(0.72));
}

void NotesComponent::arraySetup() {
  const int n = model_.size();
  rows_.clear();
  // With more than six notes the document ends at the foot of the last row: for 8 it is 380 + 480
  // - 400 = 460, and the last row spans 420 to 460.
  const double extra = n <= kVisibleRows ? kRowPitch : kRowPitch * n - 400;
  auto document = flippedView({0, 0, kScrollWidth, kScrollHeight + extra});
  for (int i = 0; i < n; ++i) {
    rows_.push_back(makeRow(i));
    document->addSubview(rows_.back().view);
    // Needs the row to be in rows_ already, since it finds it there by position.
    showRowState(i);
  }
  scrollView_->setVerticalScrollerVisibility(n > kVisibleRows ? kit::ScrollView::ScrollerVisibility::Automatic
                                                              : kit::ScrollView::ScrollerVisibility::Never);
  scrollView_->setDocumentView(document);
  scrollView_->scrollToTop();
  // Add stands right under the last row and stops at the scroll view's foot. With the box at 10,
  // two notes give 10 + 57 + 120 = 187; seven would take 420, so 380 is used and y is 447.
  const double y = listBox_->frame().y + kScrollTop + (n == 0 ? 0 : std::min<double>(kRowPitch * n, kScrollHeight));
  addButton_->setFrameOrigin({addButton_->frame().x, y});
  addButton_->setHidden(!model_.canAdd() || panel_ != nullptr);
  addButton_->setEnabled(editingRow_ < 0 && toggleStatus_ == 1);
  // An empty list uses the caption for its instructions. Otherwise it heads the arrows, and stays
  // blank for a single note, which has nowhere to move.
  if (n == 0) {
    caption_->setFont(toKitFont(screen::state().instructionTextFont()));
    caption_->setAlignment(kit::TextAlignment::Left);
    caption_->setTextColor(kit::Color::black());
    caption_->setStringValue(screen::text(1196) + " \n" + screen::text(1336));
  } else {
    caption_->setFont(toKitFont(screen::state().textFontBoldWithSize12()));
    caption_->setAlignment(kit::TextAlignment::Right);
    caption_->setTextColor(kit::Color::rgb(125 / 255.0, 125 / 255.0, 125 / 255.0));
    caption_->setStringValue(n >= 2 ? orderCaptionText() : "");
  }
}

void NotesComponent::showToggle() { showSwitch(*toggleButton_, toggleStatus_); }

// Raises or lifts all the guards together, so each path that opens a row or the panel must end in
// a call with false; cancelEdit and cancelAdd do that.
void NotesComponent::setEditing(bool editing) {
  GlobalVariableClass& gv = screen::state();
  setStatusBarButtonsEnabled(!editing);
  gv.setBApplicationCanCloseInMeterMode(!editing);
  gv.setBCanChangeLeftNavigation(!editing);
  gv.setBViewCanChange(!editing);
  gv.setNotesStatus(!editing);
}

// The switch acts only while no note is open.
void NotesComponent::toggleNotes() {
  if (editingRow_ >= 0 || panel_) {
    // Repaints the switch from the unchanged field, so a refused click leaves the old state on
    // show.
    showToggle();
    return;
  }
  toggleStatus_ = toggleStatus_ == 1 ? 0 : 1;
  showToggle();
  markChanged();
  arraySetup();
}

void NotesComponent::addingAction() {
  if (panel_ || editingRow_ >= 0 || !model_.canAdd() || toggleStatus_ != 1) return;
  setEditing(true);
  panel_ = std::make_unique<AddPanel>();
  // The panel takes over the Add button's height in the list, so the button's frame is read here
  // and the button hidden below.
  const kit::Rect at = addButton_->frame();
  panel_->box = place(*component_, rowBox({screen::state().twentyPixelMeasure() * 2, at.y, kRowWidth, kRowHeight}));
  panel_->field = place(*panel_->box, noteField({15, 7.5, 260, 25}));
  panel_->field->setAction([this](kit::Control&) { addNote(); });
  panel_->add = place(*panel_->box, brownButton({kEditX, 5, kEditWidth, 30}, screen::text(1433)));
  panel_->add->setAction([this](kit::Control&) { addNote(); });
  panel_->cancel = place(*panel_->box, brownButton({kArrowX, 5, kCancelWidth, 30}, screen::text(1042)));
  panel_->cancel->setAction([this](kit::Control&) { cancelAdd(); });
  addButton_->setHidden(true);
  // With panel_ set, no row is idle any more: this repaint disables Edit, the arrows and delete in
  // all of them.
  for (int i = 0; i < model_.size(); ++i) showRowState(i);
  if (kit::Window* w = window()) w->makeFirstResponder(panel_->field.get());
}

// A refused text leaves the panel open with what was typed.
void NotesComponent::addNote() {
  if (!panel_) return;
  if (!model_.add(panel_->field->stringValue())) return refuse();
  markChanged();
  // Serves as the closing step after a success too: its rebuild of the list brings in the new
  // note.
  cancelAdd();
}

void NotesComponent::cancelAdd() {
  if (!panel_) return;
  // The field gives up the keyboard focus before its box is taken out of the view.
  if (kit::Window* w = window(); w != nullptr && w->firstResponder() == panel_->field.get()) w->makeFirstResponder(nullptr);
  panel_->box->removeFromSuperview();
  // Must come before arraySetup, which would otherwise keep Add hidden and the rows disabled.
  panel_.reset();
  setEditing(false);
  arraySetup();
}

// The same button opens a row and, on a second click, takes its text. While one row is open, a
// call for another does nothing.
void NotesComponent::editOrDone(int i) {
  if (i < 0) return;
  if (editingRow_ < 0) {
    editingRow_ = i;
    setEditing(true);
    for (int r = 0; r < model_.size(); ++r) showRowState(r);
    addButton_->setEnabled(false);
    if (kit::Window* w = window()) w->makeFirstResponder(rows_[i].field.get());
    return;
  }
  if (editingRow_ != i) return;
  // A refused text keeps the row open (and the screen's guards up) until it is mended or cancelled;
  // Done on the text as it was changes nothing.
  const std::string typed = rows_[i].field->stringValue();
  // Compared before the edit, because afterwards the model may already hold the typed text.
  const bool changed = typed != model_.text(i);
  if (!model_.edit(i, typed)) return refuse();
  if (changed) markChanged();
  cancelEdit(i);
}

void NotesComponent::cancelEdit(int i) {
  if (i < 0 || editingRow_ != i) return;
  if (kit::Window* w = window(); w != nullptr && w->firstResponder() == rows_[i].field.get()) w->makeFirstResponder(nullptr);
  // Cleared before the rebuild, which then makes the row afresh from the model. That drops the
  // typed text on Cancel and shows the accepted text after Done.
  editingRow_ = -1;
  setEditing(false);
  arraySetup();
}

void NotesComponent::deleteOrUndo(int i) {
  if (i < 0) return;
  const bool marked = !model_.marked(i);
  model_.setMarked(i, marked);
  // Marking counts as a change; Undo leaves the changed state as it was.
  if (marked) markChanged();
  // Repaints all rows, since a mark on one can switch the arrows of the others on or off.
  for (int r = 0; r < model_.size(); ++r) showRowState(r);
}

void NotesComponent::moveRow(int i, int delta) {
  if (i < 0 || !model_.move(i, delta)) return;
  markChanged();
  // The row views stay in place and only their texts are refilled, so the scroll position is kept.
  for (int r = 0; r < model_.size(); ++r) rows_[r].field->setStringValue(model_.text(r));
}

void NotesComponent::controlTextDidChange(kit::TextField& field) {
  const std::string kept = NotesModel::filtered(field.stringValue());
  // Written back only when the filter dropped something, so ordinary typing is left undisturbed.
  if (kept != field.stringValue()) field.setStringValue(kept);
}

int NotesComponent::saveChanges() {
  GlobalVariableClass& gv = screen::state();
  {
    // One stage carries both commands, with the notes and the switch stored before the request.
    // The block ends the stage before writeNotes is called, whose result goes back to the caller.
    MeterWriteStage stage({kMeterCmmdSetNotes, kMeterCmmdSetNotesTable});
    model_.store(stage.device(), toggleStatus_);
    stage.request();
  }
  return gv.writeNotes(true);
}

// The list shows the notes as saved: marked ones are gone.
void NotesComponent::saveSucceeded() {
  model_.load(stDeviceObject::sharedDevObj());
  arraySetup();
}

// Cancel changes drops every edit: the notes and the switch as the meter holds them.
void NotesComponent::cancelChanges() {
  // Closes what is open first, which also lifts the guards set by setEditing; only then are the
  // model and the switch reloaded and the list rebuilt from them.
  if (panel_) cancelAdd();
  if (editingRow_ >= 0) cancelEdit(editingRow_);
  const stDeviceObject& ui = stDeviceObject::sharedDevObj();
  model_.load(ui);
  toggleStatus_ = ui.nTagStatus_$tagsenbl != 0 ? 1 : 0;
  showToggle();
  arraySetup();
}

void NotesComponent::draw(kit::Graphics& g, const kit::Rect&) { g.fillRect(bounds(), kit::Color::white()); }
