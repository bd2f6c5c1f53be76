#include "ReportPdfFile.h"

#include <cairo-pdf.h>

ReportPdfFile::ReportPdfFile(const std::string& path, PageOutput output) : output_(output) {
  const bool print = output == PageOutput::PrintPdf;
  surface_.reset(cairo_pdf_surface_create(path.c_str(), print ? kPrintSheetWidth : kReportPageWidth,
                                          print ? kPrintSheetHeight : kReportPageHeight));
  noteStatus(cairo_surface_status(surface_.get()));
  if (output == PageOutput::Screen && error_.empty()) error_ = "a PDF file takes saved or print pages";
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
  PageRequest request;
  request.cr = cr.get();
  request.page = page;
  request.output = output_;
  request.blackAndWhite = blackAndWhite;
  request.documentPage = documentPage;
  request.documentPages = documentPages;
  const bool drawn = model.drawPage(request);
  cairo_surface_show_page(surface_.get());
  ++pages_;
  noteStatus(cairo_surface_status(surface_.get()));
  return drawn && ok();
}

bool ReportPdfFile::addReport(ReportPageModel& model, bool blackAndWhite, int firstDocumentPage, int documentPages) {
  bool all = true;
  for (int page = 0; page < model.pagePlan().pageCount(); ++page) {
    all = addPage(model, page, blackAndWhite, firstDocumentPage + page, documentPages) && all;
  }
  return all;
}

bool ReportPdfFile::finish() {
  if (finished_) return ok();
  finished_ = true;
  cairo_surface_finish(surface_.get());
  noteStatus(cairo_surface_status(surface_.get()));
  surface_.reset();
  return ok();
}
