/*
 * Gives the screen actions their two shared steps, putting pieces into the main window and
 * clicking navigation items from code; each does nothing when its window or panel is null.
 */
#include "BaseAction.h"

#include "NavigationController.h"
#include "UIRenderer.h"

void BaseAction::renderPieces(const std::vector<std::shared_ptr<ScreenView>>& pieces) {
  kit::Window* window = UIRenderer::sharedUIRenderer().applicationWindowInUIRenderer();
  if (window == nullptr) return;
  for (const auto& piece : pieces) {
    if (piece) piece->render(*window);
  }
}

void BaseAction::selectNavigation(NavigationController* navigation, const std::vector<int>& labelTags) {
  if (navigation == nullptr) return;
  for (int tag : labelTags) navigation->navigationPanelWithTagObjectClicked(tag);
}
