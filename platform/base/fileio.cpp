#include "fileio.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <string>
#include <thread>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "LogQueue.h"
#include "SystemLogWriter.h"
#include "VantrelPath.h"

extern char** environ;

int eprintfDebugLevel = 0;
int detach = 0;

namespace {
constexpr size_t kLogBufferSize = 64 * 1024;
// Lines formatted on the stack up to this length; longer ones (up to 64 KB) on the heap.
constexpr size_t kLogLineRoom = 1024;
// The most the log's queue holds while its reader is behind.
constexpr size_t kLogQueueBytes = 1024 * 1024;
// What waits at the program's end is written for at most this long (the reader may be stalled).
constexpr auto kLogEndLimit = std::chrono::seconds(2);

std::string& systemLogIdent() {
  static std::string* ident = new std::string(program_invocation_short_name);
  return *ident;
}
int systemLogFacility = LOG_USER;

void endLog();

// A crash writes out the lines that wait (unless another thread holds the queue), then ends the
// program as the signal would have.
void writeOutOnFatalSignal(int number);

void catchFatalSignals() {
  // Only where nobody else (a sanitizer, the program itself) handles the signal.
  for (int number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
    struct sigaction current {};
    if (sigaction(number, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
        current.sa_handler != SIG_DFL)
      continue;
    struct sigaction action {};
    action.sa_handler = writeOutOnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(number, &action, nullptr);
  }
}

// The one log queue of the program; never destroyed (its writer runs until the program ends),
// given what waits at exit.
LogQueue& logQueue() {
  static LogQueue* queue = [] {
    auto* made = new LogQueue(STDOUT_FILENO, kLogQueueBytes);
    catchFatalSignals();
    atexit(endLog);
    return made;
  }();
  return *queue;
}

void endLog() { logQueue().end(kLogEndLimit); }

void writeOutOnFatalSignal(int number) {
  logQueue().writeOutFromSignal();
  signal(number, SIG_DFL);
  raise(number);
}

// The writer of the system log, made at its first line with the name and facility of that
// moment; never destroyed.
SystemLogWriter& systemLog() {
  static SystemLogWriter* writer = [] {
    auto* made = new SystemLogWriter(vantrel::rootPath("/dev/log"), systemLogIdent(), systemLogFacility);
    logQueue().setSystemLog(made);
    return made;
  }();
  return *writer;
}

int systemLogPriority(int level) { return level > 0 ? LOG_ERR : LOG_NOTICE; }

// Where a line of the log goes now.
LogSink logSink() { return detach && systemLog().available() ? LogSink::kSystemLog : LogSink::kStandardOutput; }

// Formats a line (on the stack when it fits, else on the heap, cut at the log buffer's size)
// and queues it.
void queueFormatted(int level, int priority, LogSink sink, const char* format, va_list args) {
  char room[kLogLineRoom];
  va_list again;
  va_copy(again, args);
  int n = vsnprintf(room, sizeof room, format, args);
  if (n >= 0 && static_cast<size_t>(n) < sizeof room) {
    logQueue().add(level, priority, sink, room, static_cast<size_t>(n));
  } else if (n >= 0) {
    std::string text(std::min(static_cast<size_t>(n), kLogBufferSize - 1) + 1, '\0');
    vsnprintf(text.data(), text.size(), format, again);
    logQueue().add(level, priority, sink, text.data(), text.size() - 1);
  }
  va_end(again);
}
}  // namespace

void openSystemLog(const char* ident, int facility) {
  systemLogIdent() = ident;
  systemLogFacility = facility;
}

bool eprintfWrites(int level) { return level >= eprintfDebugLevel; }

void eprintf(int level, const char* format, ...) {
  if (level < eprintfDebugLevel || format == nullptr) return;
  va_list args;
  va_start(args, format);
  queueFormatted(level, systemLogPriority(level), logSink(), format, args);
  va_end(args);
}

void eprintLines(int level, const char* lines, size_t length) {
  if (level < eprintfDebugLevel || lines == nullptr || length == 0) return;
  logQueue().add(level, systemLogPriority(level), logSink(), lines, length);
}

void eprintfSystemLog(int priority, const char* format, ...) {
  if (format == nullptr || !systemLog().available()) return;
  va_list args;
  va_start(args, format);
  queueFormatted(1, priority, LogSink::kSystemLog, format, args);
  va_end(args);
}

void eprintfLimitRate(int level, size_t bytesPerSecond, size_t burstBytes) {
  logQueue().setRate(level, bytesPerSecond, burstBytes);
}

bool eprintfDrain(unsigned timeoutMs) { return logQueue().drain(std::chrono::milliseconds(timeoutMs)); }

const char* MalTimestamp() {
  static thread_local char stamp[32];
  struct timeval now {};
  gettimeofday(&now, nullptr);
  struct tm local {};
  localtime_r(&now.tv_sec, &local);
  snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
           static_cast<int>(now.tv_usec / 1000));
  return stamp;
}

void* MalAlloc(long size) {
  if (size <= 0) return nullptr;
  return calloc(1, static_cast<size_t>(size));
}

void MalFree(void* block) { free(block); }

char* strncpy_t(char* destination, const char* source, size_t n) {
  if (destination == nullptr || n == 0) return destination;
  size_t i = 0;
  if (source != nullptr) {
    for (; i + 1 < n && source[i] != '\0'; ++i) destination[i] = source[i];
  }
  for (; i < n; ++i) destination[i] = '\0';
  return destination;
}

struct MalLockObject {
  std::mutex mutex;
};

MALLOCK MalCreateLock() { return new (std::nothrow) MalLockObject; }
void MalFreeLock(MALLOCK lock) { delete lock; }
void MalLock(MALLOCK lock) {
  if (lock != nullptr) lock->mutex.lock();
}
bool MalTryLock(MALLOCK lock) { return lock != nullptr && lock->mutex.try_lock(); }
void MalUnLock(MALLOCK lock) {
  if (lock != nullptr) lock->mutex.unlock();
}

int32_t MalInterlockedDecrement(volatile int32_t* counter) {
  return __atomic_sub_fetch(counter, 1, __ATOMIC_SEQ_CST);
}

void MalSleep(unsigned ms) {
  struct timespec wait {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

void getMalTime(malTime* time) {
  if (time == nullptr) return;
  time_t now = ::time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  *time = malTime{};
  time->year = static_cast<uint16_t>(local.tm_year + 1900);
  time->month = static_cast<uint8_t>(local.tm_mon + 1);
  time->day = static_cast<uint8_t>(local.tm_mday);
  time->hour = static_cast<uint8_t>(local.tm_hour);
  time->minute = static_cast<uint8_t>(local.tm_min);
  time->second = static_cast<uint8_t>(local.tm_sec);
}

const unsigned char* createNewMalUUID() {
  static thread_local unsigned char uuid[16];
  if (getrandom(uuid, sizeof uuid, 0) != static_cast<ssize_t>(sizeof uuid)) return nullptr;
  uuid[6] = static_cast<unsigned char>((uuid[6] & 0x0F) | 0x40);  // version 4
  uuid[8] = static_cast<unsigned char>((uuid[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return uuid;
}

namespace {
// The kernel keeps at most 15 characters of a command name.
constexpr size_t kCommLength = 15;

bool readFirstLine(const std::string& path, std::string& line) {
  FILE* file = fopen(path.c_str(), "re");
  if (file == nullptr) return false;
  char buffer[4096];
  size_t n = fread(buffer, 1, sizeof buffer - 1, file);
  fclose(file);
  buffer[n] = '\0';
  line.assign(buffer, strnlen(buffer, n));
  while (!line.empty() && line.back() == '\n') line.pop_back();
  return true;
}

std::string baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True for a process that has ended and only waits to be collected by its parent (a zombie):
// it no longer runs, whatever its name. Its state follows the ')' that ends its name in "stat".
bool hasEnded(const std::string& procDir) {
  std::string stat;
  if (!readFirstLine(procDir + "/stat", stat)) return false;
  size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return false;
  char state = stat[close + 2];
  return state == 'Z' || state == 'X';
}

// True when the process runs for this process's own user (its real user id): another user's
// program, whatever its name, is not ours and never stands in for ours.
bool runsForThisUser(const std::string& procDir) {
  FILE* file = fopen((procDir + "/status").c_str(), "re");
  if (file == nullptr) return false;
  char line[256];
  bool ours = false;
  while (fgets(line, sizeof line, file) != nullptr) {
    unsigned long real = 0;
    if (sscanf(line, "Uid: %lu", &real) == 1) {
      ours = real == static_cast<unsigned long>(getuid());
      break;
    }
  }
  fclose(file);
  return ours;
}

// The process's command line, one entry per argument (the first 4 KB of it).
std::vector<std::string> readCommandLine(const std::string& procDir) {
  std::vector<std::string> arguments;
  FILE* file = fopen((procDir + "/cmdline").c_str(), "re");
  if (file == nullptr) return arguments;
  char buffer[4096];
  size_t n = fread(buffer, 1, sizeof buffer, file);
  fclose(file);
  for (size_t at = 0; at < n;) {
    size_t length = strnlen(buffer + at, n - at);
    arguments.emplace_back(buffer + at, length);
    at += length + 1;
  }
  return arguments;
}

// The process's command name matches when its full program name (argv[0]) does, or when the
// 15-character kernel name equals the name cut to that length and the name is not longer, or
// the process runs a script of that name (the kernel names a script's process after the
// script, while argv[0] is its interpreter and the script's path is one of the arguments).
bool processNamed(const std::string& procDir, const std::string& name) {
  if (hasEnded(procDir)) return false;
  std::vector<std::string> arguments = readCommandLine(procDir);
  // A process that is ending has already given up its memory, and with it its command line,
  // before it shows as ended; it must not count as running (a launch would then be skipped).
  // Kernel threads, the only others without a command line, are never an application.
  if (arguments.empty()) return false;
  if (!arguments[0].empty() && baseName(arguments[0]) == name) return true;
  std::string comm;
  if (!readFirstLine(procDir + "/comm", comm) || comm != name.substr(0, kCommLength)) return false;
  if (name.size() <= kCommLength || arguments[0].empty()) return true;
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (baseName(arguments[i]) == name) return true;
  }
  return false;
}
}  // namespace

bool lookupProcess(const char* name, pid_t* pid) {
  if (name == nullptr || pid == nullptr) return false;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) {
    eprintf(1, "MALServer: lookupProcess - sysctl procs failed\n");
    return false;
  }
  bool found = false;
  while (struct dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long id = strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || id <= 0 || id == *pid) continue;
    const std::string procDir = std::string("/proc/") + entry->d_name;
    if (processNamed(procDir, name) && runsForThisUser(procDir)) {
      *pid = static_cast<pid_t>(id);
      found = true;
      break;
    }
  }
  closedir(proc);
  return found;
}

namespace {
// Starts `path` as an application of its own: a new session (it outlives the terminal of the
// starter), input from /dev/null, default signal handling and no blocked signals, no shell.
int spawnDetached(const char* path, pid_t* child) {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_init(&actions);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGCHLD}) sigaddset(&defaults, number);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  char* argv[] = {const_cast<char*>(path), nullptr};
  int rc = posix_spawn(child, path, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return rc;
}
}  // namespace

bool launchPathname(const char* path) {
  if (path == nullptr) return false;
  eprintf(1, "launching [%s]\n", path);
  const char* slash = strrchr(path, '/');
  if (slash == nullptr) return false;
  std::string name(slash + 1, strnlen(slash + 1, 255));
  pid_t pid = 0;
  if (lookupProcess(name.c_str(), &pid)) {
    eprintf(1, "  [%s] already running\n", name.c_str());
    return true;
  }
  struct stat st {};
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || access(path, X_OK) != 0) {
    eprintf(1, "No app at [%s] (%d)\n", path, errno);
    return false;
  }
  pid_t child = 0;
  int rc = spawnDetached(path, &child);
  if (rc != 0) {
    eprintf(1, "launchPathname - Application at path %s failed to launch, Error = %d\n", path, rc);
    return false;
  }
  // The program runs on its own; its end is collected here so that it leaves no zombie
  // behind, which would still count as a running process of that name.
  std::thread([child] {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

bool fileExists(const char* path) {
  struct stat st {};
  return path != nullptr && stat(path, &st) == 0;
}
