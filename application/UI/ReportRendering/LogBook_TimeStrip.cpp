/*
 * Paints the strip white and, if a time-scale drawing is installed, lets it draw over that ground.
 */
#include "LogBook_TimeStrip.h"

std::shared_ptr<LogBook_TimeStrip> LogBook_TimeStrip::sharedLogBook_TimeStrip(const kit::Rect& frame) {
  static const std::shared_ptr<LogBook_TimeStrip> strip = std::make_shared<LogBook_TimeStrip>(frame);
  return strip;
}

LogBook_TimeStrip::LogBook_TimeStrip(const kit::Rect& frame) : kit::View(frame) {}

void LogBook_TimeStrip::draw(kit::Graphics& g, const kit::Rect&) {
  g.fillRect(bounds(), kit::Color::white());
  if (!drawing_) return;
  // Keeps colours, clips and transforms set by the drawing from lasting beyond it.
  cairo_save(g.cr());
  drawing_(g.cr(), bounds());
  cairo_restore(g.cr());
}
