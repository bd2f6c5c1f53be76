#include "PanelTexts.h"

#include "ScreenContext.h"

namespace {
constexpr int kCancelText = 1042;
}  // namespace

namespace panelTexts {

void apply(kit::FilePanelRequest& request, int titleText, int acceptText) {
  request.title = screen::text(titleText);
  request.prompt = screen::text(acceptText);
  request.cancelTitle = screen::text(kCancelText);
}

}  // namespace panelTexts
