/*
 * Builds the main window with its header bar and acts as the window's delegate. The window comes
 * first, because the bar is sized from its content rectangle and added to its content view; the
 * finished window is then registered with the shared renderer. Changing mode replaces the whole
 * bar and selects a tab on the new one.
 */
#include "PelloraView.h"

#include "AppConfig.h"
#include "Application.h"
#include "GlobalVariableClass.h"
#include "LayoutMeasures.h"
#include "ScreenOperations.h"
#include "UIRenderer.h"

namespace {
constexpr double kHeaderHeight = 60;
}

PelloraView::PelloraView(const kit::Rect&) {
  createMainWindow();
  addVantrelBar();
  UIRenderer::sharedUIRenderer().setApplicationWindowInUIRenderer(applicationMainWindow_.get());
}

PelloraView::~PelloraView() {
  // Only this view's own window is unregistered; one registered later by another view stays.
  if (UIRenderer::sharedUIRenderer().applicationWindowInUIRenderer() == applicationMainWindow_.get()) {
    UIRenderer::sharedUIRenderer().setApplicationWindowInUIRenderer(nullptr);
  }
  applicationMainWindow_->setDelegate(nullptr);
}

void PelloraView::createMainWindow() {
  // 1024 x 768 is the outer frame, so the content height the bar is placed by excludes the
  // window's decorations.
  rect_ = kit::Window::contentRectForFrameRect({0, 0, 1024, 768}, ApplicationWindow::kStyleMask);
  applicationMainWindow_ = std::make_unique<ApplicationWindow>(rect_);
  setApplicationCommonComponentPositionAndSize();
  applicationMainWindow_->setTitle(AppConfig::sharedConfigFile().getValueOfKey(1273));
  applicationMainWindow_->setDelegate(this);
}

void PelloraView::setApplicationCommonComponentPositionAndSize() {
  LayoutMeasures::setApplicationCommonComponentPositionAndSize(GlobalVariableClass::sharedGlobalVariableClass(),
                                                               applicationMainWindow_->frame(), rect_,
                                                               AppConfig::sharedConfigFile().getValueOfKey(1000));
}

void PelloraView::addVantrelBar() {
  newBar_ = std::make_shared<TabBarView>(kit::Rect(0, rect_.height - kHeaderHeight, 1024, kHeaderHeight));
  newBar_->addView();
  applicationMainWindow_->contentView().addSubview(newBar_);
}

void PelloraView::reDrawTabs(int mode) {
  if (newBar_) {
    // The old bar must leave the window before addVantrelBar overwrites newBar_, or both would be
    // attached.
    newBar_->removeFromSuperview();
    newBar_->resetView();
  }
  addVantrelBar();
  ScreenOperations::setTabsState(mode != 2);
  // Mode 2 selects the second tab with index 1; any other mode selects the first with index 0.
  newBar_->segmentClicked(mode == 2 ? newBar_->objCustomTabFromButton().secondTab()
                                    : newBar_->objCustomTabFromButton().firstTab(),
                          mode == 2 ? 1 : 0);
}

bool PelloraView::windowShouldClose(kit::Window&) {
  // A refusal keeps the window open and the application running.
  if (!ScreenOperations::bApplicationShouldClose()) return false;
  kit::Application::shared().terminate();
  return true;
}

void PelloraView::cancelOperation(kit::Window&) { applicationMainWindow_->cancelOperation(); }
