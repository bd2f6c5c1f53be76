#pragma once
// The update classes' notice: an alert of the shared alert size, centred, with one OK button
// (text 1202) and the text of a string id as its message ("no connection", "no update"). It
// is shown application-modally without a loop of its own waiting, and closed by its button.
#include <memory>

#include "AlertBox.h"

class UpdateNotice {
 public:
  static constexpr int kOkText = 1202;

  // Shows the notice with the text of `messageId`; the caller keeps it while it is up.
  static std::shared_ptr<AlertBox> show(int messageId);
};
