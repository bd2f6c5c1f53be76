/*
 * Shows one page of a report, either live from its model or from a recording. The setters store
 * what to show and ask for a redraw; draw() then lets the model draw while its text is captured,
 * and rebuilds the accessibility elements from that text. While a recording is held, drawing
 * replays it and leaves the model, the text and the elements alone.
 */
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
  {
    // The inner block ends the recording before pageText_ is read below.
    PageText::Recording recording(pageText_, g.cr());
    lastDrawShowedPage_ = drawPageOn(g.cr(), area);
  }
  // A page that was refused may already have drawn some lines; clearing them keeps the elements
  // from describing a page that is not shown.
  if (!lastDrawShowedPage_) pageText_.clear();
  makeElements();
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

void ReportPageView::makeElements() {
  using kit::AccessibilityRole;
  auto rect = [](const PageText::Box& b) { return kit::Rect(b.x, b.y, b.width, b.height); };
  elements_.clear();
  // A table is called by the caption the page gave it, else by the line before it; its first row
  // heads its columns.
  std::string heading;
  for (const PageText::Block& block : pageText_.blocks()) {
    if (!block.isTable()) {
      elements_.push_back({AccessibilityRole::Label, block.line, rect(block.box)});
      // An empty line does not replace the heading, and a table does not use it up: two tables in
      // a row without captions get the same name.
      if (!block.line.empty()) heading = block.line;
      continue;
    }
    // The table's own index, which its cells keep as their parent. After two lines the table is
    // element 2 and each of its cells has parent 2.
    const int table = static_cast<int>(elements_.size());
    elements_.push_back({AccessibilityRole::Table, block.caption.empty() ? heading : block.caption, rect(block.box)});
    for (size_t r = 0; r < block.rows.size(); ++r) {
      const auto& row = block.rows[r];
      for (size_t c = 0; c < row.size(); ++c) {
        kit::AccessibilityElement cell;
        cell.role = r == 0 ? AccessibilityRole::ColumnHeader : AccessibilityRole::TableCell;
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

void ReportPageView::holdPage() {
  // A second hold keeps the first recording, so a page set in between shows only after release.
  if (held_) return;
  const kit::Rect area = bounds();
  const cairo_rectangle_t extents{0, 0, area.width, area.height};
  // Recorded, not rasterised: it shows as sharp at any scale as the page drawn live.
  CairoSurfacePtr recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
  CairoContextPtr cr(cairo_create(recording.get()));
  // Drawn outside a PageText recording, so pageText_ still describes the last live drawing.
  drawPageOn(cr.get(), area);
  cr.reset();
  held_ = std::move(recording);
}

void ReportPageView::releasePage() { held_.reset(); }
