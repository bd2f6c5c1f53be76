// The frame of every report page: the title block and how far it moves the page on, the side
// panel's captions with their grey labels, and the two screen views (the page view and the
// logbook's time strip).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CairoProbe.h"
#include "Image.h"
#include "LogBook_TimeStrip.h"
#include "ReportPageView.h"
#include "ReportRenderingTestStrings.h"
#include "ReportsSideViewVO.h"
#include "SideView.h"
#include "titleView.h"

namespace {

using vantrel_test::PdfProbe;
using vantrel_test::PictureProbe;

// Each test starts from the fixed string table, so expected texts such as "Page 3 of 12" do not
// depend on strings kept elsewhere, and puts its PDFs and pictures into one folder.
class PageFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    renderingtest::useStrings();
    folder_ = vantrel_test::testArtefactFolder("PageFrame");
  }
  std::string folder_;
};

TEST_F(PageFrame, TitleBlockDrawsTwoLinesAndMovesThePageOn) {
  PdfProbe pdf(folder_ + "/title.pdf");
  double x = 90, y = 40;
  titleView title;
  // The title is handed the addresses of x and y, so render() moves the caller's own y on: 40
  // becomes 100 after the first call, and the second call starts from there. Both variables must
  // live as long as the title draws.
  title.setx(&x);
  title.sety(&y);
  title.setdbSizeOne(20);
  title.setdbSizeTwo(12);
  title.sPDF(true);
  // A first line of 150 Greek letters is cut to 127 bytes: 63 whole letters.
  std::string longTitle;
  // Each λ takes two bytes in UTF-8, so the line is 300 bytes long. A plain cut at 127 would split
  // the 64th letter; whole letters end at 126 bytes.
  for (int i = 0; i < 150; ++i) longTitle += "λ";
  title.setTitleData(Snapshot_Info(longTitle, "Period line", "not drawn"));
  title.render(pdf.cr());
  EXPECT_EQ(y, 40 + 20 + 8 + 12 + 20);
  EXPECT_EQ(x, 90);
  title.sPDF(false);
  title.render(pdf.cr());
  EXPECT_EQ(y, 100 + 65);  // 5 more on screen
  const auto read = pdf.finish();
  const auto line2 = read.findPhrase("Period line");
  ASSERT_TRUE(line2);
  EXPECT_NEAR(line2->baseline(), 40 + 20 + 8 + 12, 0.05);
  EXPECT_NEAR(line2->xMin, 90, 0.3);
  EXPECT_EQ(read.text(1).find("not drawn"), std::string::npos);
  std::string cut;
  for (int i = 0; i < 63; ++i) cut += "λ";
  EXPECT_TRUE(read.find(cut));
}

TEST_F(PageFrame, SideCaptionsShowLabelsInGreyAndValuesInBlack) {
  struct Case {
    std::string text;
    bool blackAndWhite;
    // Black-and-white output changes the grey of the label only; the value is black in either
    // mode.
    long label, value;
  } cases[] = {
      {"Page 3 of 12", false, 0x818285, 0x000000},
      {"Printed: 3/3/2024", false, 0x818285, 0x000000},
      {"Printed: 3/3/2024", true, 0xb2b2b2, 0x000000},
      {"Serial: DOS123", false, 0x818285, 0x000000},
  };
  for (const Case& c : cases) {
    PictureProbe probe(400, 40);
    SideView side;
    side.setTleSideViewXCordinate(5);
    side.setTleSideViewYCordinate(30);
    side.setTleSideViewAngle(0);
    side.setTleSideViewWidth(20);
    side.setBlackAndWhite(c.blackAndWhite);
    side.setTleSideViewString(c.text);
    side.render(probe.cr());
    EXPECT_GT(probe.count(c.label, 0, 0, 400, 40), 20) << c.text;
    EXPECT_GT(probe.count(c.value, 0, 0, 400, 40), 20) << c.text;
  }
  // A page caption of another number of words draws all of them, numbers in black.
  for (const std::string text : {"Page 3", "Page 3 of 12 in all", "Page"}) {
    // The three captions share one path, so each file is finished and read back before the next
    // probe is made.
    PdfProbe pdf(folder_ + "/caption.pdf");
    SideView side;
    side.setTleSideViewXCordinate(50);
    side.setTleSideViewYCordinate(50);
    side.setTleSideViewWidth(9);
    side.setTleSideViewString(text);
    side.render(pdf.cr());
    // A cairo context keeps its first error and ignores later drawing, so one check after render()
    // covers all of its calls.
    EXPECT_EQ(cairo_status(pdf.cr()), CAIRO_STATUS_SUCCESS);
    const auto read = pdf.finish();
    EXPECT_TRUE(read.findPhrase(text)) << text << ": " << read.text(1);
  }
}

TEST_F(PageFrame, SidePanelTexts) {
  const ReportsSideViewVO texts;
  EXPECT_EQ(texts.getNumberOfPages(3, 12), "Page 3 of 12");
  // A one-word family name is followed by blanks.
  EXPECT_EQ(texts.getApplicationName(), "Vantrel Obrixa Dosalto  ");
  // Searching backwards from position 0 can match at the very start only; the date after it
  // changes from day to day and is left unchecked.
  EXPECT_EQ(texts.getDatePrinted().rfind("Printed: ", 0), 0u);
}

TEST_F(PageFrame, ThePageViewStaysWhiteWithoutAPage) {
  auto view = std::make_shared<ReportPageView>(kit::Rect{0, 0, 300, 200});
  const auto picture = view->snapshot();
  ASSERT_TRUE(picture);
  const std::string png = folder_ + "/empty.png";
  ASSERT_TRUE(picture->writePNG(png));
  // Asked after snapshot(), since it tells about the last drawing.
  EXPECT_FALSE(view->lastDrawShowedPage());
  const auto colours = vantrel_test::pictureColours(png);
  EXPECT_EQ(colours.inkedPixels, 0);
}

TEST_F(PageFrame, TimeStripIsWhiteAndLetsTheLogbookDrawItsScale) {
  // The strip is shared by the whole process and keeps the frame of the call that made it: the
  // later request for 10 by 10 gets the same object, still 400 wide. This test therefore has to be
  // the first to ask for it.
  const auto strip = LogBook_TimeStrip::sharedLogBook_TimeStrip(kit::Rect{0, 0, 400, 30});
  EXPECT_EQ(LogBook_TimeStrip::sharedLogBook_TimeStrip(kit::Rect{0, 0, 10, 10}), strip);
  EXPECT_EQ(strip->frame().width, 400);
  kit::Rect handed;
  strip->setTimeScaleDrawing([&](cairo_t* cr, const kit::Rect& rect) {
    handed = rect;
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, 10, 10);
    cairo_fill(cr);
  });
  const auto picture = strip->snapshot();
  ASSERT_TRUE(picture);
  const std::string png = folder_ + "/strip.png";
  ASSERT_TRUE(picture->writePNG(png));
  EXPECT_EQ(handed.width, 400);
  // The square covers 0 to 10 both ways, so (5, 5) lies inside it and (200, 20) on the bare
  // background.
  EXPECT_EQ(vantrel_test::pixelAt(png, 5, 5), 0x000000);  // flipped: the scale's top-left
  EXPECT_EQ(vantrel_test::pixelAt(png, 200, 20), 0xffffff);
  // The strip outlives this test while the lambda refers to the local handed, so the drawing is
  // taken out before that variable goes.
  strip->setTimeScaleDrawing(nullptr);
}

}  // namespace
