/*
 * Creates the shared renderer on first use and never destroys it.
 */
#include "UIRenderer.h"

UIRenderer& UIRenderer::sharedUIRenderer() {
  static UIRenderer* renderer = new UIRenderer;
  return *renderer;
}

void UIRenderer::reset() {
  applicationWindow_ = nullptr;
  currentViews_.clear();
}
