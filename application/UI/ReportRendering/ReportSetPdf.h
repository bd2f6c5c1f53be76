#pragma once
// Writes a report set (its one document plan) into a PDF file: every page of every report in set
// order, each numbered in its side panel as "page n of N" of the whole document.
//
// A saved report (843 x 597 point pages) is written under a temporary name beside its place and
// renamed into place only when complete, so a failed write never leaves half a file or spoils
// an older one; missing folders are made. A print file (597 x 843 point sheets) holds patient
// data: it is created afresh, readable by the user only, never through a link, in the
// application's private folder. Its sheets hold the pages at 95 % about their centre: the
// printing system fits each sheet to the paper.
//
// An empty document (no report with pages) writes no file.
#include <functional>
#include <string>

#include "ReportDocument.h"

namespace ReportSetPdf {

// False, with nothing left at `path`, when the file could not be written; `error` says why.
bool writeSaved(const ReportDocument& document, const std::string& path, bool blackAndWhite, std::string& error);
// `stopped`, when given, is asked before each page: answering true ends the file unwritten.
bool writePrintFile(const ReportDocument& document, const std::string& path, bool blackAndWhite, std::string& error,
                    const std::function<bool()>& stopped = {});

}  // namespace ReportSetPdf
