#pragma once
// The navigation panel of a screen, at its left: a vertical menu of items, some with indented
// sub-items. The item of the current screen is shown selected (bold, in the selected blue); its
// sub-items show only while it is selected. A click changes the screen: in report mode at once,
// in meter mode only after the current screen was validated and could ask about unsaved changes.
//
// Navigation label tags: item i has tag i, the k-th sub-item of item i has (i + 1) x 100 + k.
// Selection lives in the labels' looks.
//
// A screen model makes one controller with the frame of the app-wide leftNavigationFrameSize,
// fills it (setupForMeterUI, setupForReportUI, or initialiseWithLabelNames) and enters it in the
// renderer's list, where it takes part like a view (render / removeFromWindow).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Font.h"
#include "Label.h"
#include "NavigationPanel.h"
#include "ScreenView.h"

class NavigationController : public ScreenView,
                             public NavigationPanel::Owner,
                             public std::enable_shared_from_this<NavigationController> {
 public:
  // The menus of the application's screens.
  enum class Menu { None, Meter, Report };

  // A panel with the frame of the app-wide leftNavigationFrameSize, filled with `menu`.
  explicit NavigationController(Menu menu = Menu::None);
  // An empty panel of `frame`.
  explicit NavigationController(const kit::Rect& frame);
  ~NavigationController() override;

  // ---- filling
  // Item names (one point per name: its x moves the item's label; a missing point counts as
  // (0, 0)), font and colour of the normal look, margins and the gap between labels.
  void initialiseWithLabelNames(const std::vector<std::string>& names, const std::vector<kit::Point>& positions,
                                const kit::Font& font, const kit::Color& color, int leftMargine, int topMargine,
                                int spaceBWLabels);
  // Sub-items of item `index`, their names separated by ",".
  void addSubStrings(const std::string& names, int index);
  // The meter-mode menu (one item for a legacy meter).
  void setupForMeterUI();
  // The report-mode menu.
  void setupForReportUI();

  // ---- items
  void addLabelAtIndex(int index, const std::string& name);
  void addLabelAtIndex(int index, const std::string& name, kit::Point position);
  void removeLabelAtIndex(int index);
  std::vector<std::shared_ptr<kit::Label>> subLevelFromArray(const std::vector<std::string>& names, int index) const;
  void populateLabels();
  void rePopulateLabels();

  // ---- selection and navigation
  // Selects the label of `tag` as a click would; true when the click may navigate.
  bool navigationPanelWithTagObjectClicked(int tag) override;
  // Starts the navigation of a clicked label (null: tag 0).
  void actionForNavigationControllerWithLabel(kit::View* label) override;
  bool isItemSelected(const kit::Label& label) const override { return isSelected(label); }
  // The tags of the labels shown selected, items first and each followed by its sub-items.
  std::vector<int> selectedTags() const;

  // The repeat guard: the meter-mode tag of the last navigation started from a panel.
  static int repeatBlock();
  static void setRepeatBlock(int tag);

  // ---- parts
  Menu menu() const { return menu_; }
  NavigationPanel& panel() const { return *leftNavPanel_; }
  const std::vector<std::shared_ptr<kit::Label>>& labelSet() const { return labelSet_; }
  const std::vector<std::string>& labelNames() const { return labelNames_; }
  // Sub-item labels of the item named `name` (empty when it has none).
  std::vector<std::shared_ptr<kit::Label>> subLevel(const std::string& name) const;
  double LabelHeight() const { return LabelHeight_; }
  static bool isSelected(const kit::Label& label);

  void render(kit::Window& window) override;
  void removeFromWindow() override;
  bool isScreenFrame() const override { return true; }

 private:
  // Lines `text` takes in a label `width` wide: its own line breaks, or more where a line does
  // not fit (a translation longer than the English); measured in the selected (bold) font.
  int linesShown(const std::string& text, double width) const;
  // `text` with a line break wherever the bold font of a selected item breaks it in `width`.
  std::string brokenAsSelected(const std::string& text, double width) const;
  std::string nameOf(const kit::Label& label) const;
  std::shared_ptr<kit::Label> makeLabel(const std::string& name) const;
  void setSelected(kit::Label& label, bool selected) const;
  kit::Point positionOf(size_t index) const;
  void placeSubItems(const std::vector<std::shared_ptr<kit::Label>>& subItems, bool shifted, double width);

  Menu menu_ = Menu::None;
  std::shared_ptr<NavigationPanel> leftNavPanel_;
  std::vector<std::shared_ptr<kit::Label>> labelSet_;
  std::vector<std::string> labelNames_;
  std::vector<kit::Point> lablePosition_;
  std::map<std::string, std::vector<std::shared_ptr<kit::Label>>> subLevelSet_;
  kit::Point startPosition_;
  kit::Point currentPosition_;
  kit::Font labelfont_;
  kit::Color labelcolor_;
  int leftMargine_ = 0;
  int topMargine_ = 0;
  int spaceBwLabels_ = 0;
  double LabelHeight_ = 0;
};
