#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "../../support/Eventually.h"
#include "../../support/OtherUser.h"
#include "../../support/RunningProcesses.h"
#include "fileio.h"

namespace {

using vantrel_test::eventually;
using vantrel_test::processesRunning;

std::string fileText(const std::string& path) { return vantrel_test::procFileText(path); }

TEST(fileioTest, StrncpyTCutsAndAlwaysTerminates) {
  char buffer[8];
  memset(buffer, 'x', sizeof buffer);
  strncpy_t(buffer, "abcdefghijklmnopqrst", 8);
  EXPECT_STREQ(buffer, "abcdefg");
  strncpy_t(buffer, "ab", 8);
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(buffer[7], '\0');
  strncpy_t(buffer, nullptr, 8);
  EXPECT_STREQ(buffer, "");
}

TEST(fileioTest, MalAllocRefusesEmptyAndNegativeSizes) {
  EXPECT_EQ(MalAlloc(0), nullptr);
  EXPECT_EQ(MalAlloc(-5), nullptr);
  void* block = MalAlloc(16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(block)[15], 0);
  MalFree(block);
}

TEST(fileioTest, TryLockFailsAtOnceWhileAnotherThreadHoldsTheLock) {
  MALLOCK lock = MalCreateLock();
  ASSERT_NE(lock, nullptr);
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    MalLock(lock);
    held = true;
    while (!release) std::this_thread::yield();
    MalUnLock(lock);
  });
  while (!held) std::this_thread::yield();
  EXPECT_FALSE(MalTryLock(lock));
  release = true;
  holder.join();
  EXPECT_TRUE(MalTryLock(lock));
  MalUnLock(lock);
  MalFreeLock(lock);
  // A null lock is accepted and does nothing.
  MalLock(nullptr);
  EXPECT_FALSE(MalTryLock(nullptr));
  MalUnLock(nullptr);
}

TEST(fileioTest, InterlockedDecrementIsAtomicAcrossThreads) {
  volatile int32_t counter = 40000;
  std::thread a([&] { for (int i = 0; i < 20000; ++i) MalInterlockedDecrement(&counter); });
  std::thread b([&] { for (int i = 0; i < 20000; ++i) MalInterlockedDecrement(&counter); });
  a.join();
  b.join();
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(MalInterlockedDecrement(&counter), -1);
}

TEST(fileioTest, TimestampAndMalTimeAreWellFormed) {
  std::string stamp = MalTimestamp();
  ASSERT_EQ(stamp.size(), 12u);
  EXPECT_EQ(stamp[2], ':');
  EXPECT_EQ(stamp[5], ':');
  EXPECT_EQ(stamp[8], '.');
  malTime now{};
  getMalTime(&now);
  EXPECT_GE(now.year, 2024);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  getMalTime(nullptr);
}

TEST(fileioTest, UuidsAreVersionFourAndDiffer) {
  unsigned char first[16];
  memcpy(first, createNewMalUUID(), 16);
  const unsigned char* second = createNewMalUUID();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(memcmp(first, second, 16), 0);
  EXPECT_EQ(second[6] >> 4, 4);
}

TEST(fileioTest, LookupProcessFindsAnotherProcessByNameOnly) {
  // Our own process is skipped when its id is passed in.
  pid_t self = getpid();
  pid_t found = self;
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  const char* name = strrchr(exe, '/') + 1;
  EXPECT_FALSE(lookupProcess("no-such-program-here", &found));

  pid_t child = fork();
  if (child == 0) {
    execl("/bin/sleep", "sleep", "5", static_cast<char*>(nullptr));
    _exit(127);
  }
  pid_t sleeper = 0;
  EXPECT_TRUE(eventually([&] { return lookupProcess("sleep", &sleeper); }));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  (void)name;
}

// The program name a process runs under (argv[0], as lookupProcess reads it), or "".
std::string runningName(pid_t pid) {
  std::string arguments = fileText("/proc/" + std::to_string(pid) + "/cmdline");
  return arguments.substr(0, arguments.find('\0'));
}

TEST(fileioTest, AProcessOfAnotherUserNeverCountsAsRunning) {
  // Each person runs programs of their own: another user's copy of a program, or anything of
  // theirs with its name, is not this user's.
  std::string name = "other" + std::to_string(getpid() % 100000000);
  pid_t other = -1;
  if (vantrel_test::OtherUser::available()) {
    other = vantrel_test::OtherUser::start("/bin/sleep", name, "600");
    ASSERT_GT(other, 0);
    ASSERT_TRUE(eventually([&] { return runningName(other) == name; })) << "the other user's process runs";
  } else {
    // Without root: a program only other users run on this system (root's, at least).
    std::set<std::string> theirs, ours;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string pid = entry.path().filename();
      struct stat owner {};
      if (pid.find_first_not_of("0123456789") != std::string::npos || stat(entry.path().c_str(), &owner) != 0) continue;
      std::string program = runningName(static_cast<pid_t>(std::stol(pid)));
      program = program.substr(program.rfind('/') + 1);
      if (program.empty() || program.size() > 15) continue;
      (owner.st_uid == getuid() ? ours : theirs).insert(program);
    }
    auto only = std::find_if(theirs.begin(), theirs.end(), [&](const std::string& p) { return ours.count(p) == 0; });
    if (only == theirs.end()) GTEST_SKIP() << "no program only another user runs is visible";
    name = *only;
  }
  pid_t found = 0;
  EXPECT_FALSE(lookupProcess(name.c_str(), &found)) << "found " << found;

  // The same name run by this user counts.
  pid_t own = fork();
  if (own == 0) {
    execl("/bin/sleep", name.c_str(), "600", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(own, 0);
  found = 0;
  EXPECT_TRUE(eventually([&] { return lookupProcess(name.c_str(), &found) && found == own; })) << "found " << found;
  for (pid_t pid : {own, other}) {
    if (pid <= 0) continue;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

TEST(fileioTest, AnEndedProcessNotYetCollectedDoesNotCountAsRunning) {
  // A name unique to this run: the kernel keeps 15 characters of it.
  std::string name = "zombie" + std::to_string(getpid() % 100000000);
  pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_NAME, name.c_str());
    _exit(0);
  }
  ASSERT_GT(child, 0);
  // Not collected yet: it stays behind as a zombie that still carries its name.
  siginfo_t info{};
  ASSERT_EQ(0, waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT));
  pid_t found = 0;
  EXPECT_FALSE(lookupProcess(name.c_str(), &found)) << "found " << found;
  waitpid(child, nullptr, 0);
}

TEST(fileioTest, LaunchPathnameStartsOnlyExecutableFilesAndNotTwice) {
  // A script's process carries the script's name cut to 15 characters; a longer name must
  // still be found running through the script path among the interpreter's arguments.
  // Programs are looked up by name machine-wide, so each name ends in this run's own folder
  // tag: another copy of this test running at the same moment must not count as ours.
  for (std::string stem : {"lprobe-", "launchprobe-with-a-long-name-"}) {
    char folder[] = "/tmp/vantrel-launch-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string name = stem + (strrchr(folder, '-') + 1);
    SCOPED_TRACE(name);
    std::string marker = std::string(folder) + "/ran";
    std::string program = std::string(folder) + "/" + name;
    // Runs until the test stops it, so a slow machine cannot end it between the two launches.
    std::string script = "#!/bin/sh\necho x >> '" + marker + "'\nwhile :; do sleep 0.2; done\n";
    int fd = open(program.c_str(), O_CREAT | O_WRONLY, 0755);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
    close(fd);

    EXPECT_FALSE(launchPathname(name.c_str())) << "a path without '/' is refused";
    EXPECT_FALSE(launchPathname((std::string(folder) + "/missing").c_str()));
    EXPECT_TRUE(launchPathname(program.c_str()));
    // Started: it has written its mark, and it is found by its name.
    ASSERT_TRUE(eventually([&] { return fileText(marker) == "x\n"; }));
    pid_t pid = 0;
    ASSERT_TRUE(lookupProcess(name.c_str(), &pid));
    EXPECT_TRUE(launchPathname(program.c_str())) << "already running counts as success";
    // A second copy would be running as soon as the launch returned.
    std::vector<pid_t> running = processesRunning(program);
    EXPECT_EQ(running, std::vector<pid_t>{pid}) << "started exactly once";
    kill(pid, SIGKILL);
    EXPECT_TRUE(eventually([&] { return processesRunning(program).empty(); }));
    EXPECT_EQ(fileText(marker), "x\n");

    chmod(program.c_str(), 0644);
    EXPECT_FALSE(launchPathname(program.c_str())) << "a file that is not executable is not started";
    unlink(marker.c_str());
    unlink(program.c_str());
    rmdir(folder);
  }
}

}  // namespace
