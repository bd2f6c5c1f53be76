#pragma once
// The page model of the meter settings report: how the meter is set up (patient, insulin
// calculator, insulin logging, notes, reminders, weekly pattern, dose increment, clock, language
// and sounds) and the glucose targets of the reports. The content is laid out as a portrait page
// (title block, the sectioned table and a notes block right of it) turned a quarter turn on the
// landscape PDF page, with a header of its own along the page's left edge; on screen it is drawn
// upright. The table is split into as many pages as its sections need; the plan lists them.
#include <memory>
#include <vector>

#include "MSNotesView.h"
#include "MSTableView.h"
#include "MSTitleNDateView.h"
#include "ReportPageBase.h"

class CMeterSettingsTrnsFrmrRpt;

class MeterSettingsReportModel : public ReportPageBase {
 public:
  MeterSettingsReportModel();
  ~MeterSettingsReportModel() override;

  ReportType reportType() const override { return ReportType::MeterSettings; }

  // The settings as the report lists them (null before a period was set).
  const CMeterSettingsTrnsFrmrRpt* transformer() const { return m_ptrTrnsfrmrData.get(); }
  const std::vector<MSTableView::Section>& sections() const { return sections_; }
  // The first and the last section (both included) of each planned page.
  struct PageSections {
    int first = 0, last = -1;
  };
  const std::vector<PageSections>& pageSections() const { return pageSections_; }

 protected:
  void periodChanged() override;
  PagePlan makePlan() override;
  void drawContent(cairo_t* cr, const PageRequest& request) override;

 private:
  // The width the blocks are laid out in: the drawing width, wider for Greek.
  static double blockWidth(double width, bool pdf);
  void drawHeader(cairo_t* cr, const PageRequest& request, double sideX) const;
  static double bannerClearOfHeader();
  // Title block, table and notes block from (x, y); the title block's y is `titleY`.
  void drawBlocks(cairo_t* cr, const PageRequest& request, double width, double tableX, double titleY);
  void drawPdf(cairo_t* cr, const PageRequest& request);
  void drawScreen(cairo_t* cr, const PageRequest& request);

  std::unique_ptr<CMeterSettingsTrnsFrmrRpt> m_ptrTrnsfrmrData;
  std::vector<MSTableView::Section> sections_;
  std::vector<PageSections> pageSections_;
  MSTitleNDateView m_oTitleNDateView;
  MSTableView m_oTableView;
  MSNotesView m_oNotesView;
};
