#pragma once
// What the six report page models share: the bookkeeping of the page-model interface (targets,
// period, plan) and the page conventions of every report: the page context (font, the quarter
// turn of a print page), the period line of the title, the shortened patient name, the banner
// picture and the turned side panel of PDF pages.
//
// A page model derives from this class and supplies three operations:
//  - periodChanged(): rebuild the report's transformers for period() with targets();
//  - makePlan(): the report's pages (called right after periodChanged());
//  - drawContent(cr, request): draw one page. `cr` is the page context, already turned for a
//    print page and with the "Helvetica" face selected; the model applies its own scale and
//    origin. For PDF pages it adds drawSidePanel() and drawBanner() at its own places.
#include <cairo.h>

#include <string>

#include "ReportPageModel.h"

// Where the six side-panel texts of a PDF page go, in the page's unscaled points (x along the
// page, y down; the texts run upwards along the left edge).
struct SidePanelLayout {
  struct Point {
    double x = 0, y = 0;
  };
  Point name, id, idWithoutName, serial, application, pages, datePrinted;
  // The serial-number and application lines move this far up the edge when the drawn patient
  // name is wider than 180 points.
  double longNameShift = 40;
  double serialSize = 9;
  // A print sheet's side-panel contexts are moved by this before their quarter turn.
  Point printOffset{kPrintSheetWidth, 0};
};

class ReportPageBase : public ReportPageModel {
 public:
  void setTargets(const PageTargets& targets) override { targets_ = targets; }
  void setPeriod(const CMRXDate& start, const CMRXDate& end) override;
  bool hasPeriod() const override { return hasPeriod_; }
  const PagePlan& pagePlan() const override { return plan_; }
  bool drawPage(const PageRequest& request) final;

  // "%@ - %@ (%d %@)": the two dates with short month names, the days counted inclusively and
  // the day word (string 1847).
  static std::string periodLine(const CMRXDate& start, const CMRXDate& end);
  // "%@ %@ %@": the first character of the patient's first name, the middle and the last name.
  static std::string GetShortenedName();

 protected:
  virtual void periodChanged() = 0;
  virtual PagePlan makePlan() = 0;
  virtual void drawContent(cairo_t* cr, const PageRequest& request) = 0;

  const PageTargets& targets() const { return targets_; }
  const CMRXDate& periodStart() const { return start_; }
  const CMRXDate& periodEnd() const { return end_; }

  // The six side-panel texts of a PDF page, each on a context of its own over the page.
  void drawSidePanel(const PageRequest& request, const SidePanelLayout& layout) const;
  // The banner picture (colour or black and white) clipped to 214 x 105 at (x, y) of `cr`'s
  // user space. A missing or unreadable picture is left out; false then.
  static bool drawBanner(cairo_t* cr, bool blackAndWhite, double x, double y);

 private:
  PageTargets targets_;
  CMRXDate start_, end_;
  bool hasPeriod_ = false;
  PagePlan plan_;
  cairo_matrix_t pageMatrix_{};  // the request context's transformation when the page began
};
