/*
 * Holds what the report pages share: the period and its plan, the frame around drawing one page,
 * and the side panel and banner. A period has to be set first; that lets the derived model rebuild
 * its data and then make its plan, against which drawPage checks the page number. DrawPage keeps
 * the page's starting matrix, turns the page for the print sheet and calls the model's
 * drawContent. The side panel relies on that kept matrix, so it belongs inside a drawPage call.
 */
#include "ReportPageBase.h"

#include <cmath>
#include <string>

#include "AppConfig.h"
#include "CReportSettingVO.h"
#include "CairoHandles.h"
#include "DateFormatUtil.h"
#include "GlobalVariableClass.h"
#include "ReportPictures.h"
#include "ReportsSideViewVO.h"
#include "SideView.h"
#include "TextMeasurer.h"
#include "Utf8Text.h"
#include "stDeviceObject.h"

namespace {

constexpr double kQuarterTurn = 1.5707963267948966;
constexpr double kCaptionAngle = 4.71238898038469;  // texts run up the page's left edge
constexpr size_t kLongestFullName = 32;             // bytes; longer names print shortened
constexpr double kWideName = 180;
constexpr double kBannerWidth = 214, kBannerHeight = 105;

void selectReportFont(cairo_t* cr) {
  cairo_select_font_face(cr, "Helvetica", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
}

// The date-printed caption: the label, however many words its translation has ("Imprimé le :"),
// and the date's first blank-separated piece after it.
std::string datePrintedCaption(const std::string& text, const std::string& label) {
  // With the label "Printed on:" the text "Printed on: D T" becomes "Printed on: D". Skipping the
  // whole label first keeps the blanks inside it from ending the caption early; a text that does
  // not begin with the label is cut after its first word.
  const size_t labelEnd = !label.empty() && text.compare(0, label.size(), label) == 0 ? label.size() : 0;
  const size_t date = text.find_first_not_of(' ', labelEnd);
  if (date == std::string::npos) return text;
  return text.substr(0, text.find(' ', date));
}

}  // namespace

void ReportPageBase::setPeriod(const CMRXDate& start, const CMRXDate& end) {
  start_ = start;
  end_ = end;
  hasPeriod_ = true;
  // The dates are stored before this call because models read them back through periodStart and
  // periodEnd; the plan follows, so it can use the rebuilt data.
  periodChanged();
  plan_ = makePlan();
}

bool ReportPageBase::drawPage(const PageRequest& request) {
  cairo_t* cr = request.cr;
  if (!cr || !hasPeriod_ || request.page < 0 || request.page >= plan_.pageCount()) return false;
  cairo_save(cr);
  // Taken before the turn below: the side panel starts from this matrix and applies a turn and
  // offset of its own.
  cairo_get_matrix(cr, &pageMatrix_);
  // Saving a cairo context does not set its path aside, so one left by the caller would join the
  // first shape drawn.
  cairo_new_path(cr);
  selectReportFont(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  if (request.output == PageOutput::PrintPdf) {
    // Together the two steps send a page point (x, y) to (sheet width - y, x), so the landscape
    // page's top left corner lies at the sheet's top right.
    cairo_translate(cr, kPrintSheetWidth, 0);
    cairo_rotate(cr, kQuarterTurn);
  }
  drawContent(cr, request);
  // A cairo error sticks to its context, so this one check covers the drawing calls made on it
  // before.
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_restore(cr);
  return drawn;
}

std::string ReportPageBase::periodLine(const CMRXDate& start, const CMRXDate& end) {
  const DateFormatUtil dates;
  return dates.longDateFormatWithMonthShortNameFirst(start) + " - " + dates.longDateFormatWithMonthShortNameFirst(end) +
         " (" + std::to_string(dates.daysBetweenFromDate(start, end)) + " " +
         AppConfig::sharedConfigFile().getValueOfKey(1847) + ")";
}

std::string ReportPageBase::GetShortenedName() {
  const CNameVO& name = *CReportSettingVO::Instance().getName();
  // "First Middle Last" becomes "F Middle Last"; without a middle name two blanks remain.
  return utf8text::firstCharacter(name.getFirstName()) + " " + name.getMiddleName() + " " + name.getLastName();
}

void ReportPageBase::drawSidePanel(const PageRequest& request, const SidePanelLayout& layout) const {
  const bool printing = request.output == PageOutput::PrintPdf;
  SideView side;  // its settings carry over from one caption to the next
  side.setTleSideViewAngle(kCaptionAngle);
  // Draws one caption on a fresh context over the page; the drawn text's width.
  const auto caption = [&](const std::string& text, SidePanelLayout::Point at, double size) {
    // A new context on the same surface takes over no scale, clip or colour from the page's
    // context, so captions land in the same place whatever the content has set there.
    CairoContextPtr context(cairo_create(cairo_get_target(request.cr)));
    cairo_set_matrix(context.get(), &pageMatrix_);
    selectReportFont(context.get());
    if (printing) {
      cairo_translate(context.get(), layout.printOffset.x, layout.printOffset.y);
      cairo_rotate(context.get(), kQuarterTurn);
    }
    side.setTleSideViewXCordinate(at.x);
    side.setTleSideViewYCordinate(at.y);
    side.setTleSideViewWidth(size);
    side.setTleSideViewString(text);
    side.render(context.get());
    return TextMeasurer::advance(context.get(), text);
  };

  const ReportsSideViewVO texts;
  std::string name = texts.getPatientName();
  if (name.size() > kLongestFullName) name = GetShortenedName();
  double shift = 0;
  // The name is drawn first because its measured width decides the shift. Texts run up the edge,
  // so a smaller y is further along: with a shift of 20 a serial number at 380 moves to 360, clear
  // of the name.
  if (!name.empty() && caption(name, layout.name, 9) > kWideName) shift = layout.longNameShift;
  const std::string id = texts.getPatientID();
  if (!id.empty()) caption(id, name.empty() ? layout.idWithoutName : layout.id, 9);

  side.setBlackAndWhite(request.blackAndWhite);
  const stDeviceObject& device = stDeviceObject::sharedDevObj();
  const std::string serial =
      GlobalVariableClass::convertCharToString(device.sz_SerialNumber, sizeof device.sz_SerialNumber);
  caption(AppConfig::sharedConfigFile().getValueOfKey(1262) + " " + serial,
          {layout.serial.x, layout.serial.y - shift}, layout.serialSize);
  caption(texts.getApplicationName(), {layout.application.x, layout.application.y - shift}, 7);
  caption(texts.getNumberOfPages(request.documentPage, request.documentPages), layout.pages, 7);
  caption(datePrintedCaption(texts.getDatePrinted(), AppConfig::sharedConfigFile().getValueOfKey(1843)),
          layout.datePrinted, 7);
}

bool ReportPageBase::drawBanner(cairo_t* cr, bool blackAndWhite, double x, double y) {
  cairo_surface_t* image =
      ReportPictures::picture(cr, blackAndWhite ? "Report_Banner_Logo_BW.png" : "Report_Banner_Logo_Color.png");
  if (image == nullptr) return false;
  cairo_save(cr);
  // The picture is painted at its own size and cut off at 214 by 105, not shrunk to fit.
  cairo_rectangle(cr, x, y, kBannerWidth, kBannerHeight);
  cairo_clip(cr);
  cairo_set_source_surface(cr, image, x, y);
  cairo_paint(cr);
  cairo_restore(cr);
  return true;
}
