#include "ReportSetPdf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ReportPdfFile.h"
#include "VantrelPath.h"

namespace ReportSetPdf {
namespace {

// A print sheet holds its page at this scale about its centre: the printing system fits the
// sheet to the paper's printable area, and the page keeps a margin within it.
constexpr double kPrintScale = 0.95;

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, CloseFile>;

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Every page of the document into `stream`; the stream is flushed and closed here.
bool writePages(const ReportDocument& document, FilePtr stream, PageOutput output, bool blackAndWhite,
                std::string& error, const std::function<bool()>& stopped) {
  ReportPdfFile file(stream.get(), output, output == PageOutput::PrintPdf ? kPrintScale : 1);
  for (const ReportDocument::Report& report : document.reports()) {
    for (int page = 0; page < report.model->pagePlan().pageCount(); ++page) {
      if (stopped && stopped()) {
        error = "the file was no longer needed";
        return false;
      }
      // A page the model refused still takes its place, so the numbering holds; cairo failures
      // show in the file's status.
      file.addPage(*report.model, page, blackAndWhite, report.firstPage + page, document.pageCount());
    }
  }
  if (!file.finish()) {
    error = file.error();
    return false;
  }
  const bool flushed = std::fflush(stream.get()) == 0 && fsync(fileno(stream.get())) == 0;
  if (std::fclose(stream.release()) != 0 || !flushed) {
    error = systemError("the file could not be completed");
    return false;
  }
  return true;
}

// Every page into the file open at `fd` (named `path`); the descriptor is closed here, and the
// file removed when it could not be written completely.
bool writeToFile(const ReportDocument& document, int fd, const std::string& path, PageOutput output,
                 bool blackAndWhite, std::string& error, const std::function<bool()>& stopped = {}) {
  FilePtr stream(fdopen(fd, "wb"));
  if (!stream) {
    error = systemError("the file cannot be written");
    close(fd);
  } else if (writePages(document, std::move(stream), output, blackAndWhite, error, stopped)) {
    return true;
  }
  unlink(path.c_str());
  return false;
}

bool refuseEmpty(const ReportDocument& document, std::string& error) {
  if (!document.empty()) return false;
  error = "the report set has no pages";
  return true;
}

std::string parentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool writeSaved(const ReportDocument& document, const std::string& path, bool blackAndWhite, std::string& error) {
  if (refuseEmpty(document, error)) return false;
  if (path.empty() || path.back() == '/') {
    error = "no file name";
    return false;
  }
  const std::string folder = parentFolder(path);
  if (!vantrel::makeFolders(folder, 0700)) {
    error = systemError("the folder " + folder + " cannot be made");
    return false;
  }
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    error = systemError("the file cannot be written in " + folder);
    return false;
  }
  if (!writeToFile(document, fd, temporary, PageOutput::SavedPdf, blackAndWhite, error)) return false;
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = systemError("the file cannot be put in place");
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool writePrintFile(const ReportDocument& document, const std::string& path, bool blackAndWhite, std::string& error,
                    const std::function<bool()>& stopped) {
  if (refuseEmpty(document, error)) return false;
  // A file left from an earlier print goes first: the new one is always made afresh.
  if (unlink(path.c_str()) != 0 && errno != ENOENT) {
    error = systemError("the old print file cannot be removed");
    return false;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = systemError("the print file cannot be made");
    return false;
  }
  return writeToFile(document, fd, path, PageOutput::PrintPdf, blackAndWhite, error, stopped);
}

}  // namespace ReportSetPdf
