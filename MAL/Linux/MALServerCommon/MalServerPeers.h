#pragma once
// Who may log in to the device server, by the user the kernel names for a client's socket
// (MalLoopbackPeer): the server's own user, root, and the members of the meters' group, the
// group that may read the key file. Anyone else is refused whatever key they bring.
#include <cstdint>
#include <string>

// True when `uid` is the server's own user, root, or a member of the group `meterGroup` (its
// primary group, or named in the group's member list). A negative group has no members.
bool malUserMayLogIn(uint32_t uid, int meterGroup);

// The group's name, or "gid N" when it has none.
std::string malGroupName(int gid);
