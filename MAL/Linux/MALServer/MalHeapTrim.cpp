#include "MalHeapTrim.h"

#include <malloc.h>

#include "MALServerMain.h"
#include "MalClock.h"
#include "MalRunLoop.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VANTREL_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VANTREL_SANITIZER_ALLOCATOR 1
#endif
#endif

#ifdef VANTREL_SANITIZER_ALLOCATOR
// The sanitizer runtime's count of what is allocated (not every compiler ships its header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
// Its own allocator owns the heap: the system allocator's trim would work on arenas that hold
// nothing of the program's, so there is nothing to trim.
constexpr bool kSystemAllocator = false;
#else
constexpr bool kSystemAllocator = true;
#endif

namespace {
// Run loop only: when the trim last asked for runs. A trim lost with its loop (a test's loop
// that ended) does not keep later ones away: once its time has passed, the next end asks again.
int64_t trimDueMs = -1;
}  // namespace

void MalHeapTrim::connectionEnded() {
  if (!kSystemAllocator) return;
  int64_t now = MalClock::instance()->nowMs();
  if (trimDueMs >= now) return;
  trimDueMs = now + kDelayMs;
  malServerLoop().addTimer(kDelayMs, false, [] { trimNow(); });
}

void MalHeapTrim::keepFreedMemory() {
  if (!kSystemAllocator) return;
  // Both fixed: setting either ends the allocator's own adjustment of the other.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMappedAboveBytes));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeBytes));
}

void MalHeapTrim::trimNow() {
  if (kSystemAllocator) malloc_trim(0);
}

size_t MalHeapTrim::heapInUse() {
#ifdef VANTREL_SANITIZER_ALLOCATOR
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}
