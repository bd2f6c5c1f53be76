#pragma once
// The restore preview: a titled window of 700 x 560 points that lists what a backup holds (the
// rows of RestorePreviewContent in a scrolling document) with Cancel and Restore. It runs
// application-modally; runModal answers whether the user chose Restore. Cancel, the window's
// close control, close() and an unplugged meter (checked every second) end it without a restore.
#include <memory>
#include <vector>

#include "CustomBox.h"
#include "CustomButton.h"
#include "CustomLabel.h"
#include "RestorePreviewContent.h"
#include "ScrollView.h"
#include "Timer.h"
#include "Window.h"

class BackUpScreenWindow : public kit::WindowDelegate {
 public:
  static constexpr double kWidth = 700;
  static constexpr double kHeight = 560;

  explicit BackUpScreenWindow(const RestorePreviewContent& content);
  ~BackUpScreenWindow() override;
  BackUpScreenWindow(const BackUpScreenWindow&) = delete;
  BackUpScreenWindow& operator=(const BackUpScreenWindow&) = delete;

  // Shows the window and returns once it has ended: true when Restore was pressed.
  bool runModal();
  // Ends the window without a restore (meterSettingsWindowClose); nothing when it is not open.
  void close();
  bool isOpen() const { return timerForUnplug_ != nullptr; }

  kit::Window& window() const { return *window_; }
  CustomButton& cancelButton() const { return *cancelButton_; }
  CustomButton& restoreButton() const { return *restoreButton_; }
  kit::ScrollView& scrollView() const { return *scrollView_; }
  kit::View& documentView() const { return *document_; }

  void windowWillClose(kit::Window& window) override;

 private:
  void buildDocument(const RestorePreviewContent& content);
  std::shared_ptr<CustomLabel> addLabel(kit::View& parent, const kit::Rect& frame, const std::string& text,
                                        const kit::Font& font, const kit::Color& color);
  void checkUnplug();
  void end(int code);

  std::unique_ptr<kit::Window> window_;
  std::shared_ptr<CustomBox> subWindow_;
  std::shared_ptr<kit::ScrollView> scrollView_;
  std::shared_ptr<kit::View> document_;
  std::shared_ptr<CustomButton> cancelButton_, restoreButton_;
  std::shared_ptr<kit::Timer> timerForUnplug_;
};
