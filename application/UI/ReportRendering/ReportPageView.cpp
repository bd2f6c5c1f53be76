#include "ReportPageView.h"

ReportPageView::ReportPageView(const kit::Rect& frame) : kit::View(frame) {}

void ReportPageView::setPageModel(std::shared_ptr<ReportPageModel> model) {
  model_ = std::move(model);
  setNeedsDisplay();
}

void ReportPageView::setPage(int page) {
  page_ = page;
  setNeedsDisplay();
}

void ReportPageView::setDocumentPage(int page, int pages) {
  documentPage_ = page;
  documentPages_ = pages;
  setNeedsDisplay();
}

void ReportPageView::draw(kit::Graphics& g, const kit::Rect&) {
  const kit::Rect area = bounds();
  g.fillRect(area, kit::Color::white());
  if (held_) {
    cairo_save(g.cr());
    cairo_set_source_surface(g.cr(), held_.get(), 0, 0);
    cairo_paint(g.cr());
    cairo_restore(g.cr());
    return;
  }
  lastDrawShowedPage_ = drawPageOn(g.cr(), area);
}

bool ReportPageView::drawPageOn(cairo_t* cr, const kit::Rect& area) {
  if (!model_) return false;
  PageRequest request;
  request.cr = cr;
  request.page = page_;
  request.output = PageOutput::Screen;
  request.width = area.width;
  request.height = area.height;
  request.documentPage = documentPage_;
  request.documentPages = documentPages_;
  return model_->drawPage(request);
}

void ReportPageView::holdPage() {
  if (held_) return;
  const kit::Rect area = bounds();
  const cairo_rectangle_t extents{0, 0, area.width, area.height};
  // Recorded, not rasterised: it shows as sharp at any scale as the page drawn live.
  CairoSurfacePtr recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
  CairoContextPtr cr(cairo_create(recording.get()));
  drawPageOn(cr.get(), area);
  cr.reset();
  held_ = std::move(recording);
}

void ReportPageView::releasePage() { held_.reset(); }
