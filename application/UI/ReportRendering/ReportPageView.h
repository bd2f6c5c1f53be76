#pragma once
// The screen view of a report page: a kit view (y downwards from its top-left corner) that hosts
// a page model and draws its current page on a white ground. The report viewer places it in its
// scroll view, 1100 points high, and tells it which page of the plan to show and the page's
// number in the whole document. To assistive tools it is a document: the lines and tables the page
// it shows draws (PageText), in the order they are drawn.
#include <memory>
#include <vector>

#include "CairoHandles.h"
#include "PageText.h"
#include "ReportPageModel.h"
#include "View.h"

class ReportPageView : public kit::View {
 public:
  explicit ReportPageView(const kit::Rect& frame);

  void setPageModel(std::shared_ptr<ReportPageModel> model);
  ReportPageModel* pageModel() const { return model_.get(); }
  // The page of the model's plan on display (from 0).
  void setPage(int page);
  int page() const { return page_; }
  // The page's number in the whole document and the document's page count.
  void setDocumentPage(int page, int pages);

  // True when the last drawing showed a page (false: no model, no period, or a page outside
  // the plan; the view was left white).
  bool lastDrawShowedPage() const { return lastDrawShowedPage_; }

  // While held, the view shows the page as drawn when it was held, without asking its model
  // again: the model may draw for a file on another thread meanwhile. Release shows it live.
  void holdPage();
  void releasePage();
  bool pageHeld() const { return held_ != nullptr; }

  // What the page on display drew last, as text.
  const PageText& pageText() const { return pageText_; }

  bool isFlipped() const override { return true; }
  void draw(kit::Graphics& g, const kit::Rect& dirty) override;
  kit::AccessibilityRole accessibilityRole() const override { return kit::AccessibilityRole::Document; }
  std::vector<kit::AccessibilityElement> accessibilityElements() const override { return elements_; }
  const std::vector<kit::AccessibilityElement>* heldAccessibilityElements() const override { return &elements_; }

 private:
  // The page on `cr` over `area`; true when the model drew it.
  bool drawPageOn(cairo_t* cr, const kit::Rect& area);
  // The lines, tables and cells of pageText_ as parts of the view.
  void makeElements();

  std::shared_ptr<ReportPageModel> model_;
  int page_ = 0;
  int documentPage_ = 1;
  int documentPages_ = 1;
  bool lastDrawShowedPage_ = false;
  CairoSurfacePtr held_;  // the page recorded when it was held
  PageText pageText_;
  std::vector<kit::AccessibilityElement> elements_;
};
