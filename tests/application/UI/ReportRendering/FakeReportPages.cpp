/*
 * Fakes a report page model whose plan comes from a list of page counts: setting a period builds
 * the plan, and drawing a page writes its marker text, which tests can rebuild with the same
 * static function and look for in the output.
 */
#include "FakeReportPages.h"

namespace vantrel_test {

FakeReportPage::FakeReportPage(ReportType type, std::vector<int> pagesPerItem)
    : type_(type), pagesPerItem_(std::move(pagesPerItem)) {}

// Starts from an empty plan, so a repeated call replaces the pages instead of adding to them.
void FakeReportPage::setPeriod(const CMRXDate& start, const CMRXDate& end) {
  start_ = start;
  end_ = end;
  hasPeriod_ = true;
  ++periodsSet_;
  plan_ = PagePlan();
  const std::string name = "Report" + std::to_string(static_cast<unsigned>(type_));
  for (size_t item = 0; item < pagesPerItem_.size(); ++item) {
    const std::string label = pagesPerItem_.size() == 1 ? name : name + " : " + std::to_string(item + 1);
    // Must come before the item's pages are added, as the count so far is its first page: counts
    // {2, 3} give 0 and 2.
    plan_.items.push_back({label, plan_.pageCount()});
    for (int p = 0; p < pagesPerItem_[item]; ++p) plan_.pages.push_back({static_cast<int>(item), start, end});
  }
}

std::string FakeReportPage::marker(ReportType type, int page, bool blackAndWhite, bool print, int documentPage,
                                   int documentPages) {
  // Only the plan page is shifted to count from 1; the document numbers print as passed.
  return "R" + std::to_string(static_cast<unsigned>(type)) + " P" + std::to_string(page + 1) + " BW" +
         (blackAndWhite ? "1" : "0") + " PR" + (print ? "1" : "0") + " D" + std::to_string(documentPage) + "/" +
         std::to_string(documentPages);
}

bool FakeReportPage::drawPage(const PageRequest& request) {
  // Refused requests leave the recorded screen draw unchanged.
  if (request.page < 0 || request.page >= plan_.pageCount() || !request.cr) return false;
  cairo_t* cr = request.cr;
  if (request.output == PageOutput::Screen) lastScreenDraw_ = {request.page, request.documentPage, request.documentPages};
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "Helvetica", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 24);
  cairo_move_to(cr, 40, 80);
  cairo_show_text(cr, marker(type_, request.page, request.blackAndWhite, request.output == PageOutput::PrintPdf,
                             request.documentPage, request.documentPages)
                          .c_str());
  cairo_restore(cr);
  // A cairo error sticks to the context, so an earlier failure also returns false.
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

std::vector<std::pair<ReportType, int>> plannedPages(const FakeReportSet& set) {
  std::vector<std::pair<ReportType, int>> pages;
  for (const auto& [type, perItem] : set.reports) {
    // Numbering restarts for each report but runs on across its items, matching the plan's page
    // indexes.
    int page = 0;
    for (int count : perItem)
      for (int p = 0; p < count; ++p) pages.emplace_back(type, page++);
  }
  return pages;
}

}  // namespace vantrel_test
