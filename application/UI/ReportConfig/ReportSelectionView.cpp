/*
 * Shows the report tiles with their captions and runs the two popups, leaving the selection and
 * the stored set to ReportSelectionModel. A click or edit goes to the model first; syncFromModel
 * copies the new state onto the tiles, and if the model answers with a popup, a window is built on
 * the model's popup data and run modally. Done and Escape arrive inside that modal loop, change
 * the model and close the window; then the original click goes on, tells the host and syncs again.
 * Tiles, captions and model icons share one index.
 */
#include "ReportSelectionView.h"

#include "AccessibleName.h"
#include "AppConfig.h"
#include "Application.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "LocalizedFormat.h"
#include "MyStatusBar.h"
#include "ScreenContext.h"
#include "ScreenOperations.h"
#include "ScreenShell.h"
#include "UIRenderer.h"
#include "Utf8Text.h"

namespace {

// One row of the tile table. The caption height is a getter, not a number, so it is read from the
// shared state when the tiles are laid out.
struct ReportIcon {
  const char* identifier;
  const char* image;
  int labelId;
  float (GlobalVariableClass::*labelHeight)() const;  // null: 20 points
};

// The rows have to stand in the order of the report types, because one index picks the row here,
// the icon in the model and the type in typeAt.
constexpr std::array<ReportIcon, ReportSelectionModel::kIcons> kReportIcons{{
    {"Snap", "rp1.png", 1276, nullptr},
    {"Model", "rp2.png", 1184, &GlobalVariableClass::modalDayLableHeight},
    {"Log", "rp3.png", 1157, &GlobalVariableClass::logBookLabelHeight},
    {"Daily", "rp4.png", 1071, &GlobalVariableClass::dailyStatiticsLabelHeight},
    {"Meal", "rp5.png", 1168, &GlobalVariableClass::mealEventLabelHeight},
    {"Meter", "rp6.png", 1175, &GlobalVariableClass::meterSettingsLabelHeight},
}};

// Positions in the table above, counted from 0; they are not ReportType values.
constexpr size_t kDaily = 3, kMeal = 4, kMeter = 5;
constexpr int kEditTileText = 2805;  // "Edit %@": the edit control of a tile, by its report

ReportType typeAt(size_t i) { return static_cast<ReportType>(kFirstReportType + i); }

}  // namespace

// The hooks are replaced before createReportSelection runs, because loading the model already
// reports the print state. They capture nothing and so hold no pointer to the panel. Writing the
// file and today's date stay with the model's defaults.
ReportSelectionView::ReportSelectionView(const kit::Rect& frame) : kit::View(frame) {
  ReportSelectionModel::Hooks& hooks = model_.hooks();
  hooks.viewOnScreenButtonState = [](int count) {
    if (ScreenShell* shell = ScreenShell::shared()) shell->setViewOnScreenButtonState(count);
  };
  hooks.printMenuEnabled = [](bool enabled) { ScreenOperations::setPrintMenuEnabled(enabled); };
  // Searches the current views at each call and stops at the first status bar; without one it does
  // nothing.
  hooks.disableStatusBarButtons = [] {
    for (const auto& piece : UIRenderer::sharedUIRenderer().currentViews()) {
      if (auto* bar = dynamic_cast<MyStatusBar*>(piece.get())) {
        bar->saveToMeter_button().setEnabled(false);
        bar->cancelChanges_button().setEnabled(false);
        return;
      }
    }
  };
}

ReportSelectionView::~ReportSelectionView() {
  // The tiles are shared and may outlive the panel, so their pointer back to it is cleared.
  for (const auto& icon : icons_) {
    if (icon) icon->setDelegateToMyView(nullptr);
  }
  // A popup window may still be on the stack of its own event: it goes after that event.
  if (dailyStatisticsPopUp_) kit::Application::releaseLater(std::move(dailyStatisticsPopUp_));
  if (glucoseTriangleWindowMeal_) kit::Application::releaseLater(std::move(glucoseTriangleWindowMeal_));
}

void ReportSelectionView::createReportSelection(const kit::Rect& panelFrame, const kit::Rect& iconFrame,
                                                bool largeSizeMode, bool mode) {
  createReportSelection(panelFrame, iconFrame, largeSizeMode, mode, screen::state().isLegacy());
}

void ReportSelectionView::createReportSelection(const kit::Rect& panelFrame, const kit::Rect& iconFrame,
                                                bool largeSizeMode, bool mode, bool legacyMeter) {
  GlobalVariableClass& gv = screen::state();
  bLargeSize_ = largeSizeMode;
  // The model goes first, since the layout asks it which icons are offered and which mode it is
  // in.
  model_.createReportSelection(largeSizeMode, mode, legacyMeter);

  reportsView_ = std::make_shared<CustomBox>(kit::Rect{0, 0, panelFrame.width, panelFrame.height});
  reportsView_->setBordered(true);
  reportsView_->initializeUnicolor(kit::Color::white());
  reportsView_->setLineColor(kit::Color::grey(0.8));
  addSubview(reportsView_);
  if (!largeSizeMode) {
    const double ten = gv.tenPixelMeasure();
    // y runs upwards, so the header is placed from the panel's height: with a height of 200 and
    // ten at 10 it starts at 175 and ends at 193.
    headerForReportSelectionLabel_ = std::make_shared<CustomLabel>(
        kit::Rect{1.5 * ten, panelFrame.height - 15 - ten, panelFrame.width / 2, 18}, screen::text(2005));
    headerForReportSelectionLabel_->setFont(toKitFont(gv.textFontBoldWithSize14()));
    headerForReportSelectionLabel_->setTextColor(toKitColor(gv.headerTextColor()));
    reportsView_->setStartColor(kit::Color::grey(0.949));
    reportsView_->setFirstMidColor(kit::Color::white());
    reportsView_->setFirstMidDistance(0.82f);
    reportsView_->setSecondMidDistance(0.82f);
    reportsView_->setSecondMidColor(kit::Color::grey(0.875));
    reportsView_->setStopColor(kit::Color::grey(0.933));
    reportsView_->setMultiColor(true);
    reportsView_->setBordered(true);
    reportsView_->addSubview(headerForReportSelectionLabel_);
  }
  layOutIcons(panelFrame, iconFrame);
  // Only now do the tiles exist that take the stored selection, dates and targets.
  syncFromModel();
}

void ReportSelectionView::layOutIcons(const kit::Rect&, const kit::Rect& iconFrame) {
  GlobalVariableClass& gv = screen::state();
  const double W = iconFrame.width, H = iconFrame.height;
  double X = iconFrame.x, Y = iconFrame.y;
  // The two hosts of the large layout differ in mode, and each has its own offset for the icons.
  if (bLargeSize_) {
    X += model_.mode() ? -5 : 50;
    Y += model_.mode() ? -10 : 65;
  }
  const int language = gv.iApplicationLanguage();
  for (size_t i = 0; i < kReportIcons.size(); ++i) {
    const ReportType type = typeAt(i);
    // An icon that is not offered leaves null in icons_ and labels_, which the other loops have to
    // skip.
    if (!model_.icon(type).present) continue;
    const ReportIcon& entry = kReportIcons[i];
    // Tiles stand W + 10 apart by their index. In the large layout tiles 4 and 5 begin a second
    // row H + 25 lower: with W 90 and H 110, tile 5 is at X + 100 and Y - 145.
    double x = X + i * (W + 10), y = Y - 10;
    if (bLargeSize_ && i >= kMeal) {
      x = X + (i - kMeal) * (W + 10);
      y = (Y - 10) - (H + 25);
    }
    // The tile that begins a row takes the full width. The others are 8 points narrower with the
    // same step, so the gap after them is 18 instead of 10.
    const double width = (i == 0 || (bLargeSize_ && i == kMeal)) ? W : W - 8;
    auto icon = std::make_shared<MyReportImageView>(kit::Rect{x, y, width, H});
    icon->setImageForSelected(gv.imageFolderPath() + "/" + entry.image);
    icon->setIdentifierForMyView(entry.identifier);
    icon->setDelegateToMyView(this);
    if (i == kDaily) {
      icon->setEditButtonAction([this] { dailyStatiticsEditClicked(); });
      icon->setBSettingLabelEndabled(true);
      // On the report-set screen the range follows the time frame: no edit control.
      icon->editButton().setHidden(!model_.mode());
      icon->editButton().setEnabled(model_.mode());
    } else if (i == kMeal) {
      icon->setEditButtonAction([this] { mealEventEditClicked(); });
      icon->setBSettingLabelEndabled(true);
    }
    icons_[i] = icon;

    const double labelHeight = entry.labelHeight ? (gv.*entry.labelHeight)() : 20;
    // The caption hangs below its tile, its upper edge on the tile's lower edge.
    kit::Rect labelFrame{i == kMeal ? x : x + 1, y - labelHeight, i == 0 ? W - 8 : width, i == 0 ? 20 : labelHeight};
    // In these languages the meal caption is wider. It sticks out 9 points to the left of the tile
    // and 11 to the right, so it stays nearly centred.
    if (i == kMeal && (language == 1 || language == 2 || language == 7)) {
      labelFrame.x = x - 9;
      labelFrame.width += 20;
    }
    if (i == 2 && language == 2) labelFrame.width += 5;
    auto label = std::make_shared<CustomLabel>(labelFrame, screen::text(entry.labelId));
    label->setAlignment(kit::TextAlignment::Center);
    if (i == kMeal && utf8text::length(label->stringValue()) > 30) label->setFont(toKitFont(gv.textFontWithSize11()));
    labels_[i] = label;
    // Screen readers call a tile by its caption, and its edit control by what it edits.
    icon->setAccessibilityLabel(label->stringValue());
    icon->editButton().setAccessibilityLabel(localizedFormat(screen::text(kEditTileText), {label->stringValue()}));
  }
  // The second row's frame goes in first, behind the icons, so that it takes none of their clicks.
  if (bLargeSize_ && icons_[kMeal]) layOutSecondRowFrame(W, H);
  for (size_t i = 0; i < icons_.size(); ++i) {
    if (!icons_[i]) continue;
    reportsView_->addSubview(icons_[i]);
    reportsView_->addSubview(labels_[i]);
  }
}

// Measured from the meal caption, so that caption has to exist, and the frame moves left with a
// widened one. The height adds up for a caption of 20 points: 32 below it, 20 for itself, the
// tile, and 25 above the tile.
void ReportSelectionView::layOutSecondRowFrame(double iconWidth, double iconHeight) {
  GlobalVariableClass& gv = screen::state();
  const kit::Rect mealLabel = labels_[kMeal]->frame();
  secondRowFrame_ =
      std::make_shared<CustomBox>(kit::Rect{mealLabel.x - 10, mealLabel.y - 32, 2 * iconWidth + 20, iconHeight + 77});
  secondRowFrame_->setCornerRadii(0);
  secondRowFrame_->initializeUnicolor(kit::Color::clear());
  secondRowFrame_->setLineColor(kit::Color::grey(0.87));
  secondRowFrame_->setLineWidth(2);
  secondRowFrame_->setBordered(true);
  secondRowCaption_ = std::make_shared<CustomLabel>(
      kit::Rect{10, 10, 2 * iconWidth, gv.iRealApplicationLanguage() == 16 ? 37.0 : 32.0}, screen::text(2051));
  secondRowCaption_->setFont(toKitFont(gv.instructionTextFont()));
  secondRowCaption_->setTextColor(kit::Color::platformGrey());
  secondRowFrame_->addSubview(secondRowCaption_);
  reportsView_->addSubview(secondRowFrame_);
}

// A tile under the mouse is coloured like a selected one, so this has to run when the mouse state
// changes as well as the selection.
void ReportSelectionView::setLabelColor(ReportType type) {
  MyReportImageView* tile = icon(type);
  CustomLabel* caption = label(type);
  if (tile == nullptr || caption == nullptr) return;
  const bool lit = tile->reportSelected() || tile->mouseEnteredTile();
  caption->setTextColor(lit ? selectedColor() : toKitColor(screen::state().colorRGB_125_125_125()));
}

// Goes one way, from the model to the tiles, and overwrites what they showed. A change therefore
// has to be made in the model, or the next sync undoes it.
void ReportSelectionView::syncFromModel() {
  for (size_t i = 0; i < icons_.size(); ++i) {
    MyReportImageView* tile = icons_[i].get();
    if (tile == nullptr) continue;
    const ReportSelectionModel::Icon& shown = model_.icons()[i];
    if (tile->reportSelected() != shown.selected) tile->setReportSelected(shown.selected);
    tile->setEnabled(shown.enabled);
    if (i == kDaily) {
      tile->startDate = shown.startDate;
      tile->endDate = shown.endDate;
      tile->setSettingsLabelString(shown.settingsLabel);
      // Off while a popup is open, since the model then disables its icons, and off throughout the
      // report-set screen.
      tile->editButton().setEnabled(shown.enabled && model_.mode());
    } else if (i == kMeal) {
      tile->postMealMinValue = shown.postMealMinValue;
      tile->postMealMaxValue = shown.postMealMaxValue;
      tile->afterMealGlucoseMinValue = shown.afterMealGlucoseMinValue;
      tile->afterMealGlucoseMaxValue = shown.afterMealGlucoseMaxValue;
      tile->editButton().setEnabled(shown.enabled);
    }
    setLabelColor(typeAt(i));
    tile->setNeedsDisplay();
  }
}

// The new selection reaches the report set only with the next rebuild.
void ReportSelectionView::setReportSelected(ReportType type, bool selected) {
  model_.setSelected(type, selected);
  syncFromModel();
}

// The rebuild can change the day-count text, so the tiles are synced after it.
void ReportSelectionView::setTimeFrameForAllReports() {
  model_.setTimeFrameForAllReports();
  syncFromModel();
}

void ReportSelectionView::panelWillClose() { model_.panelWillClose(); }

void ReportSelectionView::tellHost(kit::View& sender) {
  if (delegateObject_ != nullptr) delegateObject_->delegateMethod(sender);
}

// ---- clicks

void ReportSelectionView::mouseEnterToView(MyReportImageView& tile) {
  for (size_t i = 0; i < icons_.size(); ++i) {
    if (icons_[i].get() == &tile) setLabelColor(typeAt(i));
  }
}

void ReportSelectionView::mouseClickedInReport(MyReportImageView& tile) {
  size_t index = icons_.size();
  for (size_t i = 0; i < icons_.size(); ++i) {
    if (icons_[i].get() == &tile) index = i;
  }
  // A tile that does not belong to this panel is ignored.
  if (index == icons_.size()) return;
  // The screen may go while a popup runs (the meter unplugged): the panel stays until this ends.
  const auto keep = shared_from_this();
  const ReportSelectionModel::Popup popup = model_.mouseClickedInReport(typeAt(index));
  // Comes before the modal loop, so that the tiles show the new selection and are disabled while
  // the popup is up. The sync at the end picks up what the popup changed.
  syncFromModel();
  if (popup == ReportSelectionModel::Popup::DailyStatistics) {
    // Returns only when the popup has ended, so the host is then told about a finished click.
    createDailyStatiCalender(tile);
    tile.setNeedsDisplay();
    tellHost(tile);
  } else if (popup == ReportSelectionModel::Popup::MealEvent) {
    // createPopUp tells the host before the window goes up; the call after it tells the host again
    // once the popup has ended.
    createPopUp(tile);
    tellHost(tile);
  }
  syncFromModel();
}

void ReportSelectionView::dailyStatiticsEditClicked() {
  MyReportImageView* tile = icons_[kDaily].get();
  // The tile is checked first because the model call already opens the popup state. With no tile
  // to show it at, the icons would stay disabled.
  if (tile == nullptr || model_.dailyStatiticsEditClicked() == ReportSelectionModel::Popup::None) return;
  // Holds the panel through the modal loop below; this needs a panel owned by a shared_ptr.
  const auto keep = shared_from_this();
  syncFromModel();
  createDailyStatiCalender(*tile);
  tellHost(*tile);
  syncFromModel();
}

void ReportSelectionView::mealEventEditClicked() {
  MyReportImageView* tile = icons_[kMeal].get();
  if (tile == nullptr || model_.mealEventEditClicked() == ReportSelectionModel::Popup::None) return;
  const auto keep = shared_from_this();
  syncFromModel();
  createPopUp(*tile);
  // The sender is the edit button here, not the tile, so the host can tell an edit from a click.
  tellHost(tile->editButton());
  syncFromModel();
}

// ---- popups

kit::Window* ReportSelectionView::mainWindow() const {
  if (kit::Window* w = UIRenderer::sharedUIRenderer().applicationWindowInUIRenderer()) {
    if (w == window()) return w;
  }
  return window();
}

kit::Rect ReportSelectionView::screenRectOf(const kit::View& tile) const {
  // Adds the tile's place in the window to the origin of the window's content: content at (100,
  // 50) and a tile at (30, 20) give (130, 70). For a tile in no window the content counts as an
  // empty rectangle at 0, 0.
  const kit::Point origin = tile.convertToWindow({0, 0});
  const kit::Rect content = tile.window() ? tile.window()->contentRect() : kit::Rect{};
  return {content.x + origin.x, content.y + origin.y, tile.frame().width, tile.frame().height};
}

// Title, Escape and keyboard focus are set up before the last line, which blocks until the modal
// loop is stopped by closePopUpWindow.
void ReportSelectionView::runModal(PopUpWindow& popup, MyReportImageView& tile) {
  popup.setTitle(kit::AccessibleName::of(tile));
  popup.setEscapeFallback([this] { removeChildWindows(); });
  popup.makeKeyAndOrderFront();
  if (kit::Window* parent = mainWindow()) parent->addChildWindow(popup);
  // The keyboard on the popup's first control, which a screen reader then names.
  popup.giveKeyboardToFirstControl();
  kit::Application::shared().runModalForWindow(popup);
}

// Closes the window without destroying it, because Done and Escape get here from the window's own
// event. The object stays until the next popup of its kind or the destructor hands it to
// releaseLater.
void ReportSelectionView::closePopUpWindow(PopUpWindow& popup) {
  if (kit::Window* parent = popup.parentWindow()) parent->removeChildWindow(popup);
  popup.close();
  // Stops the loop only if this window is the one running it; otherwise another window's modal
  // loop would end.
  if (kit::Application::shared().modalWindow() == &popup) kit::Application::shared().stopModal();
}

void ReportSelectionView::createDailyStatiCalender(MyReportImageView& tile) {
  GlobalVariableClass& gv = screen::state();
  if (dailyStatisticsPopUp_) kit::Application::releaseLater(std::move(dailyStatisticsPopUp_));
  const kit::Rect at = screenRectOf(tile);
  // Centred on the tile, with half of 260 to each side. The window reaches from 248 below the
  // tile's lower edge to 32 above it: a tile at y 400 gives 152 to 432.
  dailyStatisticsPopUp_ = std::make_unique<PopUpWindow>(kit::Rect{at.midX() - 130, at.y - 248, 260, 280});
  PopUpWindow& popup = *dailyStatisticsPopUp_;
  popup.showWhiteBox();
  CustomBox& inner = *popup.customBox();
  const double w = inner.frame().width, h = inner.frame().height;

  doneButtonForTimerFrame_ = PopUpWindow::makeDoneButton({w - 60, h - 23, 50, 20});
  doneButtonForTimerFrame_->setAction([this](kit::Control& sender) { doneButtonActionMethod(sender); });
  timeFrameHeader_ = std::make_shared<CustomLabel>(kit::Rect{12, h - 37, w - 50 - 20, 30}, screen::text(2006));
  timeFrameHeader_->setFont(toKitFont(gv.textFontBoldWithSize14()));
  timeFrameHeader_->setTextColor(kit::Color::grey(0.67));

  // The dereference relies on the model having opened the popup first, which is what creates the
  // calendar model.
  calenderPopUpWindow_ = std::make_shared<CalenderPopUp>(kit::Rect{0, 0, 260, 280}, *model_.calenderPopUp());
  calenderPopUpWindow_->makeDatesEditable();
  calenderPopUpWindow_->setControlAfterDates(*doneButtonForTimerFrame_);
  inner.addSubview(timeFrameHeader_);
  inner.addSubview(calenderPopUpWindow_);
  // Added last, above the calendar view, whose 260 by 280 frame would otherwise lie over the
  // button.
  inner.addSubview(doneButtonForTimerFrame_);
  runModal(popup, tile);
}

void ReportSelectionView::createPopUp(MyReportImageView& tile) {
  if (glucoseTriangleWindowMeal_) kit::Application::releaseLater(std::move(glucoseTriangleWindowMeal_));
  const kit::Rect at = screenRectOf(tile);
  // Placed like the date popup: 200 to each side of the tile's middle, and 32 points over its
  // lower edge, the height of 200 less 168. The targets model has to be open already.
  glucoseTriangleWindowMeal_ =
      std::make_unique<GlucoseTargetTriangle>(kit::Rect{at.midX() - 200, at.y - 168, 400, 200}, *model_.mealEventPopUp());
  GlucoseTargetTriangle& popup = *glucoseTriangleWindowMeal_;
  popup.setAnDelegateObject([this](kit::View& sender) { doneButtonActionMethodForMealEvent(sender); });
  popup.showWhiteBox();
  popup.createControlsForGlucoseTarget();
  tellHost(tile);
  runModal(popup, tile);
}

void ReportSelectionView::doneButtonActionMethod(kit::View& sender) {
  // A Done that arrives after the popup has ended changes nothing.
  if (!model_.bDailyStatiticsDisplayed()) return;
  // Refused dates leave the window and its modal loop running; only the calendar is refreshed, and
  // the user can correct the dates or press Escape.
  if (!model_.dailyStatisticsDone()) {
    if (calenderPopUpWindow_) calenderPopUpWindow_->refresh(false);
    return;
  }
  if (MyReportImageView* tile = icons_[kDaily].get())
    tile->settingsLabel().setFont(toKitFont(screen::state().textFontWithSize10()));
  if (dailyStatisticsPopUp_) closePopUpWindow(*dailyStatisticsPopUp_);
  tellHost(sender);
  syncFromModel();
}

void ReportSelectionView::doneButtonActionMethodForMealEvent(kit::View& sender) {
  if (!model_.bMealEventDisplayed()) return;
  // The model takes the values as they stand, so the popup has to report Done only with valid
  // ones.
  model_.mealEventDone();
  if (glucoseTriangleWindowMeal_) closePopUpWindow(*glucoseTriangleWindowMeal_);
  tellHost(sender);
  syncFromModel();
}

void ReportSelectionView::removeChildWindows() {
  // Read before the model call, which clears both flags; afterwards nothing would tell which
  // window to close.
  const bool daily = model_.bDailyStatiticsDisplayed(), meal = model_.bMealEventDisplayed();
  model_.removeChildWindows();
  if (daily && dailyStatisticsPopUp_) closePopUpWindow(*dailyStatisticsPopUp_);
  if (meal && glucoseTriangleWindowMeal_) closePopUpWindow(*glucoseTriangleWindowMeal_);
  // The host is not told here: the click or edit that opened the popup does that once the modal
  // loop returns.
  syncFromModel();
}
