// The verdicts on who may log in are remembered for a second per user: a user refused, then
// added to the meters' group, is served once his verdict is a second old, and one taken out of
// the group is refused then; within the second the databases are not read again.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "MalLoginVerdicts.h"

namespace {

// The user and group databases as the verdicts read them: the members, and how often asked.
struct Databases {
  std::set<uint32_t> members;
  int reads = 0;
  bool mayLogIn(uint32_t user) {
    ++reads;
    return members.count(user) != 0;
  }
};

constexpr uint32_t kUser = 1001;

TEST(MalLoginVerdicts, AUserAddedToOrTakenOutOfTheGroupIsJudgedAnewOnceHisVerdictIsASecondOld) {
  struct Case {
    const char* what;
    bool memberAtFirst;
  };
  for (const Case& c : {Case{"added to the group", false}, Case{"taken out of the group", true}}) {
    SCOPED_TRACE(c.what);
    Databases databases;
    if (c.memberAtFirst) databases.members.insert(kUser);
    MalLoginVerdicts verdicts([&databases](uint32_t user) { return databases.mayLogIn(user); });
    constexpr int64_t kStart = 5000;
    EXPECT_EQ(verdicts.mayLogIn(kUser, kStart), c.memberAtFirst);
    if (c.memberAtFirst) databases.members.erase(kUser); else databases.members.insert(kUser);
    EXPECT_EQ(verdicts.mayLogIn(kUser, kStart + MalLoginVerdicts::kVerdictMs - 1), c.memberAtFirst) << "within the second";
    EXPECT_EQ(databases.reads, 1) << "the databases were read again within the second";
    EXPECT_EQ(verdicts.mayLogIn(kUser, kStart + MalLoginVerdicts::kVerdictMs), !c.memberAtFirst) << "a second later";
    EXPECT_EQ(verdicts.mayLogIn(kUser, kStart + 10 * MalLoginVerdicts::kVerdictMs), !c.memberAtFirst) << "for good";
    EXPECT_EQ(databases.reads, 3);
  }
}

TEST(MalLoginVerdicts, EachUserHasAVerdictOfHisOwnAndAFullMemoryStartsAfresh) {
  Databases databases;
  databases.members.insert(kUser);
  MalLoginVerdicts verdicts([&databases](uint32_t user) { return databases.mayLogIn(user); });
  EXPECT_TRUE(verdicts.mayLogIn(kUser, 0));
  EXPECT_FALSE(verdicts.mayLogIn(kUser + 1, 0));
  // As many other users as the memory holds: it is emptied, and the member is asked about again.
  for (uint32_t user = 2; user < 2 + MalLoginVerdicts::kMostVerdicts; ++user) EXPECT_FALSE(verdicts.mayLogIn(kUser + user, 0));
  const int reads = databases.reads;
  EXPECT_TRUE(verdicts.mayLogIn(kUser, 0));
  EXPECT_EQ(databases.reads, reads + 1);
}

}  // namespace
