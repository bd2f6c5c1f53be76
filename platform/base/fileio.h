#pragma once
// The small platform layer shared by the meter link library, the device server and the launch
// client: the one log, memory and text helpers, locks, local time stamps, UUIDs and processes.
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include "LogLevel.h"
#include "malTime.h"

// Messages below this level are dropped (0: everything is written). Levels: 0 ordinary, the
// detail of every frame and reply; 1 errors and important events; kLogError the program's own
// errors and the lines that say why it stops. The device server writes level 0 only when its
// administrator asks for it.
extern int eprintfDebugLevel;

// Set by -x of the device server and the launch client: the log goes to the system log.
extern int detach;

// printf-style log line; level 0 ordinary, 1 errors and important events. The message carries
// its own line end; longer than 64 KB it is cut. The line is only queued: one writer thread
// writes what waits to standard output, or detached to the system log (standard output when
// there is no log socket), so that no thread that logs ever waits for the log's reader. A queue
// that is full drops lines (and a line says how many once the reader caught up); what waits at
// exit is written for at most 2 seconds.
void eprintf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Whether lines of `level` are written (so that a caller can skip building them).
bool eprintfWrites(int level);
// The name and facility a detached program's lines carry in the system log; without it, the
// program's short name and the user facility.
void openSystemLog(const char* ident, int facility);
// Writes `length` bytes of lines already formatted (each with its line end) as eprintf would
// write them one by one.
void eprintLines(int level, const char* lines, size_t length);
// A line with a syslog priority for the system log, whether or not the program runs detached
// and at every level (as the system's own log call); nothing without a log socket.
void eprintfSystemLog(int priority, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Bounds the bytes a second written of lines of `level` (0, or 1 for levels 1 and up, bar
// kLogError): lines beyond are held back, counted, and said in a line at most once a second.
void eprintfLimitRate(int level, size_t bytesPerSecond, size_t burstBytes);
// Waits until every line logged before the call has been written (true), or `timeoutMs` (false).
bool eprintfDrain(unsigned timeoutMs);

// The local wall-clock time as "hh:mm:ss.mmm", in a per-thread buffer.
const char* MalTimestamp();

void* MalAlloc(long size);
void MalFree(void* block);

// Copies at most n - 1 characters and always puts a NUL at position n - 1.
char* strncpy_t(char* destination, const char* source, size_t n);

struct MalLockObject;
typedef MalLockObject* MALLOCK;
MALLOCK MalCreateLock();
void MalFreeLock(MALLOCK lock);
void MalLock(MALLOCK lock);
bool MalTryLock(MALLOCK lock);
void MalUnLock(MALLOCK lock);
int32_t MalInterlockedDecrement(volatile int32_t* counter);

void MalSleep(unsigned ms);

void getMalTime(malTime* time);

// A new random UUID's 16 bytes in a per-thread buffer, or null.
const unsigned char* createNewMalUUID();

// True when a process of this user (its real user id) whose short command name is `name` runs
// with an id other than *pid; that id is then stored in *pid. Other users' processes never
// count: each person runs programs of their own.
bool lookupProcess(const char* name, pid_t* pid);

// Starts the program at the full path `path` unless a process of its name already runs for
// this user (then true); true when it runs or was started. Only an executable regular file is
// started, with posix_spawn (never through a shell), in a session of its own with input from
// /dev/null. What it starts, and what already runs, is an event of the log's default level.
bool launchPathname(const char* path);

bool fileExists(const char* path);
