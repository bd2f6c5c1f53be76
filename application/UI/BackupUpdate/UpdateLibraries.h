#pragma once
// The transfer library and the archive reader of the update service, opened the first time an
// update needs them (a start loads neither, nor the security libraries they bring along). Each
// gives all the calls the service makes, or nullptr with the reason in `error`.
#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>

#include <string>

struct CurlCalls {
  decltype(&curl_easy_init) easyInit;
  decltype(&curl_easy_setopt) easySetopt;
  decltype(&curl_easy_perform) easyPerform;
  decltype(&curl_easy_strerror) easyStrerror;
  decltype(&curl_easy_cleanup) easyCleanup;
  decltype(&curl_slist_append) slistAppend;
  decltype(&curl_slist_free_all) slistFreeAll;
  decltype(&curl_url) url;
  decltype(&curl_url_set) urlSet;
  decltype(&curl_url_get) urlGet;
  decltype(&curl_url_cleanup) urlCleanup;
  decltype(&curl_free) free;
};
// The library's global set-up is done once, before the calls are first given out.
const CurlCalls* curlCalls(std::string& error);

struct ArchiveCalls {
  decltype(&archive_read_new) readNew;
  decltype(&archive_read_support_format_zip) readSupportFormatZip;
  decltype(&archive_read_open_filename) readOpenFilename;
  decltype(&archive_read_next_header) readNextHeader;
  decltype(&archive_read_data) readData;
  decltype(&archive_read_free) readFree;
  decltype(&archive_error_string) errorString;
  decltype(&archive_entry_pathname) entryPathname;
  decltype(&archive_entry_filetype) entryFiletype;
  decltype(&archive_entry_hardlink) entryHardlink;
};
const ArchiveCalls* archiveCalls(std::string& error);
