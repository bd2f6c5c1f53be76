/*
 * Fills tables of CUPS and Poppler function pointers at run time, so that callers need no link to
 * either library. Each function keeps its library, table and outcome in local statics: the first
 * call opens and binds, and later calls reuse that outcome, a failure included.
 */
#include "PrintLibraries.h"

#include "SharedLibrary.h"

namespace kit {

const CupsCalls* cupsCalls(std::string& error) {
  static SharedLibrary library("libcups.so.2");
  static CupsCalls calls;
  // The chain stops at the first name that fails to bind, and a partly filled table is never
  // handed out. The static runs this once, even when threads arrive together.
  static const bool ready =
      library.open() && library.bind(calls.getDests2, "cupsGetDests2") &&
      library.bind(calls.getNamedDest, "cupsGetNamedDest") && library.bind(calls.getDefault, "cupsGetDefault") &&
      library.bind(calls.freeDests, "cupsFreeDests") && library.bind(calls.getOption, "cupsGetOption") &&
      library.bind(calls.addOption, "cupsAddOption") && library.bind(calls.freeOptions, "cupsFreeOptions") &&
      library.bind(calls.printFile2, "cupsPrintFile2") && library.bind(calls.lastErrorString, "cupsLastErrorString") &&
      library.bind(calls.user, "cupsUser") &&
      library.bind(calls.doRequest, "cupsDoRequest") && library.bind(calls.newRequest, "ippNewRequest") &&
      library.bind(calls.addString, "ippAddString") &&
      library.bind(calls.addInteger, "ippAddInteger") && library.bind(calls.getInteger, "ippGetInteger") && library.bind(calls.findAttribute, "ippFindAttribute") &&
      library.bind(calls.containsString, "ippContainsString") && library.bind(calls.deleteIpp, "ippDelete") &&
      library.bind(calls.mediaForSize, "pwgMediaForSize");
  // Outside the static, so each failed call gets the reason, not just the first.
  if (!ready) error = library.error();
  return ready ? &calls : nullptr;
}

const PopplerCalls* popplerCalls(std::string& error) {
  static SharedLibrary library("libpoppler-glib.so.8");
  static PopplerCalls calls;
  static const bool ready = library.open() &&
                            library.bind(calls.documentNewFromFile, "poppler_document_new_from_file") &&
                            library.bind(calls.documentGetNPages, "poppler_document_get_n_pages");
  if (!ready) error = library.error();
  return ready ? &calls : nullptr;
}

}  // namespace kit
