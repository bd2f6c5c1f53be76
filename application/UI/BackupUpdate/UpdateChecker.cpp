/*
 * Holds the two-step talk with the update service and turns its outcome into update state and an
 * alert id. The constructor takes a snapshot of the request details; exchange() does the network
 * part with nothing but its arguments, and apply() alone stores the outcome in the manager.
 * webserviceRequest() runs the two one after the other, while start() runs exchange() on the
 * worker and hands apply() back as the closure to run afterwards. The online test uses the same
 * worker but leaves the update state alone.
 */
#include "UpdateChecker.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "AppSettings.h"
#include "UpdateAddress.h"
#include "UpdateHttps.h"
#include "UpdateManager.h"
#include "UpdateServiceForm.h"
#include "VersionNumber.h"
#include "fileio.h"
#include "stDeviceObject.h"

UpdateChecker::UpdateChecker() : UpdateChecker(UpdateManager::sharedManager()) {}

UpdateChecker::UpdateChecker(UpdateManager& manager) : manager_(manager) {
  std::string address = getIPAddress();
  manager_.setIpAddress(address.empty() ? std::nullopt : std::optional<std::string>(address));
  // gather() replaces the whole structure, so the address is put in after it. Having no address is
  // an empty string here but nullopt in the manager.
  details_ = UpdateRequestDetails::gather();
  details_.ipAddress = address;
}

std::string UpdateChecker::getIPAddress() {
  struct ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  std::string address;
  // The loop condition stops at the first address found. An interface can appear several times,
  // once for each of its addresses, and an entry without an address has a null ifa_addr that must
  // be skipped before its family is read.
  for (struct ifaddrs* entry = list; entry != nullptr && address.empty(); entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
    char text[INET_ADDRSTRLEN];
    const auto* ipv4 = reinterpret_cast<const struct sockaddr_in*>(entry->ifa_addr);
    if (inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text) != nullptr) address = text;
  }
  freeifaddrs(list);
  return address;
}

// Each early return leaves the result showing how far the talk came: nothing set means no answer,
// `answered` without `answer` means unreadable fields, and `urlAsked` without `downloadAddress`
// means that the second step failed or its address was refused.
UpdateChecker::Exchange UpdateChecker::exchange(const UpdateRequestDetails& d, const std::atomic<bool>* abort) {
  Exchange result;
  UpdateHttps::Options options;
  options.certificateAuthorities = d.certificateAuthorities;
  options.timeoutSeconds = kRequestTimeoutSeconds;
  options.abort = abort;

  UpdateServiceForm check = UpdateServiceForm::checkConfig(d);
  eprintf(0, "Post request:%s\n", check.loggableBody().c_str());
  // `error` stays empty when the transfer worked but brought no text; the log then says "empty".
  std::string text, error;
  if (!UpdateHttps::post(UpdateAddress::servletAddress(d.serviceHost, "CheckConfigServlet"), check.body(), options,
                         text, &error) ||
      text.empty()) {
    eprintf(1, "CheckConfigServlet: no answer (%s)\n", error.empty() ? "empty" : error.c_str());
    return result;
  }
  result.answered = true;
  result.answer = CheckConfigAnswer::parse(text);
  // Without a described update there is no version to ask a package for, so the second request is
  // not sent.
  if (!result.answer || !result.answer->describesUpdate) return result;

  result.urlAsked = true;
  std::string url = UpdateAddress::servletAddress(d.serviceHost, "GetURLServlet");
  eprintf(0, "GetURLServlet Request: %s\n", url.c_str());
  UpdateServiceForm getUrl = UpdateServiceForm::getURL(d, result.answer->avlVersion);
  // `text` is used again: post() clears it before the transfer and after a failed one, so the
  // first answer cannot be taken for a package address.
  if (!UpdateHttps::post(url, getUrl.body(), options, text, &error) || text.empty()) {
    eprintf(1, "GetURLServlet: no answer (%s)\n", error.empty() ? "empty" : error.c_str());
    return result;
  }
  eprintf(0, "GetURLServlet Response: %s\n", text.c_str());
  std::string why;
  result.downloadAddress = UpdateAddress::checkedDownloadAddress(text, d.serviceHost, &why);
  if (!result.downloadAddress) eprintf(1, "GetURLServlet: package address refused (%s)\n", why.c_str());
  return result;
}

// A recovery flag other than 0 wins over the versions, even when the meter is up to date.
// Otherwise only a comparison below 0 counts as older; equal or newer software gives
// kNoMeterUpdate.
int UpdateChecker::updateFlagFor(int recoveryFlag, const std::string& softVer, const std::string& reqdSoftVersion) {
  if (recoveryFlag != 0) return UpdateManager::kMeterAsksForRecovery;
  return VersionNumber::compare(softVer, reqdSoftVersion) < 0 ? UpdateManager::kMeterSoftwareOlder
                                                               : UpdateManager::kNoMeterUpdate;
}

int UpdateChecker::apply(const Exchange& ex, bool showAlerts) {
  // A silent check that got no answer still raises the response flag; with alerts the state stays
  // untouched and the caller gets the message id.
  if (!ex.answered) {
    if (showAlerts) return kNoConnectionAlert;
    manager_.setResponseFlag(1);
    return 0;
  }
  if (!ex.answer) return showAlerts ? kNoUpdateAlert : 0;
  const CheckConfigAnswer& a = *ex.answer;
  // These fields are stored whether or not an update is described; the two labels below only when
  // one is.
  manager_.setAvlVersion(a.avlVersion);
  manager_.setAvlVersionDescription(a.avlVersionDescription);
  manager_.setReqdSoftVersion(a.reqdSoftVersion);
  manager_.setReqdRestart(a.reqdRestart);
  manager_.setImportance(a.importance);
  manager_.setFileSize(a.fileSize);
  manager_.setReqdFarmware(a.reqdFarmware);
  if (!a.describesUpdate) {
    manager_.setUpdateFlag(UpdateManager::kNoMeterUpdate);
    return showAlerts ? kNoUpdateAlert : 0;
  }
  manager_.setSwUpdateLabel(a.swUpdateLabel);
  manager_.setMtUpdateLabel(a.mtUpdateLabel);
  // The recovery flag as the meter says it now.
  manager_.setUpdateFlag(updateFlagFor(stDeviceObject::sharedDevObj().nRcvryNeeded_$swver, details_.softVer,
                                       a.reqdSoftVersion));
  // The flags and the path are set together, so an accepted address is what raises them here.
  // Without one, their earlier values stay.
  if (ex.downloadAddress) {
    manager_.setFlag(1);
    manager_.setFlagStatus(1);
    manager_.setPathForDownload(*ex.downloadAddress);
  }
  manager_.setResponseFlag(1);
  // An update was described but no acceptable package address came with it.
  if (!ex.downloadAddress) return showAlerts ? kNotFetchedAlert : 0;
  return 0;
}

int UpdateChecker::webserviceRequest(bool showAlerts) { return apply(exchange(details_, nullptr), showAlerts); }

// The worker gets its own copy of the details, so it does not read the member from another thread.
// The closures do use `this`: worker_ is the last member and is therefore destroyed first, while
// manager_ and details_ still exist.
void UpdateChecker::start(bool showAlerts, std::function<void(int)> done) {
  UpdateRequestDetails details = details_;
  const std::atomic<bool>* abort = &worker_.abortRequested();
  worker_.start([this, details, abort, showAlerts, done = std::move(done)]() -> UpdateWorker::Finish {
    Exchange ex = exchange(details, abort);
    // Owns a copy of the exchange, because the worker's local one is gone when this runs.
    return [this, ex, showAlerts, done]() {
      int alert = apply(ex, showAlerts);
      if (done) done(alert);
    };
  });
}

// Any HTTP status counts as online, so a 404 passes, but the certificate checks still apply. The
// text is thrown away, yet it must fit the size limit of an answer.
bool UpdateChecker::serviceAnswers(const std::string& host, const std::string& certificateAuthorities,
                                   const std::atomic<bool>* abort) {
  UpdateHttps::Options options;
  options.certificateAuthorities = certificateAuthorities;
  options.timeoutSeconds = kRequestTimeoutSeconds;
  options.abort = abort;
  options.acceptErrorStatus = true;
  std::string text, error;
  bool online = UpdateHttps::get(UpdateAddress::rootAddress(host), options, text, &error);
  if (!online) eprintf(1, "Update service not reachable (%s)\n", error.c_str());
  return online;
}

// Reads the host from the settings at the time of the call; the overload with a callback uses the
// one taken when the checker was made.
bool UpdateChecker::connectedToInternet() {
  const AppSettings& settings = AppSettings::shared();
  return serviceAnswers(settings.updateServiceHost(), settings.updateCertificateAuthorities(), nullptr);
}

void UpdateChecker::connectedToInternet(std::function<void(bool)> done) {
  std::string host = details_.serviceHost, authorities = details_.certificateAuthorities;
  const std::atomic<bool>* abort = &worker_.abortRequested();
  // Captures copies and no `this`, as the online test needs nothing of the checker but its abort
  // flag.
  worker_.start([host, authorities, abort, done = std::move(done)]() -> UpdateWorker::Finish {
    bool online = serviceAnswers(host, authorities, abort);
    return [online, done]() {
      if (done) done(online);
    };
  });
}
