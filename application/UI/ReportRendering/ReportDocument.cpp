/*
 * Joins the reports' plans into one run of pages by copying labels and page numbers while it is
 * built, so a plan rebuilt later needs a new document. The models themselves are still asked for
 * their type, so they must outlive it.
 */
#include "ReportDocument.h"

#include <algorithm>

ReportDocument::ReportDocument(const std::vector<ReportPageModel*>& models) {
  for (ReportPageModel* model : models) {
    if (!model) continue;
    const PagePlan& plan = model->pagePlan();
    if (plan.pageCount() == 0) continue;
    // Read before the total grows below: after a report of 3 pages, the next one starts at page 4.
    Report report{model, pageCount_ + 1, plan.pageCount(), static_cast<int>(items_.size())};
    const int index = static_cast<int>(reports_.size());
    for (const PagePlan::Item& item : plan.items) {
      const int first = std::clamp(item.firstPage, 0, plan.pageCount() - 1);
      items_.push_back({item.label, index, report.firstPage + first});
    }
    const int itemCount = static_cast<int>(plan.items.size());
    for (const PagePlan::Page& page : plan.pages) {
      // A plan without list entries still gives its pages; they show no entry as chosen.
      pageItems_.push_back(itemCount == 0 ? -1 : report.firstItem + std::clamp(page.item, 0, itemCount - 1));
    }
    reports_.push_back(report);
    pageCount_ += plan.pageCount();
  }
}

std::optional<ReportDocument::Place> ReportDocument::locate(int page) const {
  if (page < 1 || page > pageCount_) return std::nullopt;
  // First pages rise with the index, so the last report starting at or before the page holds it:
  // with starts 1 and 4, page 5 is report 1, plan page 1.
  for (int r = static_cast<int>(reports_.size()) - 1; r >= 0; --r) {
    if (page >= reports_[r].firstPage) return Place{r, page - reports_[r].firstPage};
  }
  return std::nullopt;
}

int ReportDocument::itemOfPage(int page) const {
  if (page < 1 || page > pageCount_) return -1;
  return pageItems_[page - 1];
}

std::optional<ReportType> ReportDocument::typeOfPage(int page) const {
  const std::optional<Place> place = locate(page);
  if (!place) return std::nullopt;
  return reports_[place->report].model->reportType();
}
