// The conventions every report page shares, through a small page model of three pages: the page
// plan drives the PDF writer, print sheets are turned, the side panel numbers the pages of the
// document, long names are shortened, and the banner follows the colour choice (or is left out
// when its picture is missing, without losing the page).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "CReportSettingVO.h"
#include "GlobalVariableClass.h"
#include "Image.h"
#include "PdfInspector.h"
#include "ReportPageBase.h"
#include "ReportPageTestSupport.h"
#include "Snapshot_ReportModel.h"
#include "stDeviceObject.h"

namespace {

using vantrel_test::PdfInspector;

// Three pages; each shows "Marker<n>" at (100, 100) of the landscape page, the side panel at the
// snapshot's places and the banner at (600, 15).
class ThreePages : public ReportPageBase {
 public:
  ReportType reportType() const override { return ReportType::Snapshot; }
  int periodsSet = 0;

 protected:
  void periodChanged() override { ++periodsSet; }
  PagePlan makePlan() override {
    PagePlan plan;
    plan.items.push_back({"Three pages", 0});
    for (int i = 0; i < 3; ++i) plan.pages.push_back({0, periodStart(), periodEnd()});
    return plan;
  }
  void drawContent(cairo_t* cr, const PageRequest& request) override {
    cairo_set_font_size(cr, 12);
    cairo_move_to(cr, 100, 100);
    const std::string marker = "Marker" + std::to_string(request.page + 1);
    cairo_show_text(cr, marker.c_str());
    if (!request.isPdf()) return;
    drawSidePanel(request, Snapshot_ReportModel::sidePanelLayout());
    bannerDrawn = drawBanner(cr, request.blackAndWhite, 600, 15);
  }

 public:
  bool bannerDrawn = false;
};

class ReportPageBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vantrel_test::useBuiltReportBundle();
    vantrel_test::setReportToday(2024, 3, 14);
    auto name = std::make_shared<CNameVO>();
    name->setFirstName("Ingrid");
    name->setLastName("Holm");
    name->setPatientID("PX-7");
    CReportSettingVO::Instance().setName(name);
    stDeviceObject& device = stDeviceObject::sharedDevObj();
    device.Reset();
    std::strcpy(device.sz_SerialNumber, "DOS0012345");
    page_.setPeriod(CMRXDate(3, 1, 2024), CMRXDate(3, 14, 2024));
    folder_ = vantrel_test::testArtefactFolder("PageKit");
  }

  std::string write(PageOutput output, bool blackAndWhite, const std::string& name) {
    return vantrel_test::writeReportPdf(page_, folder_, name, output, blackAndWhite);
  }

  ThreePages page_;
  std::string folder_;
};

TEST_F(ReportPageBaseTest, SavedPdfHoldsEveryPlannedPageNumberedAcrossTheDocument) {
  EXPECT_EQ(page_.periodsSet, 1);
  ASSERT_EQ(page_.pagePlan().pageCount(), 3);
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "saved.pdf"));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  ASSERT_EQ(pdf.pageCount(), 3);
  for (int page = 1; page <= 3; ++page) {
    EXPECT_DOUBLE_EQ(pdf.pageSize(page).width, 843);
    EXPECT_DOUBLE_EQ(pdf.pageSize(page).height, 597);
    const auto marker = pdf.find("Marker" + std::to_string(page), page);
    ASSERT_TRUE(marker) << page;
    EXPECT_NEAR(marker->xMin, 100, 0.5);
    const std::string text = pdf.text(page);
    EXPECT_NE(text.find("Page " + std::to_string(page) + " of 3"), std::string::npos) << text;
    EXPECT_NE(text.find("Ingrid Holm"), std::string::npos) << text;
    EXPECT_NE(text.find("ID#PX-7"), std::string::npos) << text;
    EXPECT_NE(text.find("Serial number: DOS0012345"), std::string::npos) << text;
    EXPECT_NE(text.find("VANTREL OBRIXA Dosalto"), std::string::npos) << text;
    EXPECT_NE(text.find("PRINTED: 3/14/2024"), std::string::npos) << text;
    EXPECT_EQ(text.find("ID:"), std::string::npos) << text;
  }
  // The side-panel captions run up the left edge: the page caption starts at (50, 190).
  const auto caption = pdf.findPhrase("Page 2 of 3", 2);
  ASSERT_TRUE(caption);
  EXPECT_GT(caption->yMax - caption->yMin, caption->xMax - caption->xMin);
  EXPECT_NEAR(caption->yMax, 190, 1.5);
  EXPECT_LT(caption->xMin, 50);
  EXPECT_GT(caption->xMax, 50);
  EXPECT_LT(caption->xMax, 54);
  EXPECT_TRUE(page_.bannerDrawn);
}

TEST_F(ReportPageBaseTest, PrintSheetsArePortraitWithTheLandscapePageTurned) {
  const PdfInspector pdf(write(PageOutput::PrintPdf, false, "print.pdf"));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  ASSERT_EQ(pdf.pageCount(), 3);
  EXPECT_DOUBLE_EQ(pdf.pageSize(1).width, 597);
  EXPECT_DOUBLE_EQ(pdf.pageSize(1).height, 843);
  // Landscape (100, 100) lands at sheet (597 - 100, 100): the marker runs down the sheet from
  // there, its letters standing to the right of that baseline.
  const auto marker = pdf.find("Marker1", 1);
  ASSERT_TRUE(marker);
  EXPECT_GT(marker->yMax - marker->yMin, marker->xMax - marker->xMin);
  EXPECT_NEAR(marker->yMin, 100, 0.5);
  EXPECT_LT(marker->xMin, 497);
  EXPECT_GT(marker->xMax, 497);
  EXPECT_LT(marker->xMax, 510);
  ASSERT_TRUE(pdf.renderPage(1, folder_ + "/print-page1.png"));
}

TEST_F(ReportPageBaseTest, BlackAndWhitePagesHaveNoColourAndColourPagesShowTheBanner) {
  const PdfInspector colour(write(PageOutput::SavedPdf, false, "colour.pdf"));
  const PdfInspector grey(write(PageOutput::SavedPdf, true, "bw.pdf"));
  ASSERT_TRUE(colour.renderPage(1, folder_ + "/colour.png"));
  ASSERT_TRUE(grey.renderPage(1, folder_ + "/bw.png"));
  const auto inColour = vantrel_test::pictureColours(folder_ + "/colour.png");
  const auto inGrey = vantrel_test::pictureColours(folder_ + "/bw.png");
  ASSERT_TRUE(inColour.read && inGrey.read);
  EXPECT_GT(inColour.colouredPixels, 1000);
  EXPECT_EQ(inGrey.largestSpread, 0);
  EXPECT_GT(inGrey.inkedPixels, 1000);  // the black-and-white banner is there
}

// The banner shows on every page of a file and is embedded once: each page draws the same
// picture object, whatever the output, and its picture is decoded once for the whole run.
TEST_F(ReportPageBaseTest, TheBannerOfEveryPageIsOnePictureOfTheFile) {
  write(PageOutput::SavedPdf, false, "warm.pdf");  // the banner decoded here, if not before
  const int decoded = kit::Image::filesDecoded();
  struct Case {
    PageOutput output;
    bool blackAndWhite;
    const char* name;
  } const cases[] = {{PageOutput::SavedPdf, false, "banner-saved.pdf"},
                     {PageOutput::PrintPdf, false, "banner-print.pdf"},
                     {PageOutput::SavedPdf, true, "banner-bw.pdf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PdfInspector pdf(write(c.output, c.blackAndWhite, c.name));
    ASSERT_EQ(pdf.pageCount(), 3);
    std::set<int> pages, objects;
    for (const vantrel_test::PdfImageUse& use : pdf.imageUses()) {
      if (use.type != "image") continue;
      pages.insert(use.page);
      objects.insert(use.object);
      EXPECT_EQ(use.width, 214);
    }
    EXPECT_EQ(pages, (std::set<int>{1, 2, 3})) << "a page without its banner";
    EXPECT_EQ(objects.size(), 1u) << "the banner is embedded more than once";
  }
  // The black-and-white banner was decoded for its first file; nothing since.
  EXPECT_LE(kit::Image::filesDecoded(), decoded + 1);
}

TEST_F(ReportPageBaseTest, AMissingBannerLeavesThePageWholeWithoutIt) {
  GlobalVariableClass::sharedGlobalVariableClass().imageFolderPath() = folder_ + "/no-pictures/";
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "no-banner.pdf"));
  EXPECT_FALSE(page_.bannerDrawn);
  ASSERT_EQ(pdf.pageCount(), 3);
  for (int page = 1; page <= 3; ++page) {
    EXPECT_TRUE(pdf.find("Marker" + std::to_string(page), page)) << page;
    EXPECT_NE(pdf.text(page).find("Page " + std::to_string(page) + " of 3"), std::string::npos);
  }
}

TEST_F(ReportPageBaseTest, NamesOfMoreThan32BytesPrintShortened) {
  struct Case {
    const char* first;
    const char* middle;
    const char* last;
    const char* printed;
  } cases[] = {
      // 32 bytes in all: printed in full.
      {"Annabelle", "Maria", "Oksanen-Virtanen", "Annabelle Maria Oksanen-Virtanen"},
      // 33 bytes: first initial, middle and last name.
      {"Annabelle", "Maria", "Oksanen-Virtanenn", "A Maria Oksanen-Virtanenn"},
      // The initial is a whole character, never half of one.
      {"Åsa-Kristiina", "Lovisa", "Ström-Wennergren", "Å Lovisa Ström-Wennergren"},
  };
  for (const Case& c : cases) {
    auto name = std::make_shared<CNameVO>();
    name->setFirstName(c.first);
    name->setMiddleName(c.middle);
    name->setLastName(c.last);
    CReportSettingVO::Instance().setName(name);
    const PdfInspector pdf(write(PageOutput::SavedPdf, false, "name.pdf"));
    ASSERT_TRUE(pdf.ok()) << pdf.error();
    EXPECT_NE(pdf.text(1).find(c.printed), std::string::npos) << c.printed << "\n" << pdf.text(1);
  }
}

TEST_F(ReportPageBaseTest, APageOutsideThePlanOrWithoutPeriodIsRefused) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
  cairo_t* cr = cairo_create(surface);
  PageRequest request;
  request.cr = cr;
  request.page = 3;
  EXPECT_FALSE(page_.drawPage(request));
  request.page = -1;
  EXPECT_FALSE(page_.drawPage(request));
  ThreePages fresh;
  request.page = 0;
  EXPECT_FALSE(fresh.hasPeriod());
  EXPECT_EQ(fresh.pagePlan().pageCount(), 0);
  EXPECT_FALSE(fresh.drawPage(request));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

TEST_F(ReportPageBaseTest, PeriodLineCountsBothEndDays) {
  EXPECT_EQ(ReportPageBase::periodLine(CMRXDate(3, 1, 2024), CMRXDate(3, 14, 2024)),
            "Mar 01, 2024 - Mar 14, 2024 (14 days)");
  EXPECT_EQ(ReportPageBase::periodLine(CMRXDate(12, 31, 2023), CMRXDate(1, 1, 2024)),
            "Dec 31, 2023 - Jan 01, 2024 (2 days)");
}

TEST_F(ReportPageBaseTest, AnUnwritableFileIsReportedAsAFailure) {
  std::string error;
  EXPECT_FALSE(vantrel_test::writeReportPdf(page_, folder_ + "/missing-folder/x.pdf", PageOutput::SavedPdf, false,
                                            error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
