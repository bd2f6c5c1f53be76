/*
 * Lays a step page out downwards from the step bar. The y axis grows upwards, so an element's y is
 * that of the one above less the gap and its own height. A derived constructor must add the title
 * first, then the instructions, and only then ask for the editor's frame, because each position is
 * read from the last label. Measures, fonts, colours and the file-writing flag come from the
 * shared screen state, and clicks reach the derived step through the virtual click methods.
 */
#include "GuidedReportStepView.h"

#include "AppConfig.h"
#include "CReportSettingVO.h"
#include "CSaveReportPreferences.h"
#include "Controller.h"
#include "GlobalVariableClass.h"
#include "Graphics.h"
#include "KitBridge.h"
#include "ReportPreferencesPath.h"
#include "ScreenContext.h"

namespace {

constexpr int kReportCategory = 2;
constexpr int kPreviousText = 1215, kExitText = 1101;
constexpr double kButtonHeight = 30;

}  // namespace

GuidedReportStepView::GuidedReportStepView(const kit::Rect& frame, int step) : ScreenMainView(frame) {
  GlobalVariableClass& gv = screen::state();
  // The step is handed over by a static call, not through the bar's constructor, so it is set
  // before the bar is made.
  CustomGuidedReport::initializeStaticValue(step);
  newGuidedReport_ = std::make_shared<CustomGuidedReport>(
      kit::Rect{twenty(), gv.mainHeaderFrameSize().y, frame.width * 778 / 846, gv.thirtyFourPixelMeasure()});
  addSubview(newGuidedReport_);
}

double GuidedReportStepView::ten() const { return screen::state().tenPixelMeasure(); }
double GuidedReportStepView::twenty() const { return screen::state().twentyPixelMeasure(); }

// The title until the first instruction is added, and null before addTitle; addInstruction and
// editorFrame dereference it, so they need a title. The reference may point into instructions_, so
// don't keep it across a push_back.
const std::shared_ptr<CustomLabel>& GuidedReportStepView::lastLabel() const {
  return instructions_.empty() ? textTitle_ : instructions_.back();
}

CustomLabel& GuidedReportStepView::addTitle(int textId, double width, double height) {
  const kit::Rect panel = newGuidedReport_->frame();
  textTitle_ =
      std::make_shared<CustomLabel>(kit::Rect{twenty(), panel.y - ten() - height, width, height}, screen::text(textId));
  textTitle_->setFont(toKitFont(screen::state().headerFont()));
  textTitle_->setTextColor(toKitColor(screen::state().headerTextColor()));
  addSubview(textTitle_);
  return *textTitle_;
}

CustomLabel& GuidedReportStepView::addTitleAtHeader(int textId) {
  const kit::Rect header = toKitRect(screen::state().mainHeaderInGuidedReportFrameSize());
  return addTitle(textId, header.width, header.height);
}

CustomLabel& GuidedReportStepView::addInstruction(int textId, double x, double width, double height, double gap) {
  // Under a label at y 560, a gap of 10 and a height of 40 give y 510. This is read before the new
  // label is stored, while lastLabel() is still the one above.
  const double y = lastLabel()->frame().y - gap - height;
  auto label = std::make_shared<CustomLabel>(kit::Rect{x, y, width, height}, screen::text(textId));
  label->setFont(toKitFont(screen::state().instructionTextFont()));
  label->setTextColor(toKitColor(screen::state().informativeTextColor()));
  label->setLineBreak(kit::LineBreak::WordWrap);
  addSubview(label);
  instructions_.push_back(label);
  return *label;
}

CustomLabel& GuidedReportStepView::addInstruction(int textId, double width, double height) {
  // Takes the title's x, so the instruction lines up with the title's left edge.
  return addInstruction(textId, textTitle_->frame().x, width, height, ten());
}

kit::Rect GuidedReportStepView::editorFrame(double height) const {
  return {twenty(), lastLabel()->frame().y - twenty() - height, newGuidedReport_->frame().width, height};
}

// The button actions capture this view's bare pointer, so they must not run after the view is
// gone. They call virtual methods, but only on a click, so the derived overrides run although the
// row is built during construction.
void GuidedReportStepView::addButtons(double y, bool withPrevious, int nextTextId, double rightEdge) {
  GlobalVariableClass& gv = screen::state();
  const kit::Font font = toKitFont(gv.textFontBoldWithSize12());
  const auto make = [&](const kit::Rect& frame, int textId, bool brown, std::function<void()> click) {
    auto button = std::make_shared<CustomButton>(frame);
    button->setTitle(screen::text(textId));
    button->setFont(font);
    button->setBrownButton(brown);
    button->setAction([click = std::move(click)](kit::Control&) { click(); });
    addSubview(button);
    return button;
  };
  const kit::Rect previous{twenty() - 3, y, gv.previousButtonWidth(), kButtonHeight};
  if (withPrevious) previousButton_ = make(previous, kPreviousText, true, [this] { previousButtonClick(); });
  // Without Previous, Next takes its place at the left. With it, twenty() at 20 and a Previous
  // width of 100, Previous spans x 17 to 117 and Next starts at 137.
  const double nextX = withPrevious ? previous.maxX() + twenty() : previous.x;
  nextButton_ = make({nextX, y, gv.nextButtonWidth(), kButtonHeight}, nextTextId, false, [this] { nextButtonClick(); });
  exitSetupButton_ = make({rightEdge - gv.exitButtonWidth(), y, gv.exitButtonWidth(), kButtonHeight}, kExitText, true,
                          [this] { exitSetupButtonClick(); });
}

void GuidedReportStepView::goTo(int tag) { Controller::sharedController().execute(kReportCategory, tag); }

void GuidedReportStepView::writeReportPreferences() {
  CSaveReportPreferences().SaveReportPreferences(CReportSettingVO::Instance(), reportPreferencesPath());
}

bool GuidedReportStepView::writesFile() { return screen::state().bReportSettingWriteToFile(); }

void GuidedReportStepView::draw(kit::Graphics& g, const kit::Rect&) { g.fillRect(bounds(), kit::Color::white()); }
