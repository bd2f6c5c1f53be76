// The logbook pages of meters of the current families drawn from the report engine's figures:
// the planned pages (three days each, every day once and in order), a day's readings, doses,
// totals and notes as a person reads them, their places on the page, long periods, cells that
// hold no number, the print sheet, black and white and the screen.
#include <gtest/gtest.h>

#include <cairo-pdf.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "CLogBookTrnsFrmrRpt.h"
#include "CairoHandles.h"
#include "CairoProbe.h"
#include "DateFormatUtil.h"
#include "GlobalVariableClass.h"
#include "LogBookDayTables.h"
#include "LogBookFrame.h"
#include "LogBook_ReportModel.h"
#include "PdfInspector.h"
#include "ReportPageTestSupport.h"
#include "ReportPdfFile.h"
#include "ReportTestSupport.h"

namespace {

using reporttest::DeviceBuilder;
using reporttest::dayFromToday;
using vantrel_test::PdfInspector;
using vantrel_test::PdfWord;

constexpr double kTitleScale = 0.85, kTableScale = 0.75;

void setTag(stDeviceObject& d, int table, int bit, const char* text) {
  std::strncpy(d.szGetAllNotes_$gettags[table][bit], text, stDeviceObject::kNoteSize);
}

// A week up to today (3 March 2024): four readings a day, the first tagged "Before meal", every
// other lunch reading "After meal" and the evening one "Exercise"; calculator doses with
// carbohydrates at breakfast and dinner (an override at dinner), long-acting insulin at night.
void buildWeek(DeviceBuilder& b) {
  setTag(b.device(), 1, 0, "Before meal");
  setTag(b.device(), 1, 1, "After meal");
  setTag(b.device(), 1, 2, "Fasting");
  setTag(b.device(), 1, 3, "Exercise");
  setTag(b.device(), 1, 4, "Sick");
  for (int day = -6; day <= 0; ++day) {
    const reporttest::Day d = dayFromToday(day);
    const int k = day + 6;
    b.glucose(d, 7, 15, 95 + k * 9, 0, 1, 1)
        .calcDose(d, 7, 20, 16, 12, 4, 0, 0, 60)
        .glucose(d, 13, 5, 150 + k * 21, 0, k % 2 ? 2 : 0, 1)
        .glucose(d, 18, 30, k % 3 == 0 ? 62 : 118 + k * 4, 0, 8, 1)
        .calcDose(d, 18, 35, 14, 10, 2, 0, 2, 50)
        .glucose(d, 23, 10, 131 + k)
        .logged(d, 22, 0, 1, 36);
  }
}

std::string dayCaption(int fromToday) {
  return DateFormatUtil().longDateFormatWithDayNameFirst(reporttest::reportDate(fromToday));
}

// The words of the page's line whose baseline is that of `word` (within half a point), left to right.
std::vector<std::string> lineOf(const PdfInspector& pdf, const PdfWord& word) {
  std::vector<const PdfWord*> line;
  for (const PdfWord& w : pdf.words())
    if (w.page == word.page && std::abs(w.baseline() - word.baseline()) < 0.5) line.push_back(&w);
  std::sort(line.begin(), line.end(), [](const PdfWord* a, const PdfWord* b) { return a->xMin < b->xMin; });
  std::vector<std::string> texts;
  for (const PdfWord* w : line) texts.push_back(w->text);
  return texts;
}

class LogBookPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vantrel_test::useBuiltReportBundle();
    vantrel_test::setReportToday(reporttest::kTodayYear, reporttest::kTodayMonth, reporttest::kTodayDay);
    folder_ = vantrel_test::testArtefactFolder("LogBook");
  }
  void setPeriod(int fromDay = -6, int toDay = 0) {
    page_.setTargets({70, 180, 70});
    page_.setPeriod(reporttest::reportDate(fromDay), reporttest::reportDate(toDay));
  }
  std::string write(PageOutput output, bool blackAndWhite, const std::string& name) {
    return vantrel_test::writeReportPdf(page_, folder_, name, output, blackAndWhite);
  }

  DeviceBuilder builder_;
  LogBook_ReportModel page_;
  std::string folder_;
};

TEST_F(LogBookPageTest, PlanHoldsThreeDaysAPageAndThePdfEachDayOnceInOrder) {
  buildWeek(builder_);
  setPeriod();
  const PagePlan& plan = page_.pagePlan();
  ASSERT_EQ(plan.pageCount(), 3);
  ASSERT_EQ(plan.items.size(), 1u);
  EXPECT_EQ(plan.items[0].label, "Logbook");
  const int firstDays[] = {-6, -3, 0}, lastDays[] = {-4, -1, 0};
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(plan.pages[p].firstDay.Compare(reporttest::reportDate(firstDays[p])), 0) << p;
    EXPECT_EQ(plan.pages[p].lastDay.Compare(reporttest::reportDate(lastDays[p])), 0) << p;
  }

  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "logbook.pdf"));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  ASSERT_EQ(pdf.pageCount(), 3);
  // Each day's caption once in the file, on its planned page, below the one before it.
  double lastY = 0;
  int lastPage = 1;
  for (int day = -6; day <= 0; ++day) {
    const std::string caption = dayCaption(day);
    const std::string all = pdf.text();
    const size_t at = all.find(caption);
    ASSERT_NE(at, std::string::npos) << caption;
    EXPECT_EQ(all.find(caption, at + 1), std::string::npos) << caption << " twice";
    const auto word = pdf.findPhrase(caption);
    ASSERT_TRUE(word) << caption;
    const int expectedPage = (day + 6) / 3 + 1;
    EXPECT_EQ(word->page, expectedPage) << caption;
    if (word->page == lastPage) {
      EXPECT_GT(word->yMin, lastY) << caption;
    }
    lastPage = word->page;
    lastY = word->yMin;
  }
  for (int p = 1; p <= 3; ++p) {
    EXPECT_NE(pdf.text(p).find("Page " + std::to_string(p) + " of 3"), std::string::npos) << pdf.text(p);
    ASSERT_TRUE(pdf.renderPage(p, folder_ + "/logbook-" + std::to_string(p) + ".png", 110));
  }
  EXPECT_EQ(pdf.text().find("ID:"), std::string::npos) << pdf.text();
}

TEST_F(LogBookPageTest, DayTableShowsTheReadingsDosesTotalsAndNotesOfTheDay) {
  buildWeek(builder_);
  setPeriod();
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "logbook.pdf"));
  // The third day (k = 2), on the first page: readings at 7, 13, 18 and 23 o'clock.
  const auto caption = pdf.findPhrase(dayCaption(-4));
  ASSERT_TRUE(caption);
  const auto glucoseLabel = [&]() -> std::optional<PdfWord> {
    for (const PdfWord& w : pdf.words())
      if (w.text == "Glucose" && w.page == 1 && w.yMin > caption->yMax && w.yMin < caption->yMax + 30) return w;
    return std::nullopt;
  }();
  ASSERT_TRUE(glucoseLabel);
  EXPECT_EQ(lineOf(pdf, *glucoseLabel),
            (std::vector<std::string>{"Glucose", "(mg/dL)", "113", "192", "126", "133", "Average", "(4)", "141"}));
  // The doses: bolus 6.0 and 5.0 (11.0 in the day), corrections, basal, the override.
  const std::string text = pdf.text(1);
  EXPECT_TRUE(vantrel_test::showsRow(text, "Carbs \\(g\\)", {"60", "50", "Carbs \\(g\\)", "110"}));
  EXPECT_TRUE(vantrel_test::showsRow(text, "Bolus", {"6.0", "5.0", "Bolus", "11.0"}));
  EXPECT_TRUE(vantrel_test::showsRow(text, "Correction", {"2.0", "1.0", "Correction", "3.0"}));
  EXPECT_TRUE(vantrel_test::showsRow(text, "Basal", {"18.0", "Basal", "18.0"}));
  EXPECT_TRUE(vantrel_test::showsRow(text, "Override", {"1.0", "Override", "1.0"}));
  // Its notes: "Before meal" at 7:15, "Exercise" at 18:30, each at its hour.
  EXPECT_TRUE(vantrel_test::showsRow(text, "Notes \\( 2 \\)", {"7:15a", "Before", "meal", "2"}));
  const auto exercise = [&]() -> std::optional<PdfWord> {
    for (const PdfWord& w : pdf.words())
      if (w.text == "6:30p" && w.page == 1 && w.yMin > glucoseLabel->yMax) return w;
    return std::nullopt;
  }();
  ASSERT_TRUE(exercise);
  // The note's marker is at the hour's column: 18 columns right of the grid's left edge; the
  // time follows 8 points further on.
  const double W = 843, T = 0.85 * W, M = W - T, hour = (T - M) / 24;
  EXPECT_NEAR(exercise->xMin, kTableScale * (100 + M + 18 * hour + 8), 0.6);
}

// The caption's colour just left of the date: blue on weekdays, grey on Saturday and Sunday.
TEST_F(LogBookPageTest, WeekendCaptionsAreGrey) {
  buildWeek(builder_);
  setPeriod();
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "logbook.pdf"));
  for (bool blackAndWhite : {false, true}) {
    vantrel_test::PictureProbe picture(843, 597);
    PageRequest request;
    request.cr = picture.cr();
    request.page = 1;
    request.output = PageOutput::SavedPdf;
    request.blackAndWhite = blackAndWhite;
    ASSERT_TRUE(page_.drawPage(request));
    picture.writePNG(folder_ + (blackAndWhite ? "/bw.png" : "/colour.png"));
    const auto captionColour = [&](int day) {
      const auto word = pdf.findPhrase(dayCaption(day));
      EXPECT_TRUE(word) << dayCaption(day);
      return word ? picture.pixel(static_cast<int>(word->xMin - 1.5), static_cast<int>((word->yMin + word->yMax) / 2)) : -1;
    };
    EXPECT_EQ(captionColour(-3), blackAndWhite ? 0x797979 : 0x91bfe5) << "Thursday";
    EXPECT_EQ(captionColour(-2), blackAndWhite ? 0x797979 : 0x91bfe5) << "Friday";
    EXPECT_EQ(captionColour(-1), blackAndWhite ? 0x323232 : 0x808080) << "Saturday";
  }
}

TEST_F(LogBookPageTest, TitleHourScaleAndFirstCaptionAtTheirPlaces) {
  buildWeek(builder_);
  setPeriod();
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "logbook.pdf"));
  // The title at 0.85 from (90, 20): sizes 20 and 12, baselines 40 and 60.
  const auto title = pdf.find("Logbook", 1);
  const auto period = pdf.find("Feb", 1);
  ASSERT_TRUE(title && period);
  EXPECT_NEAR(title->xMin, kTitleScale * 90, 0.6);
  EXPECT_NEAR(title->baseline(), kTitleScale * 40, 0.05);
  EXPECT_NEAR(title->fontSize(), kTitleScale * 20, 0.2);
  EXPECT_NEAR(period->baseline(), kTitleScale * 60, 0.05);
  // Tables at 0.75 from (100, 90): the hour labels 7 left of and 7.2 above the hour strip at the
  // grid's left edge; the first caption 13 below, 28 high.
  const double W = 843, M = W - 0.85 * W;
  const auto midnight = pdf.find("12a", 1);
  ASSERT_TRUE(midnight);
  EXPECT_NEAR(midnight->xMin, kTableScale * (100 + M - 7), 0.6);
  EXPECT_NEAR(midnight->baseline(), kTableScale * (90 - 7.2 + 7.2 / 1.5), 0.05);
  const auto caption = pdf.find("Monday,", 1);
  ASSERT_TRUE(caption);
  EXPECT_NEAR(caption->baseline(), kTableScale * (90 + 13 + 28 / 1.5), 0.05);
  EXPECT_NEAR(caption->fontSize(), kTableScale * 11, 0.2);
}

TEST_F(LogBookPageTest, AnHourShowsFiveReadingsAndTheDayCountsThemAll) {
  const reporttest::Day d = dayFromToday(0);
  const int values[] = {101, 102, 103, 104, 105, 106, 107};
  for (int v : values) builder_.glucose(d, 9, v - 100, v);
  setPeriod(0, 0);
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "seven.pdf"));
  const std::string text = pdf.text(1);
  for (int v : {101, 102, 103, 104, 105}) EXPECT_NE(text.find(std::to_string(v)), std::string::npos) << v;
  for (int v : {106, 107}) EXPECT_EQ(text.find(std::to_string(v)), std::string::npos) << v;
  // The hour's readings one under the other; the day's count and average beside them.
  EXPECT_TRUE(vantrel_test::showsRow(text, "Average", {"\\(7\\)", "104"})) << text;
}

TEST_F(LogBookPageTest, NotesGoAtTheirTimesAndWhatDoesNotFitIsMarked) {
  const reporttest::Day d = dayFromToday(0);
  setTag(builder_.device(), 1, 0, "Before meal");
  setTag(builder_.device(), 1, 1, "After meal");
  setTag(builder_.device(), 1, 2, "Fasting");
  setTag(builder_.device(), 1, 3, "Exercise");
  setTag(builder_.device(), 1, 4, "Sick");
  // Three notes at 0:05, 12:30 and 13:15; five on one reading at 18:40.
  builder_.glucose(d, 0, 5, 90, 0, 4, 1).glucose(d, 12, 30, 140, 0, 2, 1).glucose(d, 13, 15, 150, 0, 1, 1);
  builder_.glucose(d, 18, 40, 120, 0, 0x1f, 1);
  setPeriod(0, 0);
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "notes.pdf"));
  const std::string text = pdf.text(1);
  EXPECT_NE(text.find("Notes ( 8 )"), std::string::npos) << text;
  for (const char* time : {"12:05a", "12:30p", "1:15p"}) EXPECT_TRUE(pdf.find(time, 1)) << time;
  // Four lines hold four of the five notes of 18:40; a "*" marks the fifth (the legend has one too).
  int shown = 0, stars = 0;
  for (const PdfWord& w : pdf.words()) {
    shown += w.text == "6:40p";
    stars += w.text.find('*') != std::string::npos;
  }
  EXPECT_EQ(shown, 4);
  EXPECT_EQ(stars, 2) << text;
  EXPECT_EQ(LogBookDayTables::noteTime(0), "12:00a");
  EXPECT_EQ(LogBookDayTables::noteTime(5), "12:05a");
  EXPECT_EQ(LogBookDayTables::noteTime(719), "11:59a");
  EXPECT_EQ(LogBookDayTables::noteTime(750), "12:30p");
  EXPECT_EQ(LogBookDayTables::noteTime(795), "1:15p");
  ASSERT_TRUE(pdf.renderPage(1, folder_ + "/notes.png", 110));
}

// Noon and midnight, and the minutes beside them: a note of 12:00 noon is an afternoon note, the
// hour scale turns to "p" at its 12 o'clock caption and back to "a" at the day's end.
TEST_F(LogBookPageTest, NoteTimesAndHourCaptionsTurnAtNoonAndMidnight) {
  const reporttest::Day d = dayFromToday(0);
  setTag(builder_.device(), 1, 0, "Fasting");
  builder_.glucose(d, 0, 0, 90, 0, 1, 1).glucose(d, 11, 59, 100, 0, 1, 1).glucose(d, 12, 0, 110, 0, 1, 1);
  builder_.glucose(d, 23, 59, 120, 0, 1, 1);
  setPeriod(0, 0);
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "noon.pdf"));
  for (const char* time : {"12:00a", "11:59a", "12:00p", "11:59p"}) EXPECT_TRUE(pdf.find(time, 1)) << time << "\n" << pdf.text(1);
  ASSERT_TRUE(pdf.renderPage(1, folder_ + "/noon.png", 110));

  const std::pair<int, const char*> notes[] = {{0, "12:00a"},   {1, "12:01a"},   {59, "12:59a"}, {60, "1:00a"},
                                               {719, "11:59a"}, {720, "12:00p"}, {721, "12:01p"}, {779, "12:59p"},
                                               {780, "1:00p"},  {1439, "11:59p"}};
  for (const auto& [minute, shown] : notes) EXPECT_EQ(LogBookDayTables::noteTime(minute), shown) << minute;
  const std::pair<int, const char*> hours[] = {{0, "12a"}, {1, "1a"}, {11, "11a"}, {12, "12p"},
                                               {13, "1p"}, {23, "11p"}, {24, "12a"}};
  for (const auto& [hour, shown] : hours) EXPECT_EQ(LogBookFrame::hourLabel(hour), shown) << hour;
}

// More days with data than the old row and note tables held (149 and 90): the last page shows the
// last days and the note of a day past the 90th.
TEST_F(LogBookPageTest, LongPeriodReachesItsLastDaysAndTheirNotes) {
  setTag(builder_.device(), 1, 3, "Exercise");
  for (int day = -159; day <= 0; ++day) {
    builder_.glucose(dayFromToday(day), 8, 0, 100 + (day + 159) % 50, 0, day == -1 ? 8 : 0, 1);
  }
  setPeriod(-159, 0);
  ASSERT_EQ(page_.transformer()->GetTotalDaysWithData(), 160);
  const PagePlan& plan = page_.pagePlan();
  ASSERT_EQ(plan.pageCount(), 54);
  EXPECT_EQ(plan.pages.back().firstDay.Compare(reporttest::reportDate(-0)), 0);
  EXPECT_EQ(plan.pages[52].firstDay.Compare(reporttest::reportDate(-3)), 0);

  const std::string path = folder_ + "/last.pdf";
  {
    ReportPdfFile file(path, PageOutput::SavedPdf);
    ASSERT_TRUE(file.addPage(page_, 52, false, 53, 54));
    ASSERT_TRUE(file.addPage(page_, 53, false, 54, 54));
    ASSERT_TRUE(file.finish()) << file.error();
  }
  const PdfInspector pdf(path);
  ASSERT_EQ(pdf.pageCount(), 2);
  const std::string before = pdf.text(1), last = pdf.text(2);
  for (int day : {-3, -2, -1}) EXPECT_NE(before.find(dayCaption(day)), std::string::npos) << dayCaption(day);
  EXPECT_NE(last.find(dayCaption(0)), std::string::npos);
  EXPECT_TRUE(vantrel_test::showsRow(before, "Notes \\( 1 \\)", {"8:00a", "Exercise"})) << before;
}

// Cells of the figures that hold no number are taken as empty, like cells without a value.
TEST_F(LogBookPageTest, CellsWithoutANumberAreEmpty) {
  const reporttest::Day d = dayFromToday(0);
  builder_.glucose(d, 9, 0, 120).glucose(d, 9, 30, 140).calcDose(d, 9, 35, 10, 10, 0, 0, 0, 40);
  CLogBookTrnsFrmrRpt figures(reporttest::reportDate(0), reporttest::reportDate(0), 70, 180, 70);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  figures.m_ppdDayRows.set(1 + 1 + 9, 2, nan);   // after the hour's two readings
  figures.m_ppdDayRows.set(1 + 1 + 10, 0, nan);  // an hour without readings
  figures.m_ppdDayRows.set(1 + 26 + 11, 0, nan); // carbohydrates of an hour without any
  figures.m_ppdDayRows.set(1 + 126 + 9, 0, nan); // an override

  vantrel_test::PdfProbe probe(folder_ + "/nan.pdf");
  LogBookFrame frame;
  frame.x = 100;
  frame.y = 90;
  frame.width = 843;
  frame.rectHeight = 597;
  frame.pdf = true;
  frame.low = 70;
  frame.high = 180;
  LogBookDayTables tables;
  cairo_scale(probe.cr(), kTableScale, kTableScale);
  tables.render(probe.cr(), frame, &figures, 0, 1);
  const PdfInspector pdf = probe.finish();
  const std::string text = pdf.text(1);
  EXPECT_EQ(std::regex_search(text, std::regex("nan", std::regex::icase)), false) << text;
  EXPECT_TRUE(vantrel_test::showsRow(text, "Average", {"\\(2\\)", "130"})) << text;
  EXPECT_NE(text.find("140"), std::string::npos) << text;
  EXPECT_EQ(text.find("Override"), std::string::npos) << text;
  EXPECT_TRUE(vantrel_test::showsRow(text, "Carbs \\(g\\)", {"40", "Carbs \\(g\\)", "40"})) << text;
}

TEST_F(LogBookPageTest, PeriodWithoutDataHasOnePageWithTitleAndLegend) {
  buildWeek(builder_);
  setPeriod(-40, -30);
  ASSERT_EQ(page_.pagePlan().pageCount(), 1);
  const PdfInspector pdf(write(PageOutput::SavedPdf, false, "empty.pdf"));
  ASSERT_EQ(pdf.pageCount(), 1);
  const std::string text = pdf.text(1);
  EXPECT_NE(text.find("Logbook"), std::string::npos);
  EXPECT_NE(text.find("Target range (70 - 180 mg/dL)"), std::string::npos) << text;
  EXPECT_EQ(text.find("Totals"), std::string::npos) << text;
}

TEST_F(LogBookPageTest, PrintSheetBlackAndWhiteAndScreen) {
  buildWeek(builder_);
  setPeriod();
  const PdfInspector saved(write(PageOutput::SavedPdf, false, "saved.pdf"));
  const PdfInspector print(write(PageOutput::PrintPdf, false, "print.pdf"));
  ASSERT_EQ(print.pageCount(), 3);
  EXPECT_DOUBLE_EQ(print.pageSize(2).width, 597);
  EXPECT_DOUBLE_EQ(print.pageSize(2).height, 843);
  for (const char* word : {"Logbook", "Legend", "Target"}) {
    const auto flat = saved.find(word, 2);
    const auto turned = print.find(word, 2);
    ASSERT_TRUE(flat && turned) << word;
    EXPECT_NEAR(turned->yMin, flat->xMin, 0.6) << word;
    EXPECT_NEAR(turned->xMax, 597 - flat->yMin, 0.6) << word;
  }
  ASSERT_TRUE(print.renderPage(2, folder_ + "/print-2.png"));

  const PdfInspector grey(write(PageOutput::SavedPdf, true, "bw.pdf"));
  ASSERT_EQ(grey.pageCount(), 3);
  for (int p = 1; p <= 3; ++p) {
    EXPECT_EQ(grey.text(p), saved.text(p));
    const std::string png = folder_ + "/bw-" + std::to_string(p) + ".png";
    ASSERT_TRUE(grey.renderPage(p, png));
    EXPECT_EQ(vantrel_test::pictureColours(png).colouredPixels, 0) << p;
  }
  ASSERT_TRUE(saved.renderPage(1, folder_ + "/saved-1.png"));
  EXPECT_GT(vantrel_test::pictureColours(folder_ + "/saved-1.png").colouredPixels, 5000);

  // The screen shows the same days of a page at 0.95, without side panel and banner.
  const std::string path = folder_ + "/screen.pdf";
  {
    CairoSurfacePtr surface(cairo_pdf_surface_create(path.c_str(), 1004, kReportViewHeight));
    CairoContextPtr cr(cairo_create(surface.get()));
    PageRequest request;
    request.cr = cr.get();
    request.page = 1;
    request.output = PageOutput::Screen;
    request.width = 1004;
    request.height = kReportViewHeight;
    ASSERT_TRUE(page_.drawPage(request));
    cairo_show_page(cr.get());
  }
  const PdfInspector screen(path);
  const std::string text = screen.text(1);
  for (int day : {-3, -2, -1}) EXPECT_NE(text.find(dayCaption(day)), std::string::npos) << dayCaption(day);
  EXPECT_EQ(text.find("Page 2 of"), std::string::npos);
  EXPECT_EQ(text.find("Serial number"), std::string::npos);
  const auto title = screen.find("Logbook");
  ASSERT_TRUE(title);
  EXPECT_NEAR(title->baseline(), 10 + 30, 0.05);
  const auto caption = screen.findPhrase(dayCaption(-3));
  ASSERT_TRUE(caption);
  EXPECT_NEAR(caption->fontSize(), 0.95 * 14, 0.2);
  ASSERT_TRUE(screen.renderPage(1, folder_ + "/screen.png"));
}

}  // namespace
