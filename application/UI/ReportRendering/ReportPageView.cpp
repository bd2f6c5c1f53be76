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
  PageText::Recording recording(pageText_, g.cr());
  if (!model_) {
    elements_.clear();
    return;
  }
  PageRequest request;
  request.cr = g.cr();
  request.page = page_;
  request.output = PageOutput::Screen;
  request.width = area.width;
  request.height = area.height;
  request.documentPage = documentPage_;
  request.documentPages = documentPages_;
  lastDrawShowedPage_ = model_->drawPage(request);
  if (!lastDrawShowedPage_) pageText_.clear();
  makeElements();
}

void ReportPageView::makeElements() {
  using kit::AccessibilityRole;
  auto rect = [](const PageText::Box& b) { return kit::Rect(b.x, b.y, b.width, b.height); };
  elements_.clear();
  for (const PageText::Block& block : pageText_.blocks()) {
    if (!block.isTable()) {
      elements_.push_back({AccessibilityRole::Label, block.line, rect(block.box)});
      continue;
    }
    const int table = static_cast<int>(elements_.size());
    elements_.push_back({AccessibilityRole::Table, "", rect(block.box)});
    for (size_t r = 0; r < block.rows.size(); ++r) {
      const auto& row = block.rows[r];
      for (size_t c = 0; c < row.size(); ++c) {
        kit::AccessibilityElement cell;
        cell.role = static_cast<int>(r) < block.headerRows ? AccessibilityRole::ColumnHeader : AccessibilityRole::TableCell;
        cell.name = row[c].text;
        cell.frame = rect(row[c].box);
        cell.parent = table;
        cell.row = static_cast<int>(r);
        cell.column = static_cast<int>(c);
        elements_.push_back(std::move(cell));
      }
    }
  }
}
