#pragma once
// The body of an update service request: "name=value" pairs in a fixed order joined by "&".
// Every value is percent-encoded, so a meter or computer text holding "&", "=" or "%" stays one
// value; only the request key, which the setting keeps in its wire form already, goes as stored.
#include <string>
#include <utility>
#include <vector>

#include "UpdateRequestDetails.h"

class UpdateServiceForm {
 public:
  void add(std::string name, std::string value);
  // The request key's field `seckey`, sent as stored.
  void addRequestKey(std::string key);

  // The body as sent.
  std::string body() const;
  // The body for the log: the request key's field left out.
  std::string loggableBody() const;

  // The three requests, fields in the service's order.
  static UpdateServiceForm checkConfig(const UpdateRequestDetails& details);
  static UpdateServiceForm getURL(const UpdateRequestDetails& details, const std::string& availableVersion);
  static UpdateServiceForm statusUpdate(const UpdateRequestDetails& details, int downloadStatus);

  // The headers every request carries (Content-Length is added by the transfer).
  static constexpr const char* kContentType = "Content-Type: application/x-www-form-urlencoded charset=utf-8";

 private:
  struct Field {
    std::string name;
    std::string wireValue;
    bool secret;
  };
  std::string join(bool withSecret) const;
  // The computer and meter fields that close CheckConfigServlet and StatusUpdateServlet (whose
  // meter model field is named `modelField`: "meterMode" or "meterModel").
  void addComputerAndMeter(const UpdateRequestDetails& details, const char* modelField);

  std::vector<Field> fields_;
};
