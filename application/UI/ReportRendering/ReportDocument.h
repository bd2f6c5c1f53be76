#pragma once
// The report set as one document: its reports in set order, each with the pages its page model
// planned, numbered from 1 across the whole set. The viewer's tool bar (page count, arrows,
// report list), the report view and the PDF writer all read this one plan, so the page total on
// screen, the pages of a saved or printed file and the numbers on the pages cannot disagree.
#include <optional>
#include <string>
#include <vector>

#include "ReportPageModel.h"

class ReportDocument {
 public:
  struct Report {
    ReportPageModel* model = nullptr;  // not owned (the report view owns the six models)
    int firstPage = 1;                 // its first document page
    int pageCount = 0;
    int firstItem = 0;  // its first entry in items()
  };
  // An entry of the viewer's report list: a report's name, or one day of the daily statistics.
  struct Item {
    std::string label;
    int report = 0;        // index into reports()
    int documentPage = 1;  // the page the entry leads to
  };
  // Where a document page comes from.
  struct Place {
    int report = 0;  // index into reports()
    int page = 0;    // index into that report's plan
  };

  ReportDocument() = default;
  // The reports whose models hold a plan, in the order given (the set's order). A model without
  // pages adds nothing.
  explicit ReportDocument(const std::vector<ReportPageModel*>& models);

  int pageCount() const { return pageCount_; }
  bool empty() const { return pageCount_ == 0; }
  const std::vector<Report>& reports() const { return reports_; }
  const std::vector<Item>& items() const { return items_; }

  // The report and plan page of document page `page` (from 1); none outside 1 to pageCount().
  std::optional<Place> locate(int page) const;
  // The list entry shown as chosen while document page `page` is on display (-1: none).
  int itemOfPage(int page) const;
  // The report type of document page `page` (none outside the document).
  std::optional<ReportType> typeOfPage(int page) const;

 private:
  std::vector<Report> reports_;
  std::vector<Item> items_;
  std::vector<int> pageItems_;  // by document page - 1
  int pageCount_ = 0;
};
