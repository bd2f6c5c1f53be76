#pragma once
// Memory the device server's allocator keeps for reuse, given back to the system a while after
// connections end. While connected, each client costs buffers, a sending thread and that
// thread's allocator cache; once a crowd of clients has gone, the freed pages would otherwise
// stay resident for good. One trim follows a burst of ends, not one per connection.
#include <cstddef>
#include <cstdint>

class MalHeapTrim {
 public:
  static constexpr uint32_t kDelayMs = 1000;
  // Blocks up to this size come from the allocator's heap, not from fresh mappings.
  static constexpr size_t kMappedAboveBytes = 4 * 1024 * 1024;
  // Free memory the allocator keeps without a trim.
  static constexpr size_t kKeptFreeBytes = 32 * 1024 * 1024;

  // At start: freed memory stays with the allocator until a trim gives it back. Every plug-in
  // takes and frees a meter's collection (half a megabyte) and a read's frames; taken from
  // pages given back, each page costs a fault, and on a loaded machine those faults stall the
  // read for milliseconds.
  static void keepFreedMemory();

  // A connection has ended (on the server's run loop): a trim follows there within kDelayMs,
  // one for every end until then.
  static void connectionEnded();
  // Gives the allocator's free memory back to the system now.
  static void trimNow();
  // Bytes the process holds allocated on its heap (the sanitizer's own count in a sanitized
  // build, where the system allocator is not used).
  static size_t heapInUse();
};
