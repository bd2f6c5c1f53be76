/*
 * Builds the restore preview window in the constructor and runs it as a modal dialog from
 * runModal. Every way out of the dialog meets in end(), which stops the timer and then the modal
 * loop with a code; runModal turns that code into yes or no. The repeating timer has two jobs: it
 * polls the meter connection, and its mere existence is what isOpen() reports. It therefore has to
 * be set before the modal loop starts and cleared when the window ends.
 */
#include "BackUpScreenWindow.h"

#include <algorithm>
#include <mutex>

#include "AppConfig.h"
#include "Application.h"
#include "DeviceDataMutex.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "ScreenContext.h"
#include "stDeviceObject.h"

namespace {

constexpr int kHeaderText = 1243;
constexpr int kSubHeaderText = 1244;
constexpr int kNoteText = 1289;
constexpr int kCancelText = 1042;
constexpr int kRestoreText = 1240;
// The modal code that runModal reads as a yes. It has to differ from the codes that close() and
// windowWillClose pass to end().
constexpr int kRestoreCode = 1;
constexpr int kSettingsListName = 9550;  // what screen readers call the scrolled settings
constexpr double kRowHeight = 18;
constexpr double kBarHeight = 20;
constexpr double kValueWidth = 440;

const kit::Color kBarGrey = kit::Color::grey(0.55);

// The document of the scroll view, laid out from its top.
class PreviewDocument : public kit::View {
 public:
  using kit::View::View;
  // With y growing downwards, buildDocument can start at the top and add each row's height as it
  // goes.
  bool isFlipped() const override { return true; }
};

}  // namespace

BackUpScreenWindow::BackUpScreenWindow(const RestorePreviewContent& content) {
  GlobalVariableClass& gv = screen::state();
  const double tw = gv.twentyPixelMeasure(), ten = gv.tenPixelMeasure();
  const kit::Rect screen = kit::Application::shared().screenVisibleFrame();
  // Centred in the visible frame, then moved by 10 in y. In a frame of 1920 x 1080 at the origin
  // the window lands at x 610, y 250.
  const kit::Rect rect{screen.x + (screen.width - kWidth) / 2, screen.y + (screen.height - kHeight) / 2 - 10, kWidth,
                       kHeight};
  window_ = std::make_unique<kit::Window>(rect, kit::Window::Titled | kit::Window::Closable | kit::Window::Miniaturizable);
  window_->setTitle(screen::text(kHeaderText));
  window_->setDelegate(this);
  window_->setBackgroundColor(kit::Color::grey(0.93));
  window_->setOpaque(false);

  subWindow_ = std::make_shared<CustomBox>(kit::Rect(0, 0, kWidth, kHeight));
  subWindow_->initializeUnicolor(kit::Color::grey(0.93));
  subWindow_->setCornerRadii(0);
  subWindow_->setLineColor(kit::Color::grey(0.6));
  subWindow_->setLineWidth(1);
  subWindow_->setBordered(true);
  window_->contentView().addSubview(subWindow_);

  const kit::Color grey = toKitColor(gv.informativeTextColor());
  const double headerHeight = gv.restorPopupHeaderHeight();
  // In subWindow_ y counts from the bottom, so the blocks are stacked by subtraction, each placed
  // from the y of the one above. With tw 20 and a header height of 30 the header sits at 560 - 20
  // - 30 = 510. A taller header pushes the sub-header, the note and the scroll view down with it.
  const kit::Rect header{tw, kHeight - tw - headerHeight, 660, headerHeight};
  addLabel(*subWindow_, header, screen::text(kHeaderText), toKitFont(gv.textFontBoldWithSize23()), kit::Color::black());
  const double subHeight = gv.restorePopupSubHeaderHeight();
  const kit::Rect sub{tw, header.y - ten - 10 - subHeight, 660, subHeight};
  addLabel(*subWindow_, sub, screen::text(kSubHeaderText), toKitFont(gv.textFontWithSize14()), grey)
      ->setLineBreak(kit::LineBreak::WordWrap);
  const kit::Rect note{tw, sub.y - ten - 16, 660, 16};
  addLabel(*subWindow_, note, screen::text(kNoteText), toKitFont(gv.textFontWithSize12()), grey);

  const double scrollHeight = gv.restorePopupScrollerHeight();
  scrollView_ = std::make_shared<kit::ScrollView>(kit::Rect(tw, note.y - ten - scrollHeight, 660, scrollHeight));
  scrollView_->setLineScroll(10);
  scrollView_->setAccessibilityLabel(screen::text(kSettingsListName));
  scrollView_->setBordered(true);
  scrollView_->setBackgroundColor(kit::Color::white());
  // Scrolling redraws the whole box around the scroll view, not just the part that moved.
  scrollView_->setBoundsChangeHandler([this](kit::ScrollView&) { subWindow_->setNeedsDisplay(); });
  // Needs scrollView_ to exist already, because buildDocument ends by installing the document in
  // it.
  buildDocument(content);
  subWindow_->addSubview(scrollView_);

  const kit::Font buttonFont = toKitFont(gv.textFontBoldWithSize12());
  auto button = [&](const kit::Rect& frame, int title) {
    auto b = std::make_shared<CustomButton>(frame);
    b->setTitle(screen::text(title));
    b->setFont(buttonFont);
    b->setBrownButton(true);
    subWindow_->addSubview(b);
    return b;
  };
  // The two buttons fill 420 to 540 and 560 to 680, which leaves a gap of 20 between them and a
  // margin of 20 at the right edge of the 700 wide window.
  cancelButton_ = button({kWidth - 280, 15, 120, 30}, kCancelText);
  cancelButton_->setAction([this](kit::Control&) { close(); });
  restoreButton_ = button({kWidth - 280 + 120 + 20, 15, 120, 30}, kRestoreText);
  restoreButton_->setAction([this](kit::Control&) { end(kRestoreCode); });
  restoreButton_->setKeyEquivalent(kit::Key::Return);
  cancelButton_->setKeyEquivalent(kit::Key::Escape);
}

BackUpScreenWindow::~BackUpScreenWindow() {
  // The timer's handler holds a plain `this`, so it must not fire once the object is gone.
  if (timerForUnplug_) timerForUnplug_->invalidate();
  // window_ is destroyed after this body has run; without this it could still call a delegate that
  // is being torn down.
  window_->setDelegate(nullptr);
}

std::shared_ptr<CustomLabel> BackUpScreenWindow::addLabel(kit::View& parent, const kit::Rect& frame,
                                                          const std::string& value, const kit::Font& font,
                                                          const kit::Color& color) {
  auto label = std::make_shared<CustomLabel>(frame, value);
  label->setFont(font);
  label->setTextColor(color);
  label->setDrawsBackground(false);
  parent.addSubview(label);
  return label;
}

// Rows from the top: items (title and value on one line), section bars (white on grey, with
// their status on the right) and lists (one value a line, the first beside the title).
void BackUpScreenWindow::buildDocument(const RestorePreviewContent& content) {
  // Two passes over the same rows: the first adds up the height, the second places the labels.
  // Both must use the same row heights and gaps, or the last rows fall outside the document.
  GlobalVariableClass& gv = screen::state();
  const double tw = gv.twentyPixelMeasure(), ten = gv.tenPixelMeasure(), valueX = gv.restoreSettingsYVal();
  const kit::Color grey = toKitColor(gv.informativeTextColor());
  const kit::Font bold = toKitFont(gv.instructionBoldTextFont()), plain = toKitFont(gv.instructionTextFont()),
                  size14 = toKitFont(gv.textFontWithSize14());
  const std::vector<RestorePreviewContent::Row> rows = content.rows();

  double needed = ten;
  for (const auto& row : rows) {
    // A list without values still takes one line for its title. With a gap of 10, one bar and a
    // list of three values need 10 + (20 + 10) + (3 * 18 + 10) = 104.
    const size_t lines = row.kind == RestorePreviewContent::RowKind::kList ? std::max<size_t>(1, row.values.size()) : 1;
    needed += (row.kind == RestorePreviewContent::RowKind::kBar ? kBarHeight : kRowHeight * lines) + ten;
  }
  // The document is as high as its rows need, never less than the backup's measured height.
  const double height = std::max<double>(content.getDocHeight(), needed);
  document_ = std::make_shared<PreviewDocument>(kit::Rect(0, 0, kWidth, height));
  // The labels of items and lists draw no background of their own, so this white fill is what lies
  // behind their text.
  document_->setDrawHandler([](kit::View& v, kit::Graphics& g) {
    cairo_set_source_rgb(g.cr(), 1, 1, 1);
    cairo_rectangle(g.cr(), 0, 0, v.frame().width, v.frame().height);
    cairo_fill(g.cr());
  });

  double y = ten;
  for (const auto& row : rows) {
    if (row.kind == RestorePreviewContent::RowKind::kBar) {
      auto bar = addLabel(*document_, {tw, y, kWidth, kBarHeight}, row.title, size14, kit::Color::white());
      bar->setBackgroundColor(kBarGrey);
      bar->setDrawsBackground(true);
      if (!row.values.empty())
        addLabel(*document_, {valueX, y, kValueWidth, kBarHeight}, row.values.front(), size14, kit::Color::white());
      y += kBarHeight + ten;
      continue;
    }
    addLabel(*document_, {tw, y, kValueWidth, kRowHeight}, row.title, bold, grey);
    double line = y;
    for (const std::string& value : row.values) {
      addLabel(*document_, {valueX, line, kValueWidth, kRowHeight}, value, plain, grey);
      line += kRowHeight;
    }
    // Without values `line` is still y, so the maximum keeps the title's own line free. With three
    // values the next row starts at y + 54 plus the gap.
    y = std::max(line, y + kRowHeight) + ten;
  }
  scrollView_->setDocumentView(document_);
  scrollView_->scrollToTop();
}

bool BackUpScreenWindow::runModal() {
  // A second call while the dialog is up gives the same answer as a cancel and leaves the running
  // dialog alone.
  if (isOpen()) return false;
  // The modal panel mode is named as well as the default one so that the check keeps running while
  // runModalForWindow holds the loop.
  timerForUnplug_ = kit::Timer::scheduled(
      1.0, true, [this](kit::Timer&) { checkUnplug(); }, kit::DefaultRunLoopMode | kit::ModalPanelRunLoopMode);
  window_->makeKeyAndOrderFront();
  const int answer = kit::Application::shared().runModalForWindow(*window_);
  // Still set only when the modal loop ended without going through end(). Clearing it here makes
  // isOpen() false again, so the window can be run once more.
  if (timerForUnplug_) {
    timerForUnplug_->invalidate();
    timerForUnplug_.reset();
  }
  window_->orderOut();
  return answer == kRestoreCode;
}

void BackUpScreenWindow::end(int code) {
  // Ending can be asked for twice, for example when the window closes after a button was pressed.
  // The first call clears the timer, so later ones return here and the first code stands.
  if (!isOpen()) return;
  timerForUnplug_->invalidate();
  timerForUnplug_.reset();
  kit::Application::shared().stopModalWithCode(code);
  window_->orderOut();
}

void BackUpScreenWindow::close() { end(kit::ModalResponseAbort); }

void BackUpScreenWindow::windowWillClose(kit::Window&) { end(kit::ModalResponseStop); }

void BackUpScreenWindow::checkUnplug() {
  // Stays true when there is no device object to ask, so a missing link does not count as an
  // unplugged meter.
  bool connected = true;
  if (stDeviceObject* link = screen::state().readMeterData()) {
    // Held just for reading the flag; the guard's block ends before close() runs, so the modal
    // loop is not stopped under the device lock.
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    connected = link->m_nIsDeviceConnected != 0;
  }
  if (!connected) close();
}
