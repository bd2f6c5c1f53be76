// Who may log in to the device server, by the user the kernel names: the server's own user,
// root and the members of the meters' group (by primary group or by the group's member list).
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "MalServerPeers.h"
#include "OtherUser.h"

namespace {

using vantrel_test::OtherUser;

TEST(MalServerPeers, TheServersUserRootAndTheGroupsMembersMayLogIn) {
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr) << "the system's user nobody";
  const uint32_t nobodyUid = nobody->pw_uid;
  const int nobodyGroup = static_cast<int>(nobody->pw_gid);
  const int otherGroup = nobodyGroup == 0 ? 1 : 0;
  const uint32_t stranger = OtherUser::id();  // no account: no group either
  struct Case {
    uint32_t uid;
    int group;
    bool mayLogIn;
  };
  const Case cases[] = {
      {0, -1, true},
      {static_cast<uint32_t>(geteuid()), -1, true},
      {nobodyUid, nobodyGroup, true},
      {stranger, static_cast<int>(stranger), false},
      {stranger, -1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(malUserMayLogIn(c.uid, c.group), c.mayLogIn) << "uid " << c.uid << " group " << c.group;
  }
  if (nobodyUid != geteuid()) {
    EXPECT_FALSE(malUserMayLogIn(nobodyUid, otherGroup)) << "a group nobody is not in";
    EXPECT_FALSE(malUserMayLogIn(nobodyUid, -1)) << "no meters' group: only the server's user and root";
  }
}

TEST(MalServerPeers, AMemberNamedInTheGroupsListMayLogIn) {
  // Any group of this system that lists a member by name, where that member has another
  // primary group: membership through the list.
  setgrent();
  std::string member;
  int listed = -1;
  while (const group* entry = getgrent()) {
    for (char** name = entry->gr_mem; name != nullptr && *name != nullptr && listed < 0; ++name) {
      const passwd* user = getpwnam(*name);
      if (user != nullptr && user->pw_gid != entry->gr_gid && user->pw_uid != 0 && user->pw_uid != geteuid()) {
        member = *name;
        listed = static_cast<int>(entry->gr_gid);
      }
    }
    if (listed >= 0) break;
  }
  endgrent();
  if (listed < 0) GTEST_SKIP() << "no group of this system lists a member";
  const passwd* user = getpwnam(member.c_str());
  ASSERT_NE(user, nullptr);
  EXPECT_TRUE(malUserMayLogIn(user->pw_uid, listed)) << member << " in gid " << listed;
  EXPECT_FALSE(malUserMayLogIn(OtherUser::id(), listed));
}

TEST(MalServerPeers, GroupsAreNamedByTheirEntryOrTheirId) {
  EXPECT_EQ(malGroupName(0), "root");
  EXPECT_EQ(malGroupName(-1), "none");
  EXPECT_EQ(malGroupName(static_cast<int>(OtherUser::id())), "gid " + std::to_string(OtherUser::id()));
}

}  // namespace
