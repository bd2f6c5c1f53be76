/*
 * Builds kit events and passes them to the shared application's sendEvent, whose answer goes back
 * to the caller except in typeText. The mouse, scroll and key methods send one event each, while
 * click sends a press and then a release.
 */
#include "EventInjector.h"

#include "Application.h"

namespace kit {

static bool send(Window& window, const Event& event) { return Application::shared().sendEvent(window, event); }

bool EventInjector::mouseDown(Window& w, Point p, unsigned m) { return send(w, Event::mouse(EventType::MouseDown, p, m)); }
bool EventInjector::mouseUp(Window& w, Point p, unsigned m) { return send(w, Event::mouse(EventType::MouseUp, p, m)); }
bool EventInjector::mouseDrag(Window& w, Point p) { return send(w, Event::mouse(EventType::MouseDragged, p)); }
bool EventInjector::mouseMove(Window& w, Point p) { return send(w, Event::mouse(EventType::MouseMoved, p)); }
bool EventInjector::mouseExit(Window& w) { return send(w, Event::mouse(EventType::MouseExited, {})); }

// The weak reference watches the window without keeping it alive. The result is the press's
// answer; the release's is dropped.
bool EventInjector::click(Window& w, Point p, unsigned m) {
  std::weak_ptr<void> alive = w.lifetime();
  bool delivered = mouseDown(w, p, m);
  if (!alive.expired()) mouseUp(w, p, m);  // the press may have released the window
  return delivered;
}

// False, with nothing sent, when the view is in no window.
bool EventInjector::click(View& view) {
  Window* w = view.window();
  return w && click(*w, centerOf(view));
}

bool EventInjector::scroll(Window& w, Point p, double deltaY) {
  Event e = Event::mouse(EventType::ScrollWheel, p);
  e.deltaY = deltaY;
  return send(w, e);
}

void EventInjector::typeText(Window& w, const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the character's length: "aé" is 61 C3 A9, so i goes 0, 1, 3. A sequence
    // cut short by the end of the text is sent as it stands.
    if (lead >= 0xF0) length = 4; else if (lead >= 0xE0) length = 3; else if (lead >= 0xC0) length = 2;
    send(w, Event::keyDown(Key::None, text.substr(i, length)));
    i += length;
  }
}

bool EventInjector::pressKey(Window& w, Key key, unsigned m) { return send(w, Event::keyDown(key, "", m)); }

bool EventInjector::pressCharacter(Window& w, const std::string& character, unsigned m) {
  return send(w, Event::keyDown(Key::None, character, m));
}

Point EventInjector::centerOf(const View& view) {
  Rect r = view.convertRectToWindow(view.bounds());
  return {r.midX(), r.midY()};
}

}  // namespace kit
