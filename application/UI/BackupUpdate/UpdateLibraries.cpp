/*
 * Opens libcurl and libarchive at run time and fills one table of function pointers for each. Both
 * functions keep the library, the table and the outcome in function-local statics, so the first
 * call does the loading, a concurrent first call waits for it, and a failure is remembered rather
 * than retried. A table is handed out only when every binding succeeded, so callers check the one
 * pointer and not its members.
 */
#include "UpdateLibraries.h"

#include "SharedLibrary.h"

const CurlCalls* curlCalls(std::string& error) {
  static SharedLibrary library("libcurl.so.4");
  static CurlCalls calls;
  static const bool ready = [] {
    decltype(&curl_global_init) globalInit = nullptr;
    // The chain stops at the first failure, so globalInit is called only once it and all the other
    // calls are bound.
    return library.open() && library.bind(globalInit, "curl_global_init") &&
           library.bind(calls.easyInit, "curl_easy_init") && library.bind(calls.easySetopt, "curl_easy_setopt") &&
           library.bind(calls.easyPerform, "curl_easy_perform") &&
           library.bind(calls.easyStrerror, "curl_easy_strerror") &&
           library.bind(calls.easyCleanup, "curl_easy_cleanup") &&
           library.bind(calls.slistAppend, "curl_slist_append") &&
           library.bind(calls.slistFreeAll, "curl_slist_free_all") && library.bind(calls.url, "curl_url") &&
           library.bind(calls.urlSet, "curl_url_set") && library.bind(calls.urlGet, "curl_url_get") &&
           library.bind(calls.urlCleanup, "curl_url_cleanup") && library.bind(calls.free, "curl_free") &&
           globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  }();
  // The fallback text covers a failed global set-up, where loading and binding may have left no
  // error text.
  if (!ready) error = library.error().empty() ? "the transfer library could not be set up" : library.error();
  return ready ? &calls : nullptr;
}

const ArchiveCalls* archiveCalls(std::string& error) {
  static SharedLibrary library("libarchive.so.13");
  static ArchiveCalls calls;
  static const bool ready =
      library.open() && library.bind(calls.readNew, "archive_read_new") &&
      library.bind(calls.readSupportFormatZip, "archive_read_support_format_zip") &&
      library.bind(calls.readOpenFilename, "archive_read_open_filename") &&
      library.bind(calls.readNextHeader, "archive_read_next_header") &&
      library.bind(calls.readData, "archive_read_data") && library.bind(calls.readFree, "archive_read_free") &&
      library.bind(calls.errorString, "archive_error_string") &&
      library.bind(calls.entryPathname, "archive_entry_pathname") &&
      library.bind(calls.entryFiletype, "archive_entry_filetype") &&
      library.bind(calls.entryHardlink, "archive_entry_hardlink");
  if (!ready) error = library.error();
  return ready ? &calls : nullptr;
}
