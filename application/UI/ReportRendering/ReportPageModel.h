#pragma once
// The page model of one report: the one interface through which the report view, the viewer's
// tool bar, the PDF writer and printing drive each of the six reports (snapshot, modal day,
// logbook, daily statistics, meal-event averages, meter settings).
//
// A caller, always on the main thread:
//  1. setTargets(targets), then setPeriod(start, end). The period builds the report's
//     transformers from the UI device data with the targets held at that moment, so targets
//     always come first. setPeriod again (same dates or not) rebuilds them.
//  2. pagePlan(): the pages of the report and what each shows. The model makes the plan itself
//     when the period is set, so the viewer's page count and report list and the PDF writer
//     read the same plan and cannot disagree. The plan does not depend on the output: the
//     screen shows the pages a PDF would hold.
//  3. drawPage(request) for one page of the plan: onto the screen view, into a saved PDF page
//     (843 x 597 points) or into a print PDF page (597 x 843 points: the model turns its
//     landscape content a quarter turn), in colour or in black and white. The caller makes the
//     context and, for PDFs, ends the page (ReportPdfFile does both).
//
// Models derive from ReportPageBase (ReportPages), which implements this interface's bookkeeping
// and the page conventions every report shares (print turn, font, side panel, banner, period
// line, shortened patient name); a model adds its transformers, its plan and its drawing.
#include <cairo.h>

#include <string>
#include <vector>

#include "MRXDate.h"
#include "ReportType.h"

// Where a page goes.
enum class PageOutput {
  Screen,    // the report view; the drawing rectangle is the view's bounds
  SavedPdf,  // a landscape PDF page of 843 x 597 points
  PrintPdf,  // a portrait print page of 597 x 843 points, content turned a quarter turn
};

// Sizes of the report pages, in points.
constexpr double kReportPageWidth = 843;   // landscape page (saved PDF, and the turned print page)
constexpr double kReportPageHeight = 597;
constexpr double kPrintSheetWidth = 597;   // portrait print sheet
constexpr double kPrintSheetHeight = 843;
// Height of the report view on screen; its pages are laid out as 597-point pages from its top.
constexpr double kReportViewHeight = 1100;

// Glucose targets as the report view hands them over: in the meter's display unit (mmol/L
// values already converted), except where a field says mg/dL. Each report reads its own.
struct PageTargets {
  float low = 0;    // lower end of the target range
  float high = 0;   // upper end of the target range
  float hypo = 0;   // hypoglycaemia threshold (the logbook takes its whole part)
  // The meal-event averages report only.
  float beforeMealLow = 0, beforeMealHigh = 0;
  float afterMealLow = 0, afterMealHigh = 0;
  float hypoMgdl = 0;  // the threshold in mg/dL, whatever the meter shows
};

// The pages of one report and the entries of the viewer's report list that lead to them.
struct PagePlan {
  // An entry of the viewer's report list (the report's name; one entry per day for the daily
  // statistics) and the index of the first page it shows.
  struct Item {
    std::string label;
    int firstPage = 0;
  };
  // One page: the list entry shown as chosen while it is on display, and the days it shows.
  struct Page {
    int item = 0;
    CMRXDate firstDay;
    CMRXDate lastDay;
  };
  std::vector<Item> items;
  std::vector<Page> pages;

  int pageCount() const { return static_cast<int>(pages.size()); }
  // One page under one list entry, showing the whole period (snapshot, modal day).
  static PagePlan singlePage(const std::string& label, const CMRXDate& first, const CMRXDate& last);
};

// One page to draw.
struct PageRequest {
  // The context to draw with. Its user space is the sheet: origin at the top-left corner of the
  // PDF page or of the report view, y downwards, one unit a point. The model leaves the
  // context's state as it found it and never shows or ends the page.
  cairo_t* cr = nullptr;
  int page = 0;  // index into pagePlan().pages
  PageOutput output = PageOutput::Screen;
  bool blackAndWhite = false;  // never set on screen
  // The drawing rectangle: 843 x 597 for both PDFs; on screen the view's bounds (width x 1100).
  double width = kReportPageWidth;
  double height = kReportPageHeight;
  // The page's number in the whole document (from 1) and the document's page count, for the
  // side panel's page caption; on screen the viewer passes the page on display.
  int documentPage = 1;
  int documentPages = 1;

  bool isPdf() const { return output != PageOutput::Screen; }
};

class ReportPageModel {
 public:
  virtual ~ReportPageModel() = default;

  virtual ReportType reportType() const = 0;
  virtual void setTargets(const PageTargets& targets) = 0;
  virtual void setPeriod(const CMRXDate& start, const CMRXDate& end) = 0;
  // True once a period was set (the report's transformers exist).
  virtual bool hasPeriod() const = 0;
  // The pages of the report for the period set last; no pages before a period was set.
  virtual const PagePlan& pagePlan() const = 0;
  // Draws one planned page. False, with nothing drawn, for a page outside the plan; false too
  // when cairo refused the drawing (the request's context then reports why).
  virtual bool drawPage(const PageRequest& request) = 0;
};
