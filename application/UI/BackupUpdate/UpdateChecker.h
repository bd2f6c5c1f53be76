#pragma once
// Asks the update service whether newer application software or meter firmware exists and,
// when it does, where its package can be downloaded (CheckConfigServlet, then GetURLServlet).
// Every result goes into the update state (UpdateManager); the shell reads it there.
//
// Use: make a checker for each check (it takes the meter and computer details when made), then
// either
//   - start(showAlerts, done): the requests go out on a worker thread, the results are stored
//     on the main loop and then `done(alertMessageId)` runs there; or
//   - webserviceRequest(showAlerts): the same on the calling thread (it blocks up to twice the
//     12-second time-out).
// The alert message id is the text the caller shows in an alert (button text 1202) when alerts
// were asked for: kNoConnectionAlert when the service did not answer, kNoUpdateAlert when there
// is no update, kNotFetchedAlert when an update was described but its package address did not
// come or was refused; 0 when there is nothing to show. Destroying the checker stops a running check;
// `done` is not called then.
#include <functional>
#include <optional>
#include <string>

#include "CheckConfigAnswer.h"
#include "UpdateRequestDetails.h"
#include "UpdateWorker.h"

class UpdateManager;

class UpdateChecker {
 public:
  static constexpr int kNoConnectionAlert = 1604;
  static constexpr int kNoUpdateAlert = 1605;
  static constexpr int kNotFetchedAlert = 2602;
  static constexpr int kAlertButton = 1202;
  static constexpr int kRequestTimeoutSeconds = 12;

  // Takes the meter and computer details from the UI copy of the device data, the app-wide state
  // and the settings, and stores the computer's IPv4 address in the update state. Main thread.
  UpdateChecker();
  explicit UpdateChecker(UpdateManager& manager);

  void start(bool showAlerts, std::function<void(int alertMessageId)> done);
  int webserviceRequest(bool showAlerts);
  // Stops a running check; its results are dropped.
  void cancel() { worker_.stop(); }
  bool running() const { return worker_.busy(); }

  // The online test: true when the update service's root address answers over https within
  // the time-out. Blocks; connectedToInternet(done) runs it on a worker thread and calls `done`
  // on the main loop.
  static bool connectedToInternet();
  void connectedToInternet(std::function<void(bool online)> done);
  // The online test for a given host; `abort` (may be null) ends it early.
  static bool serviceAnswers(const std::string& host, const std::string& certificateAuthorities,
                             const std::atomic<bool>* abort);

  // The computer's IPv4 address (the first interface that is up and not the loopback), or "".
  static std::string getIPAddress();

  const UpdateRequestDetails& details() const { return details_; }

 private:
  // What the two requests brought back; made on any thread.
  struct Exchange {
    bool answered = false;                // CheckConfigServlet answered
    std::optional<CheckConfigAnswer> answer;  // its fields, when there were seven
    bool urlAsked = false;                // GetURLServlet was sent
    std::optional<std::string> downloadAddress;  // its answer, when it was an acceptable address
  };
  static Exchange exchange(const UpdateRequestDetails& details, const std::atomic<bool>* abort);
  // Stores the exchange in the update state; the alert message id. Main thread.
  int apply(const Exchange& exchange, bool showAlerts);
  // updateFlag for a meter whose software version and recovery flag are these.
  static int updateFlagFor(int recoveryFlag, const std::string& softVer, const std::string& reqdSoftVersion);

  UpdateManager& manager_;
  UpdateRequestDetails details_;
  UpdateWorker worker_;
};
