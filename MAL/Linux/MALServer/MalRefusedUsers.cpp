#include "MalRefusedUsers.h"

#include <cstdio>

void MalRefusedUsers::refuse(std::optional<uint32_t> user, const std::function<std::string()>& why) {
  ++total_;
  // Each user's refusals are a kind of their own; the name is made without the heap, as a flood
  // of them comes as fast as the kernel hands over connections.
  char name[64];
  if (user) {
    snprintf(name, sizeof name, "Connections of uid %u closed at once", *user);
  } else {
    snprintf(name, sizeof name, "Connections of a user the kernel cannot name closed at once");
  }
  log_.note(1, name, [&why] { return "Login refused: " + why() + "; connection closed at once\n"; });
}
