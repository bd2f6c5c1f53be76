/*
 * Fills the title, both button texts and the list name of a file panel request from string ids,
 * leaving its other fields alone.
 */
#include "PanelTexts.h"

#include "ScreenContext.h"

namespace {
constexpr int kCancelText = 1042;
constexpr int kListName = 9591;
}  // namespace

namespace panelTexts {

void apply(kit::FilePanelRequest& request, int titleText, int acceptText) {
  request.title = screen::text(titleText);
  request.prompt = screen::text(acceptText);
  request.cancelTitle = screen::text(kCancelText);
  request.listName = screen::text(kListName);
}

}  // namespace panelTexts
