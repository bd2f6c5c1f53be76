/*
 * Builds a vertical menu of labels with indented sub-items, lays it out from the top down and
 * turns a click into a change of screen. The setup methods supply names, from which labels are
 * made; changes to the items end in rePopulateLabels, which works out frames, item tags and which
 * sub-items show. No field records the selection: layout and click handling both read it from the
 * labels' text colour. A click is handled in two steps: navigationPanelWithTagObjectClicked moves
 * the highlight and says whether to go on, and actionForNavigationControllerWithLabel maps the
 * label's tag to a screen and starts it.
 */
#include "NavigationController.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "AppConfig.h"
#include "Controller.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "MeterNavigationID.h"
#include "ScreenContext.h"
#include "ScreenOperations.h"
#include "UIRenderer.h"
#include "fileio.h"

namespace {

// One value for all controllers, so it outlives the screen whose panel set it. Comparing it with
// the clicked item's screen drops a click on the screen already shown.
int gRepeatBlock = 0;

constexpr unsigned kFollowSuperview = 63;
constexpr int kCreateReportsText = 1062;
// What screen readers call the panel's list in each mode.
constexpr int kMeterListName = 9565, kReportListName = 9566;

// std::getline yields no part after a final separator, so that part is added by hand: "a,b," gives
// "a", "b" and "". Empty text gives no parts at all, which is why lineCount raises its result to
// at least 1.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.push_back("");
  return parts;
}

int lineCount(const std::string& text) { return std::max<int>(1, static_cast<int>(split(text, '\n').size())); }

// Doubles as the mark of selection, because isSelected compares a label's text colour with it. The
// normal colour given to initialiseWithLabelNames must differ from it, or unselected items would
// count as selected.
kit::Color selectedColor() { return rgb255(0, 126, 192); }

// Panel label tags to the screens they lead to.
int reportTagFor(int labelTag) {
  // An item with sub-items opens the same screen as its first sub-item: 1 and 200 both give 9. The
  // case numbers follow the order of the names in setupForReportUI, so reordering that menu means
  // changing them too. A tag without a screen gives -1.
  switch (labelTag) {
    case 0: return 8;
    case 1: case 200: return 9;
    case 201: return 10;
    case 202: return 11;
    case 203: return 14;
    case 204: return 15;
    case 205: return 16;
    default: return -1;
  }
}

int meterTagFor(int labelTag) {
  // Tags 300 and 301 are the sub-items of item 2, and 500 to 502 those of item 4, in the order
  // setupForMeterUI adds them. The results are numbered apart from the report ones: 8 occurs in
  // both, but goes to execute with a different first argument.
  switch (labelTag) {
    case 0: return 5;
    case 1: return 6;
    case 2: case 300: return 7;
    case 301: return 8;
    case 3: return 9;
    case 4: case 500: return 14;
    case 501: return 11;
    case 502: return 12;
    case 5: return 13;
    default: return -1;
  }
}

}  // namespace

int NavigationController::repeatBlock() { return gRepeatBlock; }
void NavigationController::setRepeatBlock(int tag) { gRepeatBlock = tag; }

NavigationController::NavigationController(const kit::Rect& frame)
    : leftNavPanel_(std::make_shared<NavigationPanel>(frame)) {
  leftNavPanel_->setController(this);
}

NavigationController::NavigationController(Menu menu)
    : NavigationController(toKitRect(screen::state().leftNavigationFrameSize())) {
  menu_ = menu;
  if (menu == Menu::Meter) setupForMeterUI();
  if (menu == Menu::Report) setupForReportUI();
}

// The panel is shared and can outlive the controller, so the pointer to the controller that it got
// in the constructor is cleared here.
NavigationController::~NavigationController() { leftNavPanel_->setController(nullptr); }

// ---- filling

void NavigationController::initialiseWithLabelNames(const std::vector<std::string>& names,
                                                    const std::vector<kit::Point>& positions, const kit::Font& font,
                                                    const kit::Color& color, int leftMargine, int topMargine,
                                                    int spaceBWLabels) {
  leftMargine_ = leftMargine;
  topMargine_ = topMargine;
  spaceBwLabels_ = spaceBWLabels;
  labelNames_ = names;
  labelSet_.clear();
  lablePosition_ = positions;
  subLevelSet_.clear();
  labelfont_ = font;
  labelcolor_ = color;
  // Room for one line: a capital height of 9 gives 18. Like the font, the colour and the margins,
  // it has to be set before populateLabels, because makeLabel sizes and paints the labels from
  // these fields.
  LabelHeight_ = 2 * font.capHeight();
  populateLabels();
}

void NavigationController::setupForMeterUI() {
  menu_ = Menu::Meter;
  leftNavPanel_->setAccessibilityLabel(screen::text(kMeterListName));
  GlobalVariableClass& gv = screen::state();
  const int left = static_cast<int>(gv.twentyPixelMeasure());
  const int top = static_cast<int>(4 * gv.twentyPixelMeasure());
  const int gap = static_cast<int>(gv.tenPixelMeasure());
  const kit::Font font = toKitFont(gv.instructionTextFont());
  const kit::Color color = toKitColor(gv.colorRGB_LeftNavigation());
  // The single legacy item gets tag 0, although its text is that of item 1 in the full menu. The
  // click handling allows for this by turning tag 0 into 1.
  if (gv.isLegacy()) {
    initialiseWithLabelNames({screen::text(1272)}, {{0, 0}}, font, color, left, top, gap);
    return;
  }
  initialiseWithLabelNames({screen::text(1219), screen::text(1272), screen::text(1157), screen::text(1230),
                            gv.wrapLables(screen::text(1102)), screen::text(1030)},
                           {{1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 20}}, font, color, left, top, gap);
  // The index must be the item's place in the list above, since it determines the tags meterTagFor
  // knows. The names are joined with commas and split again, so a comma inside a translated text
  // would make an extra sub-item and move the tags of those after it.
  addSubStrings(screen::text(1141) + "," + screen::text(1200), 2);
  addSubStrings(screen::text(1122) + "," + gv.wrapLables(screen::text(1325)) + "," + screen::text(1086), 4);
}

void NavigationController::setupForReportUI() {
  menu_ = Menu::Report;
  leftNavPanel_->setAccessibilityLabel(screen::text(kReportListName));
  GlobalVariableClass& gv = screen::state();
  initialiseWithLabelNames({screen::text(kCreateReportsText), gv.wrapLables(screen::text(1236))}, {{0, 0}, {0, 0}},
                           toKitFont(gv.instructionTextFont()), toKitColor(gv.colorRGB_LeftNavigation()),
                           static_cast<int>(gv.twentyPixelMeasure()), static_cast<int>(4 * gv.twentyPixelMeasure()),
                           static_cast<int>(gv.tenPixelMeasure()));
  addSubStrings(screen::text(1238) + "," + screen::text(1307) + "," + gv.wrapLables(screen::text(1113)) + "," +
                    gv.wrapLables(screen::text(1018)) + "," + gv.wrapLables(screen::text(1217)) + "," +
                    gv.wrapLables(screen::text(1220)),
                1);
}

void NavigationController::addSubStrings(const std::string& names, int index) {
  if (index < 0 || index >= static_cast<int>(labelNames_.size())) return;
  // The item's name is the key: two items of the same name would share one set of sub-items, and a
  // second call for an item replaces its first set. The new labels are not on the panel yet;
  // rePopulateLabels puts them there only if their item is selected.
  subLevelSet_[labelNames_[index]] = subLevelFromArray(split(names, ','), index);
  rePopulateLabels();
}

std::vector<std::shared_ptr<kit::Label>> NavigationController::subLevelFromArray(const std::vector<std::string>& names,
                                                                                int index) const {
  std::vector<std::shared_ptr<kit::Label>> labels;
  for (size_t k = 0; k < names.size(); ++k) {
    auto label = makeLabel(names[k]);
    label->setTag((index + 1) * 100 + static_cast<int>(k));
    labels.push_back(label);
  }
  return labels;
}

// ---- items

std::shared_ptr<kit::Label> NavigationController::makeLabel(const std::string& name) const {
  // The height is for one line only. The final frame is set by rePopulateLabels for an item and by
  // placeSubItems for a sub-item, once the line count is known.
  auto label = std::make_shared<kit::Label>(kit::Rect(0, 0, leftNavPanel_->frame().width - leftMargine_, LabelHeight_), name);
  label->setDrawsBackground(false);
  label->setBordered(false);
  label->setAutoresizingMask(kFollowSuperview);
  setSelected(*label, false);
  return label;
}

void NavigationController::populateLabels() {
  labelSet_.clear();
  for (size_t i = 0; i < labelNames_.size(); ++i) addLabelAtIndex(static_cast<int>(i), labelNames_[i]);
}

// Expects the name to be in labelNames_ at this index already, because rePopulateLabels takes a
// label's text and tag from its place in the list. populateLabels and the overload with a position
// both see to that.
void NavigationController::addLabelAtIndex(int index, const std::string& name) {
  auto label = makeLabel(name);
  index = std::clamp(index, 0, static_cast<int>(labelSet_.size()));
  labelSet_.insert(labelSet_.begin() + index, label);
  leftNavPanel_->addSubview(label);
  rePopulateLabels();
}

void NavigationController::addLabelAtIndex(int index, const std::string& name, kit::Point position) {
  index = std::clamp(index, 0, static_cast<int>(labelNames_.size()));
  lablePosition_.insert(lablePosition_.begin() + std::min<size_t>(index, lablePosition_.size()), position);
  labelNames_.insert(labelNames_.begin() + index, name);
  addLabelAtIndex(index, name);
}

void NavigationController::removeLabelAtIndex(int index) {
  if (index < 0 || index >= static_cast<int>(labelSet_.size())) return;
  labelSet_[index]->removeFromSuperview();
  labelSet_.erase(labelSet_.begin() + index);
  if (index < static_cast<int>(labelNames_.size())) {
    auto sub = subLevelSet_.find(labelNames_[index]);
    if (sub != subLevelSet_.end()) {
      // Layout finds sub-items only through their item's name, so they have to leave the panel
      // before the name is erased; later nothing would take them out.
      for (const auto& label : sub->second) label->removeFromSuperview();
      subLevelSet_.erase(sub);
    }
    labelNames_.erase(labelNames_.begin() + index);
  }
  if (index < static_cast<int>(lablePosition_.size())) lablePosition_.erase(lablePosition_.begin() + index);
  rePopulateLabels();
}

// A name without a position of its own is placed as at (0, 0).
kit::Point NavigationController::positionOf(size_t index) const {
  return index < lablePosition_.size() ? lablePosition_[index] : kit::Point{0, 0};
}

std::vector<std::shared_ptr<kit::Label>> NavigationController::subLevel(const std::string& name) const {
  auto found = subLevelSet_.find(name);
  return found == subLevelSet_.end() ? std::vector<std::shared_ptr<kit::Label>>{} : found->second;
}

void NavigationController::rePopulateLabels() {
  const double w = leftNavPanel_->frame().width, h = leftNavPanel_->frame().height;
  const int layoutLanguage = screen::state().iApplicationLanguage();
  const bool shifted = layoutLanguage == 2 || layoutLanguage == 8;
  startPosition_ = {static_cast<double>(leftMargine_), h - topMargine_};
  // y falls from item to item, and the gap added here cancels the one taken off before the first
  // item. With height 500, top margin 80, gap 10 and line height 20, y starts at 430; a one-line
  // first item takes it to 400 and spans 410 to 430, and a one-line second item spans 380 to 400.
  currentPosition_ = {static_cast<double>(leftMargine_), h - topMargine_ + spaceBwLabels_};
  for (size_t i = 0; i < labelSet_.size(); ++i) {
    kit::Label& label = *labelSet_[i];
    const std::string name = i < labelNames_.size() ? labelNames_[i] : label.stringValue();
    const double width = w - startPosition_.x + (shifted ? 10 : 0);
    // The item breaks where its selected (bold) form breaks, so that it keeps its lines, and
    // the room they take, whether it is selected or not.
    if (i < labelNames_.size()) label.setStringValue(brokenAsSelected(name, width));
    const int lines = linesShown(label.stringValue(), width);
    currentPosition_.y -= spaceBwLabels_ + lines * LabelHeight_;
    // In the shifted languages an item starts 10 further left and is 10 wider, so its right edge
    // stays where it was.
    label.setFrame({positionOf(i).x + currentPosition_.x - (shifted ? 10 : 0), currentPosition_.y + spaceBwLabels_,
                    w - startPosition_.x + (shifted ? 10 : 0), lines * LabelHeight_});
    label.setTag(static_cast<int>(i));
    // Looked up by the given name, since the label's own text may by now hold added line breaks
    // and no longer match the key.
    const std::vector<std::shared_ptr<kit::Label>> subItems = subLevel(name);
    if (isSelected(label) && !subItems.empty()) {
      placeSubItems(subItems, shifted, w);
    } else {
      for (const auto& sub : subItems) sub->removeFromSuperview();
    }
  }
}

// The name an item was given (its label may show it with more line breaks); the label's tag is
// its place in the list.
std::string NavigationController::nameOf(const kit::Label& label) const {
  const int index = label.tag();
  return index >= 0 && index < static_cast<int>(labelNames_.size()) ? labelNames_[static_cast<size_t>(index)]
                                                                    : label.stringValue();
}

std::string NavigationController::brokenAsSelected(const std::string& text, double width) const {
  const kit::TextStyle style{toKitFont(screen::state().instructionBoldTextFont())};
  const double room = width - 2 * kit::Label::kTextInset;
  const auto fits = [&](const std::string& line) {
    return kit::Graphics::measureText(kit::AttributedString(line), style, 0).width <= room;
  };
  std::vector<std::string> lines;
  for (const std::string& given : split(text, '\n')) {
    if (fits(given)) {
      lines.push_back(given);
      continue;
    }
    lines.emplace_back();
    // Fills each line with as many words as fit: if "Create new" fits but "Create new report" does
    // not, the result is "Create new" and "report" on two lines. A word wider than the room is not
    // split but gets a line of its own.
    for (const std::string& word : split(given, ' ')) {
      const std::string longer = lines.back().empty() ? word : lines.back() + " " + word;
      if (!lines.back().empty() && !fits(longer)) {
        lines.push_back(word);
      } else {
        lines.back() = longer;
      }
    }
  }
  std::string broken;
  for (size_t i = 0; i < lines.size(); ++i) broken += (i == 0 ? "" : "\n") + lines[i];
  return broken;
}

int NavigationController::linesShown(const std::string& text, double width) const {
  const kit::TextStyle style{toKitFont(screen::state().instructionBoldTextFont())};
  const double line = kit::Graphics::measureText(kit::AttributedString("X"), style, 0).height;
  const double wrapped = kit::Graphics::measureText(kit::AttributedString(text), style, width - 2 * kit::Label::kTextInset).height;
  // Rounding absorbs small differences between the height of wrapped text and whole multiples of
  // one line: 47 over 16 gives 3. A line height of 0 counts as one line instead of dividing by it.
  const int measured = line > 0 ? static_cast<int>(std::lround(wrapped / line)) : 1;
  return std::max(lineCount(text), measured);
}

void NavigationController::placeSubItems(const std::vector<std::shared_ptr<kit::Label>>& subItems, bool shifted, double w) {
  for (const auto& sub : subItems) {
    const int lines = linesShown(sub->stringValue(), w - startPosition_.x);
    const int extraLines = lines == 1 ? 0 : lines;
    // Relative to an item at position x 0 the indent is 20 either way, because a shifted item
    // itself starts 10 further left.
    const double x = currentPosition_.x + (shifted ? 10 : 20);
    currentPosition_.y -= spaceBwLabels_ + LabelHeight_;
    if (extraLines == 0) {
      sub->setFrame({x, currentPosition_.y + spaceBwLabels_, w - startPosition_.x, LabelHeight_});
    } else {
      // Tunes the room for wrapped sub-items: -12 for two lines, 4 for three, 20 for four. With
      // gap 10 and line height 20, a two-line sub-item takes 30, then 18, and gives back 5 below,
      // so currentPosition_ drops by 43 in all, against 30 for a one-line one. The next item
      // continues from there.
      const double extra = extraLines == 2 ? -12 : 16.0 * extraLines - 44;
      currentPosition_.y -= spaceBwLabels_ + LabelHeight_ + extra;
      sub->setFrame({x, currentPosition_.y + spaceBwLabels_, w - startPosition_.x, extraLines * LabelHeight_});
      currentPosition_.y += 5;
    }
    if (sub->superview() != leftNavPanel_.get()) leftNavPanel_->addSubview(sub);
  }
}

// ---- selection

bool NavigationController::isSelected(const kit::Label& label) { return label.textColor() == selectedColor(); }

// Colour and font have to change together: the colour is what isSelected reads, while the bold
// font is the one the line breaks are measured for.
void NavigationController::setSelected(kit::Label& label, bool selected) const {
  label.setTextColor(selected ? selectedColor() : labelcolor_);
  label.setFont(selected ? toKitFont(screen::state().instructionBoldTextFont()) : labelfont_);
}

bool NavigationController::navigationPanelWithTagObjectClicked(int tag) {
  if (tag < 0) return false;
  GlobalVariableClass& gv = screen::state();
  if (!gv.bViewCanChange()) {
    // The screen refuses to be left: it may show why again; the selection stays.
    eprintf(0, "Navigation: item %d refused, the screen may not be left\n", tag);
    for (const auto& piece : UIRenderer::sharedUIRenderer().currentViews()) {
      if (piece->navigationRefused()) break;
    }
    return false;
  }
  // With the dirty flag set the click may go on, but nothing is repainted, so the highlight stays
  // on the current item while the change of screen is still open. The tag is not checked against
  // the menu on this path.
  if (gv.dirty) return true;
  bool result = false;
  if (tag >= 100) {
    // Reverses the tag formula: 502 / 100 - 1 gives item 4. Only the sub-items of that item are
    // repainted, and the item itself keeps its look.
    const int parent = tag / 100 - 1;
    if (parent >= 0 && parent < static_cast<int>(labelNames_.size())) {
      for (const auto& sub : subLevel(labelNames_[parent])) {
        const bool match = sub->tag() == tag;
        setSelected(*sub, match);
        result = result || match;
      }
    }
  } else {
    const bool legacyMeterItem = gv.isLegacy() && tag == 1;
    for (const auto& label : labelSet_) {
      if (label->tag() == tag) {
        setSelected(*label, true);
        const auto subItems = subLevel(nameOf(*label));
        // The first sub-item is highlighted with its item because both lead to the same screen.
        for (size_t k = 0; k < subItems.size(); ++k) setSelected(*subItems[k], k == 0);
        result = true;
      } else {
        setSelected(*label, legacyMeterItem);
      }
    }
    // The legacy meter menu's one item stands for item 1; the report menu's first item keeps
    // its normal look.
    if (legacyMeterItem) {
      for (const auto& label : labelSet_) {
        if (label->tag() == 0 && nameOf(*label) == screen::text(kCreateReportsText)) {
          setSelected(*label, false);
          break;
        }
      }
    }
  }
  // The new selection decides which sub-items are on the panel, and with them the place of the
  // items below.
  rePopulateLabels();
  return result;
}

std::vector<int> NavigationController::selectedTags() const {
  std::vector<int> tags;
  for (size_t i = 0; i < labelSet_.size(); ++i) {
    if (isSelected(*labelSet_[i])) tags.push_back(labelSet_[i]->tag());
    if (i >= labelNames_.size()) continue;
    for (const auto& sub : subLevel(labelNames_[i])) {
      // A sub-item taken off the panel keeps its selected colour, so only those still on the panel
      // are counted.
      if (isSelected(*sub) && sub->superview() != nullptr) tags.push_back(sub->tag());
    }
  }
  return tags;
}

void NavigationController::actionForNavigationControllerWithLabel(kit::View* label) {
  // The navigation tears this screen down, this controller with it: it stays alive until the end.
  std::shared_ptr<NavigationController> keep = weak_from_this().lock();
  GlobalVariableClass& gv = screen::state();
  int tag = label != nullptr ? label->tag() : 0;
  if (gv.iApplicationMode() != 0) {
    const int reportTag = reportTagFor(tag);
    if (reportTag >= 0) Controller::sharedController().execute(2, reportTag);
    return;
  }
  MeterNavigationID& pending = MeterNavigationID::sharedManager();
  // The manager still holds the id of the last requested screen here. It has to be read before
  // setActionTagID replaces it, or the comparison below would match for every item.
  gRepeatBlock = pending.actionTagID();
  if (gv.isLegacy() && tag == 0) tag = 1;
  const int meterTag = meterTagFor(tag);
  if (meterTag < 0 || gRepeatBlock == meterTag) {
    eprintf(0, "Navigation: item %d leads nowhere new (screen %d shown)\n", tag, gRepeatBlock);
    return;
  }
  // The wanted screen is stored before selfControl runs, so it is already on record while the
  // current screen is being checked. If the screen is held, the id stays stored and gRepeatBlock
  // keeps the earlier one.
  pending.setActionTagID(meterTag);
  ScreenOperations::selfControl();
  if (gv.bCanChangeLeftNavigation()) {
    // Read back from the manager instead of taken from meterTag, so that a change made during
    // selfControl counts.
    gRepeatBlock = pending.actionTagID();
    eprintf(0, "Navigation: item %d opens screen %d\n", tag, gRepeatBlock);
    Controller::sharedController().execute(1, pending.actionTagID());
  } else {
    eprintf(0, "Navigation: item %d keeps screen %d waiting, this screen is held (dirty %d)\n", tag, meterTag,
            gv.dirty ? 1 : 0);
  }
  // Reached whether the screen changed or was held, so the next click is not refused at the
  // bViewCanChange test unless the flag is cleared again in between. The early returns above leave
  // the flag as it was.
  gv.setBViewCanChange(true);
}

// ---- the render protocol

void NavigationController::render(kit::Window& window) { window.contentView().addSubview(leftNavPanel_); }

// The controller keeps its own reference to the panel, so the labels and their selection survive
// and render can show them again.
void NavigationController::removeFromWindow() { leftNavPanel_->removeFromSuperview(); }
