#pragma once
// The application-modal alert: a borderless window centred on the main window, a white panel
// with a message, a second (custom) message and one to three buttons, the first rightmost. The
// code that opens it is held in addMyAlertBox until a button's action closes it (or the run is
// aborted, as the meter watch does when the meter goes).
//
// A button without an action closes the alert, so an alert can never be left open for good; a
// button count outside 1-3 shows one or three buttons.
//
// The owner may drop the alert while its modal run is on the stack (a newer alert replaces it):
// the run then ends and returns on the state it kept alive.
//
// One alert shows at a time: a newer alert hides the one on screen until it is answered.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Application.h"
#include "CustomBox.h"
#include "CustomButton.h"
#include "CustomLabel.h"
#include "Timer.h"
#include "Window.h"

class AlertBox {
 public:
  using Action = std::function<void()>;

  // Only the frame's size matters: the alert is centred on the main window when it is built.
  explicit AlertBox(const kit::Rect& frame);
  ~AlertBox();
  AlertBox(const AlertBox&) = delete;
  AlertBox& operator=(const AlertBox&) = delete;

  // Builds the window and shows it at once. `count` is the number of buttons shown; the titles
  // of buttons not shown may be "". With `addLabel` an extra label shows addMessage().
  void createMyAlertBoxWithButton(int count, const std::string& alertMessage, const std::string& customMessage,
                                  const std::string& titleFirstButton, const std::string& titleSecondButton,
                                  const std::string& titleThirdButton, bool addLabel);
  void setAction_FirstButton(Action action);
  void setAction_SecondButton(Action action);
  void setAction_ThirdButton(Action action);
  // Makes button `index` (0 the first, 1 the second, 2 the third) the alert's Cancel: Escape
  // answers with it, whatever its title says in the user's language. Without one, Escape answers
  // with the last button shown. Call after createMyAlertBoxWithButton; an index of a button not
  // shown changes nothing.
  void setCancelButton(int index);

  // Runs the alert application-modally; returns once closeAlertBox (or an abort) ended the run.
  void addMyAlertBox();
  // Makes the alert application-modal and returns at once; the run ends as above. For alerts
  // whose opener has nothing to do after the answer (the meter watch's notices, the device
  // server's question), so that no loop of theirs waits on the stack.
  void beginAlertBox();
  // Hides the window and ends the alert's own modal run.
  void closeAlertBox();
  // The alert is on screen (or waits behind a newer one) and its modal run has not ended.
  bool isOpen() const;
  // An alert that tells of the meter's going (a save it cut off) waits for its answer when the
  // meter watch closes the meter's windows; keptWhenMeterGoes says whether `window` is one.
  void setKeptWhenMeterGoes() { state_->keptWhenMeterGoes = true; }
  static bool keptWhenMeterGoes(const kit::Window* window);

  const std::string& addMessage() const { return state_->addMessage; }
  void setAddMessage(const std::string& text) { state_->addMessage = text; }
  CustomLabel* alertMessageLabel() const { return state_->alertMessageLabel.get(); }
  CustomLabel* customMessageLabel() const { return state_->customMessageLabel.get(); }
  CustomLabel* addMessageLabel() const { return state_->addMessageLabel.get(); }
  CustomButton* firstButton() const { return state_->buttons[0].get(); }
  CustomButton* secondButton() const { return state_->buttons[1].get(); }
  CustomButton* thirdButton() const { return state_->buttons[2].get(); }
  // The alert window's frame on the screen.
  kit::Rect myRect() const { return state_->myRect; }
  kit::Window* alertWindow() const { return state_->window.get(); }

  // Button width for `count` buttons in an alert `width` points wide.
  static double buttonWidth(double width, int count);
  // The title a screen reader announces the alert by: the first line of its message that says
  // something, else of its second message.
  static std::string titleFor(const std::string& alertMessage, const std::string& customMessage);

 private:
  struct State {
    // A button may drop the alert from its own click: the window goes after that event.
    ~State() {
      if (watcher) watcher->invalidate();
      kit::Application::releaseLater(std::move(window));
    }
    kit::Rect frame;
    kit::Rect myRect;
    std::string addMessage;
    std::unique_ptr<kit::Window> window;
    std::shared_ptr<CustomBox> panel;
    std::shared_ptr<CustomLabel> alertMessageLabel, customMessageLabel, addMessageLabel;
    std::shared_ptr<CustomButton> buttons[3];
    int shown = 0;  // the buttons on the panel, from the first
    Action actions[3];
    bool keptWhenMeterGoes = false;
    kit::Application::ModalSession* session = nullptr;
    // Watches a session that no loop of ours runs (beginAlertBox).
    std::shared_ptr<kit::Timer> watcher;
  };
  void setAction(int index, Action action);
  static void close(State& state);
  static std::vector<std::weak_ptr<State>>& shownAlerts();
  static void showOnTop(const std::shared_ptr<State>& state);
  // Hides the alert; the one it hid shows again.
  static void leaveScreen(State& state);
  static void keepTextsOffTheEdge(State& state);
  // Ends the session of beginAlertBox once it is done.
  static void endBegunSession(State& state);

  std::shared_ptr<State> state_;
};
