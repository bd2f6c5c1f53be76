#pragma once
// A PDF file of report pages: a saved report (843 x 597 point landscape pages) or a print file
// (597 x 843 point portrait sheets, each page model turning its content). Every page is drawn on a context of its own and ended by the file, so a page
// whose drawing failed still takes its place and never runs into the next one. The file embeds
// each picture once (ReportPictures).
#include <cairo.h>

#include <cstdio>
#include <string>

#include "CairoHandles.h"
#include "ReportPageModel.h"

class ReportPdfFile {
 public:
  // `output` is SavedPdf or PrintPdf; the file is created at once (see ok()).
  ReportPdfFile(const std::string& path, PageOutput output);
  // The same into an open stream the caller made (and closes after finish()), for files that
  // must be created with particular rights or under a temporary name; each page drawn at
  // `scale` about the sheet's centre.
  ReportPdfFile(std::FILE* stream, PageOutput output, double scale = 1);
  // Finishes the file when finish() was not called.
  ~ReportPdfFile();
  ReportPdfFile(const ReportPdfFile&) = delete;
  ReportPdfFile& operator=(const ReportPdfFile&) = delete;

  // False when the file cannot be written; error() says why.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // Draws page `page` of the model's plan as the file's next page, numbered `documentPage` of
  // `documentPages` in its side panel. False when the model refused the page or cairo failed; a
  // page that was begun is ended all the same.
  bool addPage(ReportPageModel& model, int page, bool blackAndWhite, int documentPage, int documentPages);
  // Every planned page of the model, the first numbered `firstDocumentPage`.
  bool addReport(ReportPageModel& model, bool blackAndWhite, int firstDocumentPage, int documentPages);
  int pagesWritten() const { return pages_; }

  // Completes the file; false (with error()) when it could not be written completely.
  bool finish();

 private:
  void noteStatus(cairo_status_t status);
  void checkOutput();
  static cairo_status_t writeToStream(void* stream, const unsigned char* data, unsigned int length);

  PageOutput output_;
  double scale_ = 1;
  CairoSurfacePtr surface_;
  std::string error_;
  int pages_ = 0;
  bool finished_ = false;
};
