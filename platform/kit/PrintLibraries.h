#pragma once
// The printing system's client library and the PDF reader, opened the first time a print needs
// them (a start loads neither, nor the network and security libraries they bring along). Each
// gives all the calls the print service makes, or nullptr with the reason in `error`.
#include <cups/cups.h>
#include <cups/pwg.h>
#include <poppler.h>

#include <string>

namespace kit {

struct CupsCalls {
  decltype(&cupsGetDests2) getDests2;
  decltype(&cupsGetNamedDest) getNamedDest;
  decltype(&cupsGetDefault) getDefault;
  decltype(&cupsFreeDests) freeDests;
  decltype(&cupsGetOption) getOption;
  decltype(&cupsAddOption) addOption;
  decltype(&cupsFreeOptions) freeOptions;
  decltype(&cupsPrintFile2) printFile2;
  decltype(&cupsLastErrorString) lastErrorString;
  decltype(&cupsUser) user;
  decltype(&cupsDoRequest) doRequest;
  decltype(&ippNewRequest) newRequest;
  decltype(&ippAddString) addString;
  decltype(&ippAddInteger) addInteger;
  decltype(&ippGetInteger) getInteger;
  decltype(&ippFindAttribute) findAttribute;
  decltype(&ippContainsString) containsString;
  decltype(&ippDelete) deleteIpp;
  decltype(&pwgMediaForSize) mediaForSize;
};
const CupsCalls* cupsCalls(std::string& error);

struct PopplerCalls {
  decltype(&poppler_document_new_from_file) documentNewFromFile;
  decltype(&poppler_document_get_n_pages) documentGetNPages;
};
const PopplerCalls* popplerCalls(std::string& error);

}  // namespace kit
