#pragma once
// The small platform layer shared by the meter link library, the device server and the launch
// client: the one log, memory and text helpers, locks, local time stamps, UUIDs and processes.
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include "malTime.h"

// Messages below this level are dropped (0: everything is written).
extern int eprintfDebugLevel;
// Set by -x of the device server and the launch client: the log goes to the system log.
extern int detach;

// printf-style log line; level 0 ordinary, 1 errors and important events. The message carries
// its own line end. Formatted under the log lock into a 64 KB buffer (longer ones are cut).
// Standard output is not flushed for each line: what waits is written out 100 ms after the
// first waiting line, when the buffer is full, at exit and when the program crashes. Detached,
// the lines are queued for a writer thread that sends them to the system log in batches.
void eprintf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The name and facility a detached program's lines carry in the system log (also for its own
// syslog calls); without it, the program's short name and the user facility.
void openSystemLog(const char* ident, int facility);
// Writes `length` bytes of lines already formatted (each with its line end) as eprintf would
// write them one by one, under one hold of the log lock.
void eprintLines(int level, const char* lines, size_t length);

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
// /dev/null.
bool launchPathname(const char* path);

bool fileExists(const char* path);
