#pragma once
// The update classes' notices: alerts with one button that closes them, shown
// application-modally without a loop of their own waiting. The common one has the shared alert
// size, is centred, and shows the text of a string id with an OK button (text 1202): "no
// connection", "no update".
#include <memory>
#include <string>

#include "AlertBox.h"

class UpdateNotice {
 public:
  static constexpr int kOkText = 1202;

  // Shows the notice with the text of `messageId`; the caller keeps it while it is up.
  static std::shared_ptr<AlertBox> show(int messageId);
  // Shows an alert of `frame`'s size with these texts.
  static std::shared_ptr<AlertBox> show(const kit::Rect& frame, const std::string& message, const std::string& detail,
                                        const std::string& button);
};
