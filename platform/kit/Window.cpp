#include "Window.h"

#include <algorithm>
#include <utility>

#include "Application.h"
#include "Button.h"
#include "Menu.h"

namespace kit {

Window::Window(const Rect& contentRect, unsigned style)
    : style_(style), contentRect_(contentRect), contentView_(std::make_shared<View>(Rect(0, 0, contentRect.width, contentRect.height))) {
  contentView_->setWindowForTree(this);
  Application::shared().addWindow(this);
  peer_ = Application::shared().backend().createPeer(*this);
}

Window::~Window() {
  if (sheetParent_) sheetParent_->sheet_ = nullptr;
  if (parent_) std::erase(parent_->children_, this);
  for (Window* child : children_) child->parent_ = nullptr;
  if (sheet_) sheet_->sheetParent_ = nullptr;
  if (peer_) peer_->hide();
  contentView_->setWindowForTree(nullptr);
  Application::shared().removeWindow(this);
  if (visible_) giveKeyboardBackToOpener();
}

Rect Window::frameRectForContentRect(const Rect& c, unsigned style) {
  double bar = (style & Titled) ? kTitleBarHeight : 0;
  return {c.x, c.y, c.width, c.height + bar};
}

Rect Window::contentRectForFrameRect(const Rect& f, unsigned style) {
  double bar = (style & Titled) ? kTitleBarHeight : 0;
  return {f.x, f.y, f.width, f.height - bar};
}

void Window::setTitle(const std::string& title) {
  title_ = title;
  if (peer_) peer_->titleChanged();
}

// ---- place

void Window::setFrame(const Rect& frame) { setContentRect(contentRectForFrameRect(frame, style_)); }

void Window::setContentRect(const Rect& rect) {
  double dx = rect.x - contentRect_.x, dy = rect.y - contentRect_.y;
  bool resized = rect.width != contentRect_.width || rect.height != contentRect_.height;
  contentRect_ = rect;
  if (resized) contentView_->setFrame({0, 0, rect.width, rect.height});
  if (peer_) peer_->frameChanged();
  // Child windows and sheets move with their parent.
  for (Window* child : children_) child->moveBy(dx, dy);
}

void Window::moveBy(double dx, double dy) {
  if (dx == 0 && dy == 0) return;
  setContentRect(contentRect_.offsetBy(dx, dy));
}

void Window::setFrameOrigin(Point origin) {
  Rect f = frame();
  setFrame({origin.x, origin.y, f.width, f.height});
}

void Window::center() {
  Rect screen = Application::shared().screenVisibleFrame();
  Rect f = frame();
  setFrameOrigin({screen.x + (screen.width - f.width) / 2, screen.y + (screen.height - f.height) / 2});
}

// ---- content

void Window::setContentView(std::shared_ptr<View> view) {
  if (!view) return;
  viewLeaving(*contentView_);
  contentView_->setWindowForTree(nullptr);
  contentView_ = std::move(view);
  contentView_->removeFromSuperview();
  contentView_->setFrame({0, 0, contentRect_.width, contentRect_.height});
  contentView_->setWindowForTree(this);
  viewArrived(*contentView_);
  invalidate({0, 0, contentRect_.width, contentRect_.height});
}

void Window::setBackgroundColor(const Color& color) {
  background_ = color;
  invalidate({0, 0, contentRect_.width, contentRect_.height});
}

void Window::setShowsMenuBar(bool shows) {
  showsMenuBar_ = shows;
  if (peer_) peer_->menuChanged();
}

// ---- showing

void Window::orderFront() {
  if (visible_) return;
  rememberOpener();
  visible_ = true;
  if (peer_) peer_->show();
  for (Window* child : children_) {
    if (child->visible_) child->peer_->show();  // stays above its parent
  }
}

void Window::makeKeyAndOrderFront() {
  orderFront();
  makeKeyWindow();
  if (canBecomeMainWindow()) makeMainWindow();
}

void Window::makeKeyWindow() {
  if (canBecomeKeyWindow()) Application::shared().setKeyWindow(this);
}

void Window::makeMainWindow() {
  if (canBecomeMainWindow()) Application::shared().setMainWindow(this);
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow() == this; }
bool Window::isMainWindow() const { return Application::shared().mainWindow() == this; }

void Window::miniaturize() {
  miniaturized_ = true;
  if (peer_) peer_->setMiniaturized(true);
}

void Window::deminiaturize() {
  if (!miniaturized_) return;
  miniaturized_ = false;
  if (peer_) peer_->setMiniaturized(false);
}

void Window::orderOut() {
  if (!visible_) return;
  visible_ = false;
  if (peer_) peer_->hide();
  Application::shared().windowHidden(this);
  giveKeyboardBackToOpener();
}

void Window::performClose() {
  if (delegate_ && !delegate_->windowShouldClose(*this)) return;
  close();
}

void Window::close() {
  if (delegate_) delegate_->windowWillClose(*this);
  for (Window* child : std::vector<Window*>(children_)) child->close();
  if (sheet_) endSheet(*sheet_, ModalResponseAbort);
  orderOut();
}

void Window::display() {
  if (peer_) peer_->displayIfNeeded();
}

// ---- child windows and sheets

void Window::addChildWindow(Window& child) {
  if (&child == this || child.parent_ == this) return;
  if (child.parent_) child.parent_->removeChildWindow(child);
  child.parent_ = this;
  children_.push_back(&child);
  if (peer_ && child.peer_) child.peer_->frameChanged();  // the back end may now stack it above us
}

void Window::removeChildWindow(Window& child) {
  if (child.parent_ != this) return;
  child.parent_ = nullptr;
  std::erase(children_, &child);
}

void Window::beginSheet(Window& sheet, std::function<void(int)> completion) {
  if (sheet_) return;  // one sheet at a time
  sheet_ = &sheet;
  sheet.sheetParent_ = this;
  sheetCompletion_ = std::move(completion);
  Rect f = sheet.frame();
  // Hangs from the top edge of the content, centred.
  sheet.setFrameOrigin({contentRect_.x + (contentRect_.width - f.width) / 2, contentRect_.maxY() - f.height});
  addChildWindow(sheet);
  sheet.makeKeyAndOrderFront();
}

void Window::endSheet(Window& sheet, int response) {
  if (sheet_ != &sheet) return;
  sheet_ = nullptr;
  sheet.sheetParent_ = nullptr;
  removeChildWindow(sheet);
  sheet.orderOut();
  auto completion = std::move(sheetCompletion_);
  sheetCompletion_ = nullptr;
  if (isVisible()) makeKeyWindow();
  if (completion) completion(response);
}

bool Window::isDescendantOf(const Window* ancestor) const {
  for (const Window* w = this; w; w = w->parent_) {
    if (w == ancestor) return true;
  }
  return false;
}

// ---- responders

bool Window::makeFirstResponder(View* view) {
  View* current = firstResponder();
  if (current == view) return true;
  if (view && (!view->acceptsKeyboardFocus() || view->window() != this)) return false;
  if (current && !current->resignFirstResponder()) return false;
  firstResponder_.reset();
  if (current) {
    current->setNeedsDisplay();
    keyboardLost_ = current->weak_from_this();
    keyboardLostEvent_ = Application::shared().eventSerial();
  }
  if (view) {
    if (!view->becomeFirstResponder()) {
      if (current) keyboardChanged(nullptr);
      return false;
    }
    firstResponder_ = view->weak_from_this();
    keyboardPending_.reset();
    view->setNeedsDisplay();
  }
  keyboardChanged(view);
  if (peer_) peer_->firstResponderChanged();
  return true;
}

void Window::setInitialFirstResponder(View* view) {
  initialFirstResponder_ = view ? view->weak_from_this() : std::weak_ptr<View>();
  if (view && !firstResponder()) makeFirstResponder(view);
}

namespace {

// The subviews of `view` in the order a reader takes them: rows from the top, each from the
// left. A subview whose middle lies above the bottom of the row's first view shares its row
// (the name fields beside each other, the side panel beside the content).
std::vector<View*> readingOrder(const View& view) {
  struct Placed {
    View* view;
    double top, height, left;  // top downwards from the view's top edge
  };
  std::vector<Placed> placed;
  for (const auto& sub : view.subviews()) {
    const Rect f = sub->frame();
    placed.push_back({sub.get(), view.isFlipped() ? f.y : -f.maxY(), f.height, f.x});
  }
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.top < b.top; });
  std::vector<View*> out;
  for (size_t first = 0; first < placed.size();) {
    const double rowBottom = placed[first].top + placed[first].height;
    size_t end = first + 1;
    while (end < placed.size() && placed[end].top + placed[end].height / 2 < rowBottom) ++end;
    std::stable_sort(placed.begin() + static_cast<long>(first), placed.begin() + static_cast<long>(end),
                     [](const Placed& a, const Placed& b) { return a.left < b.left; });
    for (size_t i = first; i < end; ++i) out.push_back(placed[i].view);
    first = end;
  }
  return out;
}

}  // namespace

// Views Tab may stop at, in reading order (used where no next key view was set).
std::vector<View*> Window::keyViewCandidates() const {
  std::vector<View*> out;
  std::function<void(View&)> walk = [&](View& v) {
    if (v.isHidden()) return;
    if (v.canBecomeKeyView()) out.push_back(&v);
    for (View* s : readingOrder(v)) walk(*s);
  };
  walk(*contentView_);
  return out;
}

// The order Tab goes through: the views that can take the keyboard in reading order, where a view
// with an explicit next key view passes on to it (skipping views that cannot take the keyboard
// now) until that loop comes round; then reading order carries on, so every control is reached.
std::vector<View*> Window::keyViewLoop() const {
  std::vector<View*> candidates = keyViewCandidates();
  std::vector<View*> order;
  auto seen = [&](View* v) { return std::find(order.begin(), order.end(), v) != order.end(); };
  auto isCandidate = [&](View* v) { return std::find(candidates.begin(), candidates.end(), v) != candidates.end(); };
  size_t treeIndex = 0;
  View* v = candidates.empty() ? nullptr : candidates.front();
  while (v) {
    order.push_back(v);
    View* next = nullptr;
    for (View* n = v->nextKeyView(); n && n != v; n = n->nextKeyView()) {
      if (seen(n)) break;
      if (isCandidate(n)) {
        next = n;
        break;
      }
    }
    if (!next) {
      auto it = std::find(candidates.begin(), candidates.end(), v);
      treeIndex = std::max(treeIndex, static_cast<size_t>(it - candidates.begin()));
      for (size_t i = 0; i < candidates.size() && !next; ++i) {
        View* c = candidates[(treeIndex + i) % candidates.size()];
        if (!seen(c)) next = c;
      }
    }
    v = next;
  }
  return order;
}

void Window::selectNextKeyView() { moveKeyboardFocus(+1); }
void Window::selectPreviousKeyView() { moveKeyboardFocus(-1); }

// Moves the keyboard `step` places along the key view loop, past views that refuse it.
void Window::moveKeyboardFocus(int step) {
  std::vector<View*> order = keyViewLoop();
  if (order.empty()) return;
  View* current = firstResponder();
  if (!current) current = initialFirstResponder_.lock().get();
  const auto n = static_cast<long>(order.size());
  auto it = std::find(order.begin(), order.end(), current);
  long index = it == order.end() ? (step > 0 ? -1 : 0) : static_cast<long>(it - order.begin());
  for (long tried = 0; tried < n; ++tried) {
    index = ((index + step) % n + n) % n;
    if (order[static_cast<size_t>(index)] == current || makeFirstResponder(order[static_cast<size_t>(index)])) return;
  }
}

// ---- the keyboard around windows opened from this one

// Coming on screen: the key window's view with the keyboard (or the one that lost it during the
// event showing this window: an opener disabled while its popup is up) is the opener.
void Window::rememberOpener() {
  opener_ = nullptr;
  openerView_.reset();
  Window* key = Application::shared().keyWindow();
  View* view = key && key != this && key->isVisible() ? key->keyboardOwnerForOpening() : nullptr;
  if (view == nullptr) return;
  opener_ = key;
  openerAlive_ = key->lifetime();
  openerView_ = view->weak_from_this();
}

// Going: the opener's window, while still there and on screen, gives the opener the keyboard back.
void Window::giveKeyboardBackToOpener() {
  Window* opener = std::exchange(opener_, nullptr);
  std::weak_ptr<View> view = std::move(openerView_);
  openerView_.reset();
  if (opener != nullptr && !openerAlive_.expired() && opener->isVisible()) opener->returnKeyboardTo(view);
}

View* Window::keyboardOwnerForOpening() const {
  if (View* responder = firstResponder()) return responder;
  View* lost = keyboardLost_.lock().get();
  const bool now = keyboardLostEvent_ == Application::shared().eventSerial();
  return now && lost != nullptr && lost->window() == this ? lost : nullptr;
}

void Window::returnKeyboardTo(const std::weak_ptr<View>& view) {
  std::shared_ptr<View> target = view.lock();
  if (!target || firstResponder() != nullptr || target->window() != this) return;
  if (target->canBecomeKeyView() && makeFirstResponder(target.get())) return;
  keyboardPending_ = target;
}

void Window::viewMayTakeKeyboard(View& view) {
  std::shared_ptr<View> pending = keyboardPending_.lock();
  if (!pending || !pending->isDescendantOf(&view)) return;
  if (firstResponder() != nullptr || pending->window() != this) {
    keyboardPending_.reset();
    return;
  }
  if (pending->canBecomeKeyView()) makeFirstResponder(pending.get());
}

// ---- the keyboard when the content changes under it

// The keyboard went to `now`, or was lost (null): the content is watched afresh from here.
void Window::keyboardChanged(View* now) {
  keyboardAway_ = now == nullptr;
  contentLeft_ = false;
  arrived_.clear();
}

void Window::viewLeaving(View& view) {
  View* responder = firstResponder();
  if (responder != nullptr && responder->isDescendantOf(&view)) {
    // Out of the window it would take keys no one sees: it is let go unasked, as if destroyed.
    firstResponder_.reset();
    keyboardLost_ = responder->weak_from_this();
    keyboardLostEvent_ = Application::shared().eventSerial();
    keyboardChanged(nullptr);
    if (peer_) peer_->firstResponderChanged();
  }
  if (!keyboardAway_) return;
  contentLeft_ = true;
  postKeyboardLanding();
}

void Window::viewArrived(View& view) {
  if (keyboardAway_) {
    std::erase_if(arrived_, [this](const std::weak_ptr<View>& v) {
      auto held = v.lock();
      return !held || held->window() != this;
    });
    const bool known = std::any_of(arrived_.begin(), arrived_.end(), [&](const std::weak_ptr<View>& v) {
      return view.isDescendantOf(v.lock().get());
    });
    if (!known) arrived_.push_back(view.weak_from_this());
  }
  viewMayTakeKeyboard(view);
}

// Changes made outside an event (a timer, posted work, a screen reader's press) land on the next
// pass of the loop, after the code that made them.
void Window::postKeyboardLanding() {
  if (landingPosted_) return;
  landingPosted_ = true;
  std::weak_ptr<void> alive = lifetime_;
  Application::performOnMainThread([this, alive] {
    if (alive.expired()) return;
    landingPosted_ = false;
    landKeyboard();
  });
}

void Window::becameKey() {
  if (contentLeft_) postKeyboardLanding();
}

namespace {

// A view the keyboard may land on by itself: one assistive tools see (so a screen reader says
// where the keyboard went), that takes the keyboard now. Page tabs choose content: they are not
// the content the keyboard is taken to.
bool landsKeyboard(View& view) {
  const AccessibilityRole role = view.accessibilityRole();
  if (role == AccessibilityRole::None || role == AccessibilityRole::PageTab || !view.canBecomeKeyView()) return false;
  for (View* v = &view; v != nullptr; v = v->superview()) {
    if (v->isAccessibilityHidden()) return false;
  }
  return true;
}

}  // namespace

// Where the keyboard lands, best first: the control that lost it when it is back; the controls
// of the content that came in, in Tab order; the window's, in Tab order.
std::vector<View*> Window::keyboardLandings() const {
  std::vector<View*> out;
  View* lost = keyboardLost_.lock().get();
  if (lost != nullptr && lost->window() == this && landsKeyboard(*lost)) out.push_back(lost);
  const std::vector<View*> order = keyViewLoop();
  const auto cameIn = [this](View* v) {
    return std::any_of(arrived_.begin(), arrived_.end(), [v](const std::weak_ptr<View>& a) { return v->isDescendantOf(a.lock().get()); });
  };
  for (View* v : order) {
    if (cameIn(v) && landsKeyboard(*v)) out.push_back(v);
  }
  for (View* v : order) {
    if (!cameIn(v) && landsKeyboard(*v)) out.push_back(v);
  }
  return out;
}

bool Window::giveKeyboardToFirstControl() {
  if (firstResponder() != nullptr) return true;
  for (View* v : keyViewLoop()) {
    if (landsKeyboard(*v) && makeFirstResponder(v)) return true;
  }
  return false;
}

void Window::landKeyboard() {
  if (!contentLeft_) return;  // the keyboard is somewhere, or nothing left since it was lost
  if (!visible_ || !isKeyWindow()) return;  // again when it becomes key
  // A view waiting to take the keyboard back (an opener its popup disabled) takes it itself.
  std::shared_ptr<View> pending = keyboardPending_.lock();
  if (pending && pending->window() == this) return;
  const std::vector<View*> landings = keyboardLandings();
  contentLeft_ = false;
  arrived_.clear();
  for (View* v : landings) {
    if (makeFirstResponder(v)) return;
  }
}

// ---- text input

View* Window::textInputClient() const {
  View* responder = firstResponder();
  return responder && responder->acceptsTextInput() ? responder : nullptr;
}

bool Window::insertTextFromInputMethod(const std::string& text) {
  View* client = textInputClient();
  if (!client) return false;
  auto keep = client->shared_from_this();
  return client->insertText(text);
}

void Window::setMarkedTextFromInputMethod(const std::string& text, size_t cursor) {
  if (View* client = textInputClient()) client->setMarkedText(text, cursor);
}

std::shared_ptr<Menu> Window::menuForClick(Point location) {
  View* hit = contentView_->hitTest(location);
  if (!hit) return nullptr;
  auto held = hit->shared_from_this();
  if (hit->acceptsFirstResponder() && hit != firstResponder()) makeFirstResponder(hit);
  const Event click = Event::mouse(EventType::MouseDown, location);
  for (View* v = hit; v; v = v->superview()) {
    if (auto menu = v->menuForEvent(click)) return menu;
  }
  return nullptr;
}

// ---- events

void Window::sendEvent(const Event& event) {
  // Handlers may change the screen or release this very window: each view is held while its
  // handler runs, and nothing of the window is touched once it is gone.
  std::weak_ptr<void> alive = lifetime_;
  switch (event.type) {
    case EventType::MouseDown: {
      if (!isKeyWindow()) makeKeyWindow();
      View* hit = contentView_->hitTest(event.location);
      std::shared_ptr<View> view = hit ? hit->shared_from_this() : nullptr;
      mouseDownView_ = view;
      if (!view) return;
      if (view->acceptsFirstResponder() && view.get() != firstResponder()) makeFirstResponder(view.get());
      if (alive.expired()) return;
      view->mouseDown(event);
      return;
    }
    case EventType::MouseDragged:
    case EventType::MouseUp: {
      std::shared_ptr<View> target = mouseDownView_;
      if (event.type == EventType::MouseUp) mouseDownView_.reset();
      if (!target) return;
      if (event.type == EventType::MouseUp) target->mouseUp(event); else target->mouseDragged(event);
      if (alive.expired()) return;
      updateTracking(event);
      return;
    }
    case EventType::MouseMoved:
    case EventType::MouseEntered:
      updateTracking(event);
      return;
    case EventType::MouseExited: {
      Event outside = event;
      outside.location = {-1e9, -1e9};
      updateTracking(outside);
      return;
    }
    case EventType::ScrollWheel: {
      if (View* hit = contentView_->hitTest(event.location)) hit->shared_from_this()->scrollWheel(event);
      return;
    }
    case EventType::KeyDown:
      dispatchKey(event);
      return;
  }
}

void Window::dispatchKey(const Event& event) {
  Application& app = Application::shared();
  if ((event.modifiers & ModifierControl) && app.mainMenu() && !app.modalWindow() &&
      app.mainMenu()->performKeyEquivalent(event)) {
    return;
  }
  // Alt and a letter open the menu of the menu bar whose mnemonic it is.
  if ((event.modifiers & ModifierAlt) && !(event.modifiers & ModifierControl) && showsMenuBar_ && app.mainMenu() &&
      !app.modalWindow()) {
    MenuItem* item = app.mainMenu()->itemWithMnemonic(event.characters);
    if (item && peer_ && peer_->openMenu(*item)) return;
  }
  if (event.key == Key::Tab && !(event.modifiers & ModifierShift)) return selectNextKeyView();
  if (event.key == Key::Backtab || (event.key == Key::Tab && (event.modifiers & ModifierShift))) {
    return selectPreviousKeyView();
  }
  View* responder = firstResponder();
  std::shared_ptr<View> target = (responder ? responder : contentView_.get())->shared_from_this();
  target->keyDown(event);  // unhandled keys climb to unhandledKey
}

void Window::unhandledKey(const Event& event) {
  if (event.key == Key::Return && (clickIfShown(defaultButton_.lock()) || clickIfShown(buttonForKey(Key::Return)))) return;
  if (event.key != Key::Escape) return;
  if (clickIfShown(cancelButton_.lock()) || clickIfShown(buttonForKey(Key::Escape))) return;
  if (delegate_) delegate_->cancelOperation(*this);
}

// The first shown, enabled button (depth first) that takes `key` as its key equivalent.
std::shared_ptr<Button> Window::buttonForKey(Key key) const {
  std::function<std::shared_ptr<Button>(View&)> find = [&](View& view) -> std::shared_ptr<Button> {
    if (view.isHidden()) return nullptr;
    auto* button = dynamic_cast<Button*>(&view);
    if (button && button->keyEquivalent() == key && button->isEnabled()) {
      return std::static_pointer_cast<Button>(button->shared_from_this());
    }
    for (const auto& sub : view.subviews()) {
      if (auto found = find(*sub)) return found;
    }
    return nullptr;
  };
  return find(*contentView_);
}

// A key's button: clicked when it shows in this window and is enabled.
bool Window::clickIfShown(const std::shared_ptr<Button>& button) {
  if (!button || button->window() != this || button->isHiddenOrHasHiddenAncestor() || !button->isEnabled()) return false;
  button->performClick();
  return true;
}

void Window::setDefaultButton(const std::shared_ptr<Button>& button) {
  defaultButton_ = button;
  if (button) button->setNeedsDisplay();
}

void Window::setCancelButton(const std::shared_ptr<Button>& button) { cancelButton_ = button; }

// Sends enter and exit events for tracking areas and picks the cursor under the mouse.
void Window::updateTracking(const Event& event) {
  std::vector<std::pair<std::weak_ptr<View>, int>> inside;
  std::function<void(View&)> walk = [&](View& v) {
    if (v.isHidden()) return;
    for (const View::TrackingArea& area : v.trackingAreas()) {
      Point p = v.convertFromWindow(event.location);
      if (area.rect.contains(p)) inside.emplace_back(v.weak_from_this(), area.tag);
    }
    for (auto& s : v.subviews()) walk(*s);
  };
  walk(*contentView_);
  auto contains = [](const auto& list, const std::pair<std::weak_ptr<View>, int>& item) {
    auto target = item.first.lock();
    return std::any_of(list.begin(), list.end(), [&](const auto& x) { return x.first.lock() == target && x.second == item.second; });
  };
  auto previous = std::move(insideAreas_);
  insideAreas_ = inside;
  // Enter and exit handlers may change the screen or release the window, like any other.
  std::weak_ptr<void> alive = lifetime_;
  for (const auto& item : previous) {
    auto view = item.first.lock();
    if (view && !contains(inside, item)) {
      Event exit = event;
      exit.type = EventType::MouseExited;
      exit.trackingTag = item.second;
      view->mouseExited(exit);
      if (alive.expired()) return;
    }
  }
  for (const auto& item : inside) {
    auto view = item.first.lock();
    if (view && !contains(previous, item)) {
      Event enter = event;
      enter.type = EventType::MouseEntered;
      enter.trackingTag = item.second;
      view->mouseEntered(enter);
      if (alive.expired()) return;
    }
  }
  Cursor cursor = Cursor::Arrow;
  for (View* v = contentView_->hitTest(event.location); v; v = v->superview()) {
    if (auto c = v->cursorAt(v->convertFromWindow(event.location))) {
      cursor = *c;
      break;
    }
  }
  if (cursor != cursor_) {
    cursor_ = cursor;
    if (peer_) peer_->setCursor(cursor);
  }
}

// ---- drawing

void Window::drawContent(cairo_t* cr) {
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  const Color& b = background_;
  cairo_set_source_rgba(cr, b.red, b.green, b.blue, opaque_ ? 1.0 : b.alpha);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  // Window coordinates: origin at the bottom-left corner, y upwards.
  cairo_translate(cr, 0, contentRect_.height);
  cairo_scale(cr, 1, -1);
  contentView_->drawTree(cr, false);
  cairo_restore(cr);
}

std::shared_ptr<Image> Window::snapshot() {
  auto width = static_cast<int>(contentRect_.width), height = static_cast<int>(contentRect_.height);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1));
  cairo_t* cr = cairo_create(surface);
  drawContent(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return std::make_shared<Image>(surface);
}

bool Window::writePNG(const std::string& path) { return snapshot()->writePNG(path); }

void Window::invalidate(const Rect& rect) {
  if (peer_) peer_->invalidate(rect);
}

}  // namespace kit
