#pragma once
// The band above the scrolling logbook in the report viewer: one view for the application's
// life, painted white, which hands its context and rectangle to the logbook page's time-scale
// drawing (the logbook page model installs it).
#include <cairo.h>

#include <functional>
#include <memory>

#include "View.h"

class LogBook_TimeStrip : public kit::View {
 public:
  using TimeScaleDrawing = std::function<void(cairo_t* cr, const kit::Rect& rect)>;

  // The one strip, made with `frame` on the first call; later calls ignore the frame.
  static std::shared_ptr<LogBook_TimeStrip> sharedLogBook_TimeStrip(const kit::Rect& frame);

  explicit LogBook_TimeStrip(const kit::Rect& frame);
  void setTimeScaleDrawing(TimeScaleDrawing drawing) { drawing_ = std::move(drawing); }

  bool isFlipped() const override { return true; }
  void draw(kit::Graphics& g, const kit::Rect& dirty) override;

 private:
  TimeScaleDrawing drawing_;
};
