/*
 * Keeps bytes in a circular array where head and tail wrap to 0 at the capacity. A separate count
 * tells a full ring from an empty one, since head equals tail in both. Adding, taking, purging and
 * measuring hold the ring's lock, but fifo_Init and fifo_Free do not, so no other thread may use
 * the ring during those two.
 */
#include "fifo.h"

#include <algorithm>
#include <cstring>

bool fifo_Init(fifoTypeDef* fifo, int size) {
  fifo->tail = fifo->head = fifo->len = 0;
  fifo->critSection = MalCreateLock();
  fifo->ringBuffer = size > 0 ? static_cast<uint8_t*>(MalAlloc(size)) : nullptr;
  // Without storage the size is 0, so fifo_Add finds no room and never reaches its modulo by size.
  fifo->size = fifo->ringBuffer != nullptr ? size : 0;
  return fifo->ringBuffer != nullptr;
}

void fifo_Purge(fifoTypeDef* fifo) {
  MalLock(fifo->critSection);
  fifo->tail = fifo->head = fifo->len = 0;
  MalUnLock(fifo->critSection);
}

void fifo_Free(fifoTypeDef* fifo) {
  if (fifo->ringBuffer != nullptr) MalFree(fifo->ringBuffer);
  if (fifo->critSection != nullptr) MalFreeLock(fifo->critSection);
  fifo->ringBuffer = nullptr;
  // A null lock makes later adds, takes and length queries return 0.
  fifo->critSection = nullptr;
  fifo->tail = fifo->head = fifo->len = fifo->size = 0;
}

// Both directions copy in at most two runs: up to the end of the storage, then from its start.
int fifo_Add(fifoTypeDef* fifo, const uint8_t* bytes, int count) {
  if (count <= 0 || fifo->critSection == nullptr) return 0;
  MalLock(fifo->critSection);
  int stored = std::min(count, fifo->size - fifo->len);
  for (int done = 0; done < stored;) {
    // With size 8, tail 6 and 3 bytes stored, adding 5 copies 2 at index 6, then 3 at index 0, and
    // tail ends at 3.
    int run = std::min(stored - done, fifo->size - fifo->tail);
    memcpy(fifo->ringBuffer + fifo->tail, bytes + done, static_cast<size_t>(run));
    done += run;
    fifo->tail = (fifo->tail + run) % fifo->size;
  }
  fifo->len += stored;
  MalUnLock(fifo->critSection);
  return stored;
}

int fifo_Retrieve(fifoTypeDef* fifo, uint8_t* buffer, int count) {
  if (count <= 0 || fifo->critSection == nullptr) return 0;
  MalLock(fifo->critSection);
  int taken = std::min(count, fifo->len);
  for (int done = 0; done < taken;) {
    int run = std::min(taken - done, fifo->size - fifo->head);
    memcpy(buffer + done, fifo->ringBuffer + fifo->head, static_cast<size_t>(run));
    done += run;
    fifo->head = (fifo->head + run) % fifo->size;
  }
  fifo->len -= taken;
  MalUnLock(fifo->critSection);
  return taken;
}

int fifo_Length(fifoTypeDef* fifo) {
  if (fifo->critSection == nullptr) return 0;
  MalLock(fifo->critSection);
  int length = fifo->len;
  MalUnLock(fifo->critSection);
  return length;
}
