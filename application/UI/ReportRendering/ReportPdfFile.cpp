/*
 * Writes report pages through one cairo PDF surface, made on a path or on an open stream. Each
 * page is drawn and ended by addPage(), and finish() completes the file and drops the surface. The
 * first error is kept and makes later addPage() calls return false at once, so a caller may add
 * pages unchecked and test finish() alone.
 */
#include "ReportPdfFile.h"

#include <cairo-pdf.h>

#include "ReportPictures.h"

namespace {
bool isPrint(PageOutput output) { return output == PageOutput::PrintPdf; }
double sheetWidth(PageOutput output) { return isPrint(output) ? kPrintSheetWidth : kReportPageWidth; }
double sheetHeight(PageOutput output) { return isPrint(output) ? kPrintSheetHeight : kReportPageHeight; }
}  // namespace

ReportPdfFile::ReportPdfFile(const std::string& path, PageOutput output) : output_(output) {
  surface_.reset(cairo_pdf_surface_create(path.c_str(), sheetWidth(output), sheetHeight(output)));
  checkOutput();
}

ReportPdfFile::ReportPdfFile(std::FILE* stream, PageOutput output, double scale) : output_(output), scale_(scale) {
  // Cairo hands its output to writeToStream until the surface is finished, so the stream must stay
  // open until then.
  surface_.reset(cairo_pdf_surface_create_for_stream(&ReportPdfFile::writeToStream, stream, sheetWidth(output),
                                                     sheetHeight(output)));
  checkOutput();
}

void ReportPdfFile::checkOutput() {
  noteStatus(cairo_surface_status(surface_.get()));
  // Only a working surface gets a picture set. The output check comes after it, so an error from
  // cairo is reported first.
  if (error_.empty()) ReportPictures::keepPerFile(surface_.get());
  if (output_ == PageOutput::Screen && error_.empty()) error_ = "a PDF file takes saved or print pages";
}

cairo_status_t ReportPdfFile::writeToStream(void* stream, const unsigned char* data, unsigned int length) {
  if (!stream) return CAIRO_STATUS_WRITE_ERROR;
  // A short write is returned as an error, which cairo keeps in the surface status that
  // noteStatus() reads.
  return std::fwrite(data, 1, length, static_cast<std::FILE*>(stream)) == length ? CAIRO_STATUS_SUCCESS
                                                                                 : CAIRO_STATUS_WRITE_ERROR;
}

ReportPdfFile::~ReportPdfFile() {
  if (!finished_) finish();
}

void ReportPdfFile::noteStatus(cairo_status_t status) {
  if (status != CAIRO_STATUS_SUCCESS && error_.empty()) error_ = cairo_status_to_string(status);
}

bool ReportPdfFile::addPage(ReportPageModel& model, int page, bool blackAndWhite, int documentPage,
                            int documentPages) {
  if (!ok() || finished_) return false;
  CairoContextPtr cr(cairo_create(surface_.get()));
  if (scale_ != 1) {
    // Half of the space freed by scaling goes to each side: a 597 point wide sheet at 0.95 starts
    // its page 14.925 points in. The shift comes before the scale because it is measured in sheet
    // points.
    cairo_translate(cr.get(), sheetWidth(output_) * (1 - scale_) / 2, sheetHeight(output_) * (1 - scale_) / 2);
    cairo_scale(cr.get(), scale_, scale_);
  }
  PageRequest request;
  request.cr = cr.get();
  request.page = page;
  request.output = output_;
  request.blackAndWhite = blackAndWhite;
  request.documentPage = documentPage;
  request.documentPages = documentPages;
  const bool drawn = model.drawPage(request);
  cairo_surface_show_page(surface_.get());
  // Counts refused pages too, since each has taken a sheet.
  ++pages_;
  noteStatus(cairo_surface_status(surface_.get()));
  return drawn && ok();
}

bool ReportPdfFile::addReport(ReportPageModel& model, bool blackAndWhite, int firstDocumentPage, int documentPages) {
  bool all = true;
  for (int page = 0; page < model.pagePlan().pageCount(); ++page) {
    // The call stands left of && so that it runs even after an earlier page failed; the other way
    // round the remaining pages would be skipped.
    all = addPage(model, page, blackAndWhite, firstDocumentPage + page, documentPages) && all;
  }
  return all;
}

bool ReportPdfFile::finish() {
  if (finished_) return ok();
  // Set first, so that neither a second call nor the destructor touches the released surface.
  finished_ = true;
  cairo_surface_finish(surface_.get());
  // Read after finishing, because the last output is written then and can still fail.
  noteStatus(cairo_surface_status(surface_.get()));
  surface_.reset();
  return ok();
}
