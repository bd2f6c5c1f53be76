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
  lastDrawShowedPage_ = false;
  if (!model_) return;
  PageRequest request;
  request.cr = g.cr();
  request.page = page_;
  request.output = PageOutput::Screen;
  request.width = area.width;
  request.height = area.height;
  request.documentPage = documentPage_;
  request.documentPages = documentPages_;
  lastDrawShowedPage_ = model_->drawPage(request);
}
