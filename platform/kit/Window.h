#pragma once
// A top-level window: a content view, a place on the screen (y upwards from the bottom-left
// corner of the screen), key and main status, child windows and sheets. The caller owns the
// window; it stays usable after close() and is removed from the application when destroyed.
// A handler may release the window whose event it handles (an alert's button ending the alert):
// the dispatch stops touching the window once it is gone, and the views it is calling stay alive
// until their handlers return. Owners that want the window itself to outlive the event hand it to
// Application::releaseLater.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Backend.h"
#include "View.h"

namespace kit {

class Button;
class Window;

class WindowDelegate {
 public:
  virtual ~WindowDelegate() = default;
  // The user asked to close the window (close button, Alt+F4); false keeps it open.
  virtual bool windowShouldClose(Window&) { return true; }
  virtual void windowWillClose(Window&) {}
  // Escape reached the window without a view handling it.
  virtual void cancelOperation(Window&) {}
  virtual void windowDidBecomeKey(Window&) {}
};

class Window {
 public:
  enum Style : unsigned { Borderless = 0, Titled = 1, Closable = 2, Miniaturizable = 4, Resizable = 8 };
  // Height of the title bar that frame rectangles of titled windows include (the in-window menu
  // bar takes this place on this desktop).
  static constexpr double kTitleBarHeight = 22;

  Window(const Rect& contentRect, unsigned style);
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  static Rect frameRectForContentRect(const Rect& content, unsigned style);
  static Rect contentRectForFrameRect(const Rect& frame, unsigned style);

  unsigned style() const { return style_; }
  const std::string& title() const { return title_; }
  void setTitle(const std::string& title);
  WindowDelegate* delegate() const { return delegate_; }
  void setDelegate(WindowDelegate* delegate) { delegate_ = delegate; }

  // ---- place
  Rect frame() const { return frameRectForContentRect(contentRect_, style_); }
  void setFrame(const Rect& frame);
  Rect contentRect() const { return contentRect_; }
  void setContentRect(const Rect& rect);
  void setFrameOrigin(Point origin);
  // Centres the window on the screen's visible frame.
  void center();

  // ---- content
  View& contentView() const { return *contentView_; }
  void setContentView(std::shared_ptr<View> view);
  Color backgroundColor() const { return background_; }
  void setBackgroundColor(const Color& color);
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }
  // Shows the application's main menu as a menu bar above the content (GTK back end).
  void setShowsMenuBar(bool shows);
  bool showsMenuBar() const { return showsMenuBar_; }
  // Popups (lists, menus) close when the user clicks anywhere else.
  void setClosesOnOutsideClick(bool closes) { closesOnOutsideClick_ = closes; }
  bool closesOnOutsideClick() const { return closesOnOutsideClick_; }

  // ---- showing
  void makeKeyAndOrderFront();
  void orderFront();
  void orderOut();
  bool isVisible() const { return visible_; }
  // Asks the delegate, then closes.
  void performClose();
  // Closes at once: tells the delegate, hides the window and its child windows.
  void close();
  // Draws what needs drawing now.
  void display();
  void setCanBecomeKeyWindow(bool can) { canBecomeKey_ = can; }
  // The desktop's iconified state: a miniaturised window keeps its place among the visible
  // windows and comes back with deminiaturize().
  void miniaturize();
  void deminiaturize();
  bool isMiniaturized() const { return miniaturized_; }
  // For back ends: the desktop changed the state itself (the user iconified the window).
  void noteMiniaturized(bool miniaturized) { miniaturized_ = miniaturized; }
  bool canBecomeKeyWindow() const { return canBecomeKey_ || (style_ & Titled); }
  bool canBecomeMainWindow() const { return (style_ & Titled) && canBecomeMain_; }
  void setCanBecomeMainWindow(bool can) { canBecomeMain_ = can; }
  bool isKeyWindow() const;
  bool isMainWindow() const;
  void makeKeyWindow();
  void makeMainWindow();

  // ---- child windows and sheets
  // Shows `child` above this window; it moves with it and closes with it.
  void addChildWindow(Window& child);
  void removeChildWindow(Window& child);
  const std::vector<Window*>& childWindows() const { return children_; }
  Window* parentWindow() const { return parent_; }
  // Shows `sheet` at the top centre of this window; events to this window are refused until
  // endSheet. `completion` gets the response given to endSheet.
  void beginSheet(Window& sheet, std::function<void(int response)> completion = {});
  void endSheet(Window& sheet, int response = 0);
  Window* attachedSheet() const { return sheet_; }
  bool isSheet() const { return sheetParent_ != nullptr; }
  // True when this window is `ancestor` or hangs below it (child, sheet, popup).
  bool isDescendantOf(const Window* ancestor) const;

  // ---- responders and events
  View* firstResponder() const { return firstResponder_.lock().get(); }
  // False when the current responder refuses to resign or `view` refuses to become it.
  bool makeFirstResponder(View* view);
  void setInitialFirstResponder(View* view);
  // Tab and Shift+Tab: the next (previous) view of the key view loop.
  void selectNextKeyView();
  void selectPreviousKeyView();
  // The first responder when it takes typed text (the input method's client), else null.
  View* textInputClient() const;
  // What the back end's input method made of the keys: committed text and the pre-edit.
  bool insertTextFromInputMethod(const std::string& text);
  void setMarkedTextFromInputMethod(const std::string& text, size_t cursor);
  // A right click at `location`: the clicked view takes the keyboard as on a click, and its
  // (or its nearest superview's) menu is answered; null for none.
  std::shared_ptr<Menu> menuForClick(Point location);
  // Takes an event from the back end or an injector (location in window coordinates).
  void sendEvent(const Event& event);
  // The view that gets drags and the release of the mouse pressed on it; it is kept alive until
  // that release, so that what its press began (a tracking mode) is ended by its own release.
  View* mouseDownView() const { return mouseDownView_.get(); }
  Cursor currentCursor() const { return cursor_; }
  // The end of the responder chain: a key no view handled. Return clicks the default button,
  // Escape the cancel button (the ones set, else a shown button whose key equivalent it is),
  // else Escape cancels through the delegate.
  void unhandledKey(const Event& event);
  void setDefaultButton(const std::shared_ptr<Button>& button);
  Button* defaultButton() const { return defaultButton_.lock().get(); }
  void setCancelButton(const std::shared_ptr<Button>& button);
  Button* cancelButton() const { return cancelButton_.lock().get(); }
  // Every view Tab reaches, in the order it reaches them.
  std::vector<View*> keyViewLoop() const;
  // For a window coming on screen: while no view has the keyboard, the first control in Tab
  // order that assistive tools see and that takes the keyboard now gets it (so that a screen
  // reader says where it went). True when a view has the keyboard afterwards.
  bool giveKeyboardToFirstControl();

  // ---- the keyboard around windows opened from this one
  // What a window opened now gives the keyboard back to when it goes: the first responder, else
  // the view that lost the keyboard during the event being handled (a control its own action
  // disabled while its popup is up).
  View* keyboardOwnerForOpening() const;
  // A window opened from here went: `view` takes the keyboard back unless another view has it;
  // one that cannot take it now (disabled, hidden) takes it as soon as it can.
  void returnKeyboardTo(const std::weak_ptr<View>& view);
  // For views: `view` (and what it holds) may take the keyboard again (enabled, shown, added).
  void viewMayTakeKeyboard(View& view);

  // ---- the keyboard when the content changes under it
  // A press that changes what the window shows (a screen swapped for another) takes away the
  // control that had the keyboard, or the keyboard was lost in the change. Once the change is
  // over (after the event, on the next pass of the loop for changes made outside events, or when
  // the window becomes key again) the keyboard goes to the first control, in Tab order, of the
  // content that came in meanwhile that assistive tools see (page tabs pass: they choose content),
  // else to the window's first such control. A control that had the keyboard and came back takes
  // it again; a view the program gave the keyboard meanwhile keeps it; a window that is not key
  // (an alert opened from the press is) waits until it is. Where the keyboard was nowhere before
  // the change, nothing moves.
  // For views: `view` is leaving this window's tree; a first responder inside it loses the
  // keyboard without being asked (as when it is destroyed).
  void viewLeaving(View& view);
  // For views: `view` joined this window's tree or shows again.
  void viewArrived(View& view);
  // For the application: the change is over; gives the keyboard to the new content when due.
  void landKeyboard();
  // For the application: the window became key.
  void becameKey();

  // Expires when the window is destroyed: code that may outlive the window during one of its own
  // events checks it before touching the window again.
  std::weak_ptr<void> lifetime() const { return lifetime_; }

  // ---- drawing
  // Draws the window's content on `cr`, whose origin is the top-left corner of the content with
  // y downwards (a window surface).
  void drawContent(cairo_t* cr);
  // The content drawn into a new image surface (what the headless back end shows).
  std::shared_ptr<Image> snapshot();
  bool writePNG(const std::string& path);
  // For views: part of the content (window coordinates) needs drawing.
  void invalidate(const Rect& rect);
  WindowPeer* peer() const { return peer_.get(); }

 private:
  void moveBy(double dx, double dy);
  void updateTracking(const Event& event);
  void dispatchKey(const Event& event);
  std::vector<View*> keyViewCandidates() const;
  void moveKeyboardFocus(int step);
  bool clickIfShown(const std::shared_ptr<Button>& button);
  std::shared_ptr<Button> buttonForKey(Key key) const;
  void rememberOpener();
  void giveKeyboardBackToOpener();
  void keyboardChanged(View* now);
  void postKeyboardLanding();
  std::vector<View*> keyboardLandings() const;

  unsigned style_;
  Rect contentRect_;
  std::string title_;
  WindowDelegate* delegate_ = nullptr;
  std::shared_ptr<View> contentView_;
  Color background_ = Color::windowBackground();
  bool opaque_ = true;
  bool showsMenuBar_ = false;
  bool closesOnOutsideClick_ = false;
  bool visible_ = false;
  bool miniaturized_ = false;
  bool canBecomeKey_ = false;
  bool canBecomeMain_ = true;
  Window* parent_ = nullptr;
  std::vector<Window*> children_;
  Window* sheet_ = nullptr;
  Window* sheetParent_ = nullptr;
  std::function<void(int)> sheetCompletion_;
  std::weak_ptr<View> firstResponder_;
  std::weak_ptr<View> initialFirstResponder_;
  std::weak_ptr<Button> defaultButton_, cancelButton_;
  std::shared_ptr<View> mouseDownView_;
  std::vector<std::pair<std::weak_ptr<View>, int>> insideAreas_;
  Cursor cursor_ = Cursor::Arrow;
  std::unique_ptr<WindowPeer> peer_;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
  // The keyboard around popups. The opener: the window that was key when this one came on
  // screen and its view that had the keyboard, which gets it back when this window goes,
  // whichever way it closes. Of this window as an opener: the view that lost the keyboard last
  // and during which event, and the view waiting to take it back.
  Window* opener_ = nullptr;
  std::weak_ptr<void> openerAlive_;
  std::weak_ptr<View> openerView_;
  std::weak_ptr<View> keyboardLost_;
  uint64_t keyboardLostEvent_ = 0;
  std::weak_ptr<View> keyboardPending_;
  // The content change under a keyboard lost: whether the keyboard was lost (and nothing took it
  // since), whether views left the window since, the views that came in since, and whether a
  // landing waits on the loop.
  bool keyboardAway_ = false;
  bool contentLeft_ = false;
  std::vector<std::weak_ptr<View>> arrived_;
  bool landingPosted_ = false;
};

}  // namespace kit
