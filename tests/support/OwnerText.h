#pragma once
// How the programs name a file's owner in their log, worked out here from the system's accounts:
// "owner NAME (uid N)", or "owner uid N" for an id no account has.
#include <pwd.h>
#include <sys/types.h>

#include <string>

namespace vantrel_test {

inline std::string ownerText(uid_t uid) {
  const passwd* account = getpwuid(uid);
  const std::string id = "uid " + std::to_string(uid);
  return "owner " + (account != nullptr ? std::string(account->pw_name) + " (" + id + ")" : id);
}

}  // namespace vantrel_test
