/*
 * Draws windows into cairo image surfaces in memory. Frame changes and invalidations only mark a
 * peer dirty; the drawing waits until displayIfNeeded or surfaceOf asks for the surface. Peers
 * hold a reference to the back end that made them and record opened menus there, so it must still
 * exist when a menu opens.
 */
#include "HeadlessBackend.h"

#include <cairo.h>

#include "Menu.h"
#include "Window.h"

namespace kit {
namespace {

class HeadlessPeer : public WindowPeer {
 public:
  HeadlessPeer(Window& window, HeadlessBackend& backend) : window_(window), backend_(backend) {}
  ~HeadlessPeer() override {
    if (surface_) cairo_surface_destroy(surface_);
  }
  void show() override { shownAt_ = window_.contentRect(); }
  void hide() override {}
  void frameChanged() override { dirty_ = true; }
  void titleChanged() override {}
  void invalidate(const Rect&) override { dirty_ = true; }
  void setCursor(Cursor) override {}
  void makeKey() override {}
  void displayIfNeeded() override { surface(); }
  Rect shownAt() const { return shownAt_; }
  bool openMenu(MenuItem& item) override {
    if (!window_.showsMenuBar()) return false;
    backend_.noteMenuOpened(item.title());
    return true;
  }

  // The peer keeps ownership: the pointer holds until a call after a size change, or until the
  // peer is destroyed.
  cairo_surface_t* surface() {
    auto width = static_cast<int>(window_.contentRect().width), height = static_cast<int>(window_.contentRect().height);
    // Compared in whole pixels: a width going from 300.2 to 300.9 keeps the surface, 301 replaces
    // it.
    if (surface_ && (cairo_image_surface_get_width(surface_) != width || cairo_image_surface_get_height(surface_) != height)) {
      cairo_surface_destroy(surface_);
      surface_ = nullptr;
    }
    if (!surface_) {
      surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1));
      // A new surface is blank, so it needs drawing even when nothing was invalidated.
      dirty_ = true;
    }
    if (dirty_) {
      cairo_t* cr = cairo_create(surface_);
      window_.drawContent(cr);
      cairo_destroy(cr);
      cairo_surface_flush(surface_);
      dirty_ = false;
    }
    return surface_;
  }

 private:
  Window& window_;
  HeadlessBackend& backend_;
  cairo_surface_t* surface_ = nullptr;
  bool dirty_ = true;
  Rect shownAt_;  // the content's place when it last showed
};

}  // namespace

std::unique_ptr<WindowPeer> HeadlessBackend::createPeer(Window& window) { return std::make_unique<HeadlessPeer>(window, *this); }

FilePanelResult HeadlessBackend::runFilePanel(const FilePanelRequest& request, Window*) {
  // Recorded first, so the handler already finds its own request in panelRequests().
  panelRequests_.push_back(request);
  return panelHandler_ ? panelHandler_(request) : FilePanelResult{};
}

cairo_surface_t* HeadlessBackend::surfaceOf(Window& window) {
  // The cast gives null for a missing peer or another back end's.
  auto* peer = dynamic_cast<HeadlessPeer*>(window.peer());
  return peer ? peer->surface() : nullptr;
}

Rect HeadlessBackend::contentRectWhenShown(Window& window) {
  auto* peer = dynamic_cast<HeadlessPeer*>(window.peer());
  return peer ? peer->shownAt() : Rect();
}

}  // namespace kit
