#include "CupsJobFollower.h"

#include <pthread.h>

#include <chrono>
#include <optional>
#include <thread>

#include "Application.h"
#include "PrintLibraries.h"

namespace kit {
namespace {

constexpr auto kAskEvery = std::chrono::seconds(2);
constexpr int kAsksAtMost = 3600 / 2;  // an hour: a job still waiting then is left to the user

// The state of job `id` alone (Get-Job-Attributes for its "job-state"); nothing when the
// scheduler does not know the job (any more) or cannot be asked.
std::optional<ipp_jstate_t> jobState(const CupsCalls& cups, const std::string& printerUri, int id) {
  ipp_t* request = cups.newRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri.c_str());
  cups.addInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
  cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.user());
  cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
  ipp_t* response = cups.doRequest(CUPS_HTTP_DEFAULT, request, "/");
  ipp_attribute_t* state = response ? cups.findAttribute(response, "job-state", IPP_TAG_ENUM) : nullptr;
  std::optional<ipp_jstate_t> answer;
  if (state) answer = static_cast<ipp_jstate_t>(cups.getInteger(state, 0));
  cups.deleteIpp(response);
  return answer;
}

// Why a job in `state` did not print; nothing while it may still print (or did).
std::optional<std::string> failureOf(ipp_jstate_t state) {
  switch (state) {
    case IPP_JSTATE_CANCELED: return "the job was cancelled at the printer";
    // A job stopped at the printer could not be printed there.
    case IPP_JSTATE_STOPPED:
    case IPP_JSTATE_ABORTED: return "the printer stopped the job";
    default: return std::nullopt;
  }
}

void followOnThisThread(const std::string& printerUri, int id, const CupsJobFollower::Failed& onFailed) {
  std::string error;
  const CupsCalls* cups = cupsCalls(error);
  if (!cups) return;
  for (int asked = 0; asked < kAsksAtMost; ++asked) {
    std::this_thread::sleep_for(kAskEvery);
    const std::optional<ipp_jstate_t> state = jobState(*cups, printerUri, id);
    if (!state || *state == IPP_JSTATE_COMPLETED) return;
    if (const std::optional<std::string> reason = failureOf(*state)) {
      if (onFailed) Application::performOnMainThread([onFailed, why = *reason] { onFailed(why); });
      return;
    }
  }
}

}  // namespace

void CupsJobFollower::follow(const std::string& printerUri, int id, Failed onFailed) {
  // Nobody waits for it: a scheduler that stalls holds only this thread, up to the end of the run.
  std::thread([printerUri, id, onFailed = std::move(onFailed)] {
    pthread_setname_np(pthread_self(), kThreadName);
    followOnThisThread(printerUri, id, onFailed);
  }).detach();
}

}  // namespace kit
