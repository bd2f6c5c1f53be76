/*
 * Carries out one command line: it prints the help, prints the locale code, or saves a document,
 * and returns the exit status. For a save, fetchInto() parses the address, forms the target path
 * and then downloads, stopping at the first step that fails. Failures there go through fail(),
 * which keeps the word for the caller apart from the sentence for the system log. Output is
 * flushed before returning, because the SIGTERM handler in main.cpp ends with _exit, which would
 * drop buffered text.
 */
#include "GuideFetchTool.h"

#include <cstring>
#include <string>
#include <syslog.h>

#include "GuideAddress.h"
#include "GuideDownload.h"
#include "GuideLocale.h"
#include "GuideTarget.h"

int GuideFetchTool::run(int argc, const char* const* argv, FILE* out) {
  // Help needs its option to be the only argument; with a folder after it, "-h" is taken as an
  // address.
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) return printHelp(out);
  // A lone argument that is not a help option also lands here. Arguments after the second are
  // ignored.
  if (argc < 3) return printLocaleCode(out);
  return fetchInto(argv[1], argv[2], out);
}

int GuideFetchTool::printHelp(FILE* out) {
  fprintf(out,
          "usage: guidefetch URL FOLDER\n"
          "       guidefetch\n"
          "       guidefetch -h|--help\n"
          "Saves the document at URL (http or https) into FOLDER under the address's last path\n"
          "component and prints \"OK PATH\", or \" FAIL REASON\" and ends with status 1. FOLDER may\n"
          "end with \"/\" or not; a leading \"~\" is the home folder.\n"
          "A download that has not ended after %ld s is given up and reported as no_web_data, as is\n"
          "any that brings no whole document (the environment variable %s sets another\n"
          "limit, in whole seconds).\n"
          "With no arguments it prints the user's language and region code (as EN_US) and ends\n"
          "with status 1.\n",
          GuideDownload::kTimeLimitSeconds, GuideDownload::kTimeLimitVariable);
  fflush(out);
  return kSuccess;
}

int GuideFetchTool::printLocaleCode(FILE* out) {
  fprintf(out, "%s\n", GuideLocale::fromEnvironment().code().c_str());
  fflush(out);
  // Status 1 although the code was printed, as the help text promises; callers that read the
  // status depend on it.
  return kFailure;
}

int GuideFetchTool::fetchInto(const char* addressText, const char* folder, FILE* out) {
  GuideAddress address;
  if (!GuideAddress::parse(addressText, address)) return fail(out, "Invalid_url", "Invalid url");
  // The target comes first: an address that names no file is refused before anything is fetched.
  std::string path;
  if (!GuideTarget::form(folder, address.lastComponent(), path))
    return fail(out, "invalid_directory_path", "Invalid directory path");
  // Written to a temporary file as it comes and renamed, so a failed download or write never
  // leaves a cut-off guide.
  switch (GuideDownload::save(address, path)) {
    case GuideDownload::Saved::kSaved: break;
    case GuideDownload::Saved::kNoData: return fail(out, "no_web_data", "Failed to get data");
    case GuideDownload::Saved::kNotWritten: return fail(out, "writeToFile_error", "Failed to write file");
  }
  fprintf(out, "OK %s\n", path.c_str());
  fflush(out);
  return kSuccess;
}

int GuideFetchTool::fail(FILE* out, const char* word, const char* sentence) {
  syslog(LOG_ERR, "%s", sentence);
  // The space before FAIL is part of the output format given in the help.
  fprintf(out, " FAIL %s\n", word);
  fflush(out);
  return kFailure;
}
